// How the server's backup listener holds up: a copy asked for once the data folder was removed
// is refused with that reason (not made in "/" nor "in : "); with no descriptor left it waits
// between tries rather than spinning, and takes the waiting request once it has one again; and
// a client that takes nothing holds the server's stop only for the stop's few seconds of grace.
#include "backup_connection.h"
#include "service_fixture.h"
#include "standin_program.h"

#include "standin/storage/backup_channel.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the program wrote to its error output, read as it comes.
class t_error_output
{
public:
    explicit t_error_output(QProcess &program) : m_program(program)
    {
        m_program.setReadChannel(QProcess::StandardError);
    }

    // Waits, up to a limit no loaded machine reaches, until the output holds `part`.
    bool wait_for(const QByteArray &part)
    {
        for (;;) {
            m_text += m_program.readAllStandardError();
            if (m_text.contains(part))
                return true;
            if (!m_program.waitForReadyRead(120000))
                return false;
        }
    }

    const QByteArray &text() const { return m_text; }

private:
    QProcess &m_program;
    QByteArray m_text;
};

// The thread of process `pid` named `name`: its folder under /proc; empty when there is none.
QString thread_named(qint64 pid, const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return tasks.filePath(task);
    }
    return QString();
}

// The state the system gives the thread (R running, S asleep, ...); 0 when it cannot be read.
char thread_state(const QString &thread)
{
    QFile stat(thread + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "tid (name) S ...": the name may hold blanks and parentheses.
    const qsizetype after_name = line.lastIndexOf(')');
    return after_name >= 0 && line.size() > after_name + 2 ? line.at(after_name + 2) : 0;
}

// Whether every thread of process `pid` is asleep.
bool all_threads_asleep(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return !threads.isEmpty() && std::all_of(threads.begin(), threads.end(), [&](const QString &thread) {
        return thread_state(tasks.filePath(thread)) == 'S';
    });
}

// Adds a table of `size` bytes to the database of `data`, while no server runs on it.
void add_ballast(const QString &data, int size)
{
    standin::t_standin_database database(standin::standin_database_path(data));
    QString error;
    ASSERT_TRUE(database.open(error)) << error.toStdString();
    ASSERT_TRUE(database.write(
        [size](QSqlDatabase &db, QString &sql_error) {
            QSqlQuery query(db);
            return standin::run_sql(query, QStringLiteral("CREATE TABLE ballast (body BLOB NOT NULL)"), {}, sql_error)
                   && standin::run_sql(query, QStringLiteral("INSERT INTO ballast VALUES (randomblob(?))"), {size},
                                       sql_error);
        },
        error))
        << error.toStdString();
}

} // namespace

TEST(StandinBackupListener, ACopyAskedForOnceTheDataFolderWasRemovedIsRefusedWithTheReason)
{
    StandinServiceFixture server;
    const QString data = server.data_folder();
    // Another name of the socket, which the folder's removal leaves.
    const QString socket = QFileInfo(data).absolutePath() + QStringLiteral("/socket");
    ASSERT_EQ(::link(QFile::encodeName(standin::backup_socket_path(data)).constData(),
                     QFile::encodeName(socket).constData()),
              0);
    ASSERT_TRUE(QDir(data).removeRecursively());

    const int connection = backup_connection(socket);
    ASSERT_GE(connection, 0);
    const QByteArray answer = ask_for_copy(connection);
    ::close(connection);
    EXPECT_TRUE(answer.startsWith("error The data folder was removed while the server ran")) << answer.toStdString();
    EXPECT_EQ(QDir(QStringLiteral("/")).entryList({QStringLiteral("standin.sqlite.copy-*")}, QDir::Files), QStringList());
    EXPECT_TRUE(server.log.wait_for(QStringLiteral("a copy of the database: The data folder was removed")))
        << server.log.text();
}

TEST(StandinBackupListener, WithNoDescriptorLeftTheListenerWaitsAndTakesTheRequestOnceItHasOne)
{
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("data"));
    QProcess program;
    ASSERT_NE(start_standin_program(program, data), 0) << program.readAllStandardError().toStdString();
    t_error_output output(program);
    const pid_t pid = pid_t(program.processId());
    const QString listener = thread_named(pid, "standin backup");
    ASSERT_FALSE(listener.isEmpty());

    // Every thread of the program ran and waits: one that started to run only once the
    // program had no descriptor left would find the sanitizers' checks failing there.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!all_threads_asleep(pid) && std::chrono::steady_clock::now() < patience)
        std::this_thread::yield();
    // No descriptor above standard input, output and error: every one the program has is
    // in use, and it can open no other.
    rlimit before{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &before), 0);
    const rlimit none{3, before.rlim_max};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
    bool made = false;
    QString message;
    std::thread asking([&] { made = standin::request_backup(data, folder.filePath(QStringLiteral("copy.sqlite")), message); });
    const bool said = output.wait_for("Cannot take a backup request: Too many open files");
    // Looked at while it cannot take the request, once it went to sleep after saying so: a
    // listener that tried again and again would be running whenever it is looked at.
    const auto asleep_by = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (thread_state(listener) != 'S' && std::chrono::steady_clock::now() < asleep_by)
        std::this_thread::yield();
    int asleep = 0;
    for (int look = 0; look < 20; ++look)
        asleep += thread_state(listener) == 'S' ? 1 : 0;
    EXPECT_EQ(::prlimit(pid, RLIMIT_NOFILE, &before, nullptr), 0);
    asking.join();
    EXPECT_TRUE(said) << output.text().toStdString();
    EXPECT_GE(asleep, 18);
    EXPECT_TRUE(made) << message.toStdString();
    EXPECT_TRUE(output.wait_for("Takes backup requests again.")) << output.text().toStdString();
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << output.text().toStdString();
}

TEST(StandinBackupListener, AClientThatTakesNothingHoldsTheServersStopOnlyForAFewSeconds)
{
    StandinServiceFixture server;
    const QString data = server.data_folder();
    // A copy far larger than what the socket holds on its way.
    server.service.reset();
    add_ballast(data, 8 << 20);
    server.start();
    const int connection = backup_connection(standin::backup_socket_path(data));
    ASSERT_GE(connection, 0);
    const QByteArray head = ask_for_copy(connection);
    ASSERT_TRUE(head.startsWith("ok ")) << head.toStdString();

    // The client takes nothing more while the server stops. Had the stop waited for the
    // client's patience of two minutes, it would not be done within one.
    auto stopping = std::async(std::launch::async, [&server] { server.service.reset(); });
    const bool stopped = stopping.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    ::close(connection);
    stopping.wait();
    EXPECT_TRUE(stopped) << "the stop waited on the client";
    EXPECT_TRUE(server.log.wait_for(QStringLiteral("the server stopped, and the copy was not sent within 5 seconds")))
        << server.log.text();
}
