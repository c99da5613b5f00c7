/*
 * Hands the accounts code a mail sink that writes each mail to disk instead of sending it. Every
 * call makes the folder private if needed, names a file by the UTC second plus eight hex digits of
 * a fresh UUID, writes the header and body in one atomic step and prints where the file went.
 */
#include "outbox.h"

#include "standin/storage/private_files.h"
#include "tables/atomic_file.h"

#include <QDateTime>
#include <QUuid>

#include <cstdio>

namespace standin {

t_mail_sink outbox_mail_sink(const QString &folder)
{
    return [folder](const t_outgoing_mail &mail) {
        QString error;
        if (!make_private_folders(folder, error)) {
            std::fprintf(stderr, "nuvel_standin: %s\n", error.toUtf8().constData());
            return;
        }
        const QString file = folder + QStringLiteral("/%1-%2.txt")
                                          .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                               QUuid::createUuid().toString(QUuid::Id128).left(8));
        const QString text = QStringLiteral("To: %1 <%2>\nSubject: %3\n\n%4\n")
                                 .arg(mail.to_name, mail.to_address, mail.subject, mail.body);
        // A failure here, or at the folder above, is only reported on standard error: the mail is
        // lost and the caller is not told.
        if (!write_file_atomically(file, text.toUtf8(), error, private_file_mode)) {
            std::fprintf(stderr, "nuvel_standin: %s\n", error.toUtf8().constData());
            return;
        }
        std::printf("nuvel_standin: mail to %s kept in %s\n", mail.to_name.toUtf8().constData(),
                    file.toUtf8().constData());
        std::fflush(stdout);
    };
}

} // namespace standin
