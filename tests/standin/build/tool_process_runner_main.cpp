// Runs the program named by its arguments as the stand-in runs a build step, on a thread of its
// own, so that a test can kill the process around it as a crashing IDE would kill the server
// inside it.
#include "standin/build/tool_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    int exit_code = -1;
    std::thread step([&] { exit_code = run_tool(program, arguments, QDir::currentPath(), 600000).exit_code; });
    step.join();
    return exit_code;
}
