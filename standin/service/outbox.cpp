#include "outbox.h"

#include "tables/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cstdio>

namespace standin {

t_mail_sink outbox_mail_sink(const QString &folder)
{
    return [folder](const t_outgoing_mail &mail) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString file = folder + QStringLiteral("/%1-%2.txt")
                                          .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                               QUuid::createUuid().toString(QUuid::Id128).left(8));
        const QString text = QStringLiteral("To: %1 <%2>\nSubject: %3\n\n%4\n")
                                 .arg(mail.to_name, mail.to_address, mail.subject, mail.body);
        QString error;
        if (!write_file_atomically(file, text.toUtf8(), error)) {
            std::fprintf(stderr, "nuvel_standin: %s\n", error.toUtf8().constData());
            return;
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::printf("nuvel_standin: mail to %s kept in %s\n", mail.to_name.toUtf8().constData(),
                    file.toUtf8().constData());
        std::fflush(stdout);
    };
}

} // namespace standin
