#pragma once

#include "other_user.h"

#include <QProcess>
#include <QString>

#include <cstdint>

#include <sys/wait.h>
#include <unistd.h>

// The standalone stand-in program (NUVEL_STANDIN_EXECUTABLE) over a data folder on a free
// loopback port.

// Its port once it listens, or 0 when it did not start; `executable` may be a test build of
// the program.
inline std::uint16_t start_standin_program(QProcess &program, const QString &data_folder,
                                          const QString &executable = QStringLiteral(NUVEL_STANDIN_EXECUTABLE))
{
    program.start(executable,
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data_folder});
    if (!program.waitForStarted(30000))
        return 0;
    QByteArray line;
    while (!line.contains('\n') && program.waitForReadyRead(30000))
        line += program.readAllStandardOutput();
    line = line.left(line.indexOf('\n'));
    return static_cast<std::uint16_t>(line.mid(line.lastIndexOf(':') + 1).trimmed().toUInt());
}

// How a run that is to be refused ended: by itself (not by a signal), its exit code and what
// it wrote to its error output.
struct t_program_refusal
{
    bool exited = false;
    int exit_code = -1;
    QString message;
};

inline t_program_refusal refused_standin_program(const QString &data_folder)
{
    QProcess program;
    start_standin_program(program, data_folder);
    t_program_refusal refusal;
    if (program.state() != QProcess::NotRunning && !program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return refusal;
    }
    refusal.exited = program.exitStatus() == QProcess::NormalExit;
    refusal.exit_code = program.exitCode();
    refusal.message = QString::fromLocal8Bit(program.readAllStandardError());
    return refusal;
}

// Whether the other user (other_user.h) reaches and may run the program: a build in a folder of
// root's alone (a clone in /root) it cannot, and a test that needs it is skipped there.
inline bool nobody_can_run_the_standin_program()
{
    const t_other_user &nobody = t_other_user::nobody();
    if (!nobody.exists())
        return false;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(nobody.become() && ::access(NUVEL_STANDIN_EXECUTABLE, X_OK) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program, started by `program`, runs as the other user; a child that cannot become that
// user ends with 99 before it runs anything.
inline void run_as_nobody(QProcess &program)
{
    const t_other_user &nobody = t_other_user::nobody();
    program.setChildProcessModifier([&nobody] {
        if (!nobody.become())
            ::_exit(99);
    });
}
