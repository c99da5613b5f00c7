#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

// The password in the newest mail for the user in a stand-in's outbox folder; empty when none.
inline QString mailed_password(const QString &outbox, const QString &user_name)
{
    const QFileInfoList mails = QDir(outbox).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
    for (const QFileInfo &mail : mails) {
        QFile file(mail.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.contains(QStringLiteral("User name: ") + user_name + QStringLiteral("\r\n")))
            continue;
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Password: (\\S+)")).match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}
