// Runs the program named by its arguments through the piped child process and prints each line
// the run gives, so that a test can watch, and kill, the parent of a piped child.
#include "project/piped_process.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    TPipedProcess process;
    process.set_no_timeout(true);
    process.set_on_line([](const QString &line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    process.execute_piped(program, arguments);
    return process.exit_code();
}
