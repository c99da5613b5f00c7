#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs a program the server built for the PC from a folder of the user's own (the file the
// user's alone, 0700); its standard output, or a text in angle brackets when it did not run.
inline QString run_program(const QByteArray &program)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("program"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size())
        return QStringLiteral("<not written>");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    process.start(path, {});
    if (!process.waitForFinished(20000))
        return QStringLiteral("<did not finish>");
    return QString::fromUtf8(process.readAllStandardOutput());
}
