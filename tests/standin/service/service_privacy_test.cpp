// The stand-in's data are its own user's alone: whatever the process's umask (which it leaves
// as it was), everything it makes is 0700 or 0600, written back or not; a folder from before is
// tightened at start with a line naming what changed; another user can neither hold its locks
// nor reach or take its backup socket; several backups are made at once while a connection
// that sends nothing waits out its time; root backs up a server run by another user; and a
// data folder too deep for a socket address, or a socket a killed server left, stops no backup.
#include "backup_connection.h"
#include "other_user.h"
#include "private_modes.h"
#include "service_fixture.h"
#include "standin_program.h"

#include "standin/storage/backup_channel.h"
#include "standin/storage/data_folder_lock.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
const t_soap_group_account_info no_group;

// What the server logs, from any of its threads at once.
// The process's umask for as long as it lives.
class t_umask
{
public:
    explicit t_umask(mode_t mask) : m_before(::umask(mask)) {}
    ~t_umask() { ::umask(m_before); }
    t_umask(const t_umask &) = delete;
    t_umask &operator=(const t_umask &) = delete;

private:
    mode_t m_before;
};

// The errno of opening `path`; 0 when it opened. Safe in a forked child: no allocation.
int open_error(const char *path, int flags)
{
    const int descriptor = ::open(path, flags | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    ::close(descriptor);
    return 0;
}

// The errno of binding (or connecting) a local socket to `path`; 0 when it did.
int socket_error(const char *path, bool bind)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto *at = reinterpret_cast<const sockaddr *>(&address);
    const int result = bind ? ::bind(descriptor, at, sizeof address) : ::connect(descriptor, at, sizeof address);
    const int error = result == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

// The paths another user tries, named before the fork.
struct t_stranger_paths
{
    explicit t_stranger_paths(const QString &data)
        : folder(QFile::encodeName(data))
        , lock(QFile::encodeName(standin::data_folder_lock_path(data)))
        , database(QFile::encodeName(standin::standin_database_path(data)))
        , socket(QFile::encodeName(standin::backup_socket_path(data)))
    {}
    QByteArray folder, lock, database, socket;
};

// What the user nobody could do of what no user but the server's may: a bit for each (the
// folder opened to lock it, the lock file opened read-only, the database read, the backup
// socket connected to, bound first); 0 when nothing. -1 when the child did not end by itself.
int what_nobody_could_do(const t_stranger_paths &paths)
{
    const t_other_user &nobody = t_other_user::nobody();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!nobody.become())
            ::_exit(99);
        int could = 0;
        could |= open_error(paths.folder.constData(), O_RDONLY | O_DIRECTORY) == 0 ? 1 : 0;
        could |= open_error(paths.lock.constData(), O_RDONLY) == 0 ? 2 : 0;
        could |= open_error(paths.database.constData(), O_RDONLY) == 0 ? 4 : 0;
        could |= socket_error(paths.socket.constData(), false) == 0 ? 8 : 0;
        could |= socket_error(paths.socket.constData(), true) == 0 ? 16 : 0;
        ::_exit(could);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class t_answer_to_nobody { refused, no_refusal, unreached, not_run = -1 };

// How the server answers the user nobody asking for a copy over its socket.
t_answer_to_nobody how_nobody_is_answered(const t_stranger_paths &paths)
{
    const t_other_user &nobody = t_other_user::nobody();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!nobody.become())
            ::_exit(99);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, paths.socket.constData(), sizeof address.sun_path - 1);
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(int(t_answer_to_nobody::unreached));
        static const char request[] = "copy\n";
        static const char refusal[] = "error only the user the server runs as, and root, may ask";
        (void)::send(descriptor, request, sizeof request - 1, MSG_NOSIGNAL);
        char answer[sizeof refusal] = {};
        for (std::size_t got = 0; got < sizeof answer - 1;) {
            const ssize_t part = ::recv(descriptor, answer + got, sizeof answer - 1 - got, 0);
            if (part <= 0)
                break;
            got += std::size_t(part);
        }
        ::_exit(int(std::strcmp(answer, refusal) == 0 ? t_answer_to_nobody::refused : t_answer_to_nobody::no_refusal));
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
               ? t_answer_to_nobody(WEXITSTATUS(status))
               : t_answer_to_nobody::not_run;
}

mode_t mode_of(const QString &path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every folder and file in the folder, the folder too, opened to other users as an earlier
// server left them (0755 and 0644).
void open_to_others(const QString &data)
{
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    QDirIterator it(data, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), it.fileInfo().isDir() ? 0755 : 0644), 0) << path.toStdString();
    }
}

} // namespace

TEST(StandinPrivateData, EverythingItWritesIsItsUsersAloneWhateverTheUmask)
{
    const t_umask loosest(0);
    StandinServiceFixture server;
    const QString data = server.data_folder();
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    t_soap_member mailed;
    mailed.name = QStringLiteral("carol");
    mailed.email_address = QStringLiteral("carol@example.org");
    mailed.email_address_confirm = mailed.email_address;
    QString message;
    ASSERT_TRUE(server.proxy()->exec_register_member(mailed, message)) << "her password is mailed to the outbox";
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), password);
    ASSERT_FALSE(server.proxy()
                     ->exec_create_project_from_template(session, no_group, QStringLiteral("blink"),
                                                         QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"))
                     .isEmpty());
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\blink\\docs"), no_group));
    const QString database = standin::standin_database_path(data);
    for (const QString &made : {data + QStringLiteral("/outbox"), database + QStringLiteral("-wal"),
                                standin::backup_socket_path(data), standin::data_folder_lock_path(data)})
        EXPECT_TRUE(QFileInfo::exists(made)) << made.toStdString();
    EXPECT_EQ(entries_not_private(data), QStringList());

    // What the server writes back when its database is taken away, and the log it sets aside.
    ASSERT_TRUE(QFile::remove(database));
    t_soap_member member;
    fill_member_registration(member, QStringLiteral("bob"), password);
    EXPECT_FALSE(server.proxy()->exec_register_member(member, message)) << "no change is taken";
    ASSERT_TRUE(server.log.wait_for(QStringLiteral("Wrote back what the server holds of the database to ") + database))
        << server.log.text();
    EXPECT_FALSE(QDir(data).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(entries_not_private(data), QStringList());

    server.service.reset();
    EXPECT_EQ(::umask(0), 0u) << "the server leaves the process's umask as it was";
    EXPECT_FALSE(QFileInfo::exists(standin::backup_socket_path(data))) << "the socket goes with the server";
}

TEST(StandinPrivateData, AFolderFromBeforeIsTightenedAtStartAndSaysWhat)
{
    StandinServiceFixture server;
    const QString data = server.data_folder();
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), password);
    ASSERT_FALSE(server.proxy()
                     ->exec_create_project_from_template(session, no_group, QStringLiteral("blink"),
                                                         QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"))
                     .isEmpty());
    server.service.reset();
    open_to_others(data);
    ASSERT_FALSE(entries_not_private(data).isEmpty());

    server.log.clear();
    server.start();
    const std::vector<std::string> first_lines = server.log.lines();
    const auto line = std::find_if(first_lines.begin(), first_lines.end(), [](const std::string &text) {
        return text.find("was open to other users") != std::string::npos;
    });
    ASSERT_NE(line, first_lines.end());
    for (const char *named : {"The data folder", "the folder itself was 0755", "standin.sqlite was 0644"})
        EXPECT_NE(line->find(named), std::string::npos) << named << " in: " << *line;
    EXPECT_NE(line->find(data.toStdString()), std::string::npos) << *line;
    EXPECT_EQ(entries_not_private(data), QStringList());
    EXPECT_FALSE(server.login(QStringLiteral("alice"), password).isEmpty()) << "and serves it as before";

    // A folder closed to others already: what lies in it is tightened, and only what was open
    // is named.
    server.service.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(standin::standin_database_path(data)).constData(), 0644), 0);
    server.log.clear();
    server.start();
    EXPECT_EQ(mode_of(standin::standin_database_path(data)), 0600u);
    const std::vector<std::string> second_lines = server.log.lines();
    const auto second = std::find_if(second_lines.begin(), second_lines.end(), [](const std::string &text) {
        return text.find("was open to other users") != std::string::npos;
    });
    ASSERT_NE(second, second_lines.end());
    EXPECT_NE(second->find("0 folders and 1 files"), std::string::npos) << *second;
    EXPECT_EQ(second->find("the folder itself"), std::string::npos) << *second;

    server.log.clear();
    server.restart();
    const std::vector<std::string> third_lines = server.log.lines();
    EXPECT_TRUE(std::none_of(third_lines.begin(), third_lines.end(), [](const std::string &text) {
        return text.find("was open to other users") != std::string::npos;
    })) << "nothing is open, nothing is said";
}

TEST(StandinPrivateData, AnotherUserCanNeitherHoldItsLocksNorReachOrTakeItsBackupSocket)
{
    if (::geteuid() != 0 || !t_other_user::nobody().exists())
        GTEST_SKIP() << "only root runs a process as another user";
    StandinServiceFixture server;
    const QString data = server.data_folder();
    // The folder above the data folder lets everyone through to it.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(data).absolutePath()).constData(), 0755), 0);
    const t_stranger_paths paths(data);
    EXPECT_EQ(what_nobody_could_do(paths), 0) << "while the server runs";

    // Where the folder and the socket were opened to others by hand, the server refuses that
    // user before it reads what they sent.
    ASSERT_EQ(::chmod(paths.folder.constData(), 0755), 0);
    ASSERT_EQ(::chmod(paths.socket.constData(), 0666), 0);
    EXPECT_EQ(how_nobody_is_answered(paths), t_answer_to_nobody::refused);
    EXPECT_TRUE(server.log.wait_for(QStringLiteral("of user %1 a copy of the database: only the user the server runs as")
                                        .arg(t_other_user::nobody().uid())))
        << server.log.text();
    ASSERT_EQ(::chmod(paths.folder.constData(), 0700), 0);

    // Nor can another user take the socket's place before the next start.
    server.service.reset();
    EXPECT_EQ(what_nobody_could_do(paths), 0) << "while no server runs";
    server.start();
    QTemporaryDir copies;
    QString message;
    EXPECT_TRUE(standin::request_backup(data, copies.filePath(QStringLiteral("copy.sqlite")), message))
        << message.toStdString();
}

TEST(StandinPrivateData, ACopyIsMadeForEachOfSeveralAskersWhileAConnectionSendsNothing)
{
    StandinServiceFixture server;
    const QString data = server.data_folder();
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    const int silent = backup_connection(standin::backup_socket_path(data));
    ASSERT_GE(silent, 0);

    QTemporaryDir copies;
    constexpr int askers = 3;
    bool made[askers] = {};
    QString messages[askers];
    std::vector<std::thread> asking;
    for (int i = 0; i < askers; ++i)
        asking.emplace_back([&, i] {
            made[i] = standin::request_backup(data, copies.filePath(QStringLiteral("copy-%1.sqlite").arg(i)),
                                              messages[i]);
        });
    for (std::thread &thread : asking)
        thread.join();
    for (int i = 0; i < askers; ++i) {
        EXPECT_TRUE(made[i]) << messages[i].toStdString();
        EXPECT_EQ(mode_of(copies.filePath(QStringLiteral("copy-%1.sqlite").arg(i))), 0600u);
    }

    // The connection that sent nothing is closed after a short wait, and said so.
    pollfd watched{silent, POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 120000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "closed without an answer";
    ::close(silent);
    EXPECT_TRUE(server.log.wait_for(QStringLiteral("No request for a copy came whole from process"))) << server.log.text();
}

TEST(StandinPrivateData, RootBacksUpAServerRunByAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs a server as another user";
    if (!nobody_can_run_the_standin_program())
        GTEST_SKIP() << "the user nobody cannot run " << NUVEL_STANDIN_EXECUTABLE;
    QTemporaryDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString data = folder.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkdir(data));
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), t_other_user::nobody().uid(), t_other_user::nobody().gid()), 0);
    QProcess program;
    run_as_nobody(program);
    ASSERT_NE(start_standin_program(program, data), 0) << program.readAllStandardError().toStdString();

    const QString copy = folder.filePath(QStringLiteral("copy.sqlite"));
    QString message;
    EXPECT_TRUE(standin::request_backup(data, copy, message)) << message.toStdString();
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, 0u) << "the copy is the asking user's";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000));
}

TEST(StandinPrivateData, ADeepFolderAndASocketAKilledServerLeftStopNoBackup)
{
    QTemporaryDir folder;
    const QString deep = folder.filePath(QStringLiteral("%1/%1/%1/data").arg(QString(40, QLatin1Char('d'))));
    ASSERT_GT(QFile::encodeName(standin::backup_socket_path(deep)).size(), qsizetype(sizeof(sockaddr_un::sun_path)));
    QProcess program;
    ASSERT_NE(start_standin_program(program, deep), 0) << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo::exists(standin::backup_socket_path(deep))) << "the killed server's socket is left";

    ASSERT_NE(start_standin_program(program, deep), 0) << program.readAllStandardError().toStdString();
    QString message;
    EXPECT_TRUE(standin::request_backup(deep, folder.filePath(QStringLiteral("copy.sqlite")), message))
        << message.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_FALSE(QFileInfo::exists(standin::backup_socket_path(deep))) << "a server that stops takes its socket along";
    EXPECT_EQ(entries_not_private(folder.filePath(QString(40, QLatin1Char('d')))), QStringList())
        << "the folders made above it are private too";
}

TEST(StandinPrivateData, AProcessOfAnotherUserHoldingAFolderFromBeforeIsNamedInTheRefusal)
{
    if (::geteuid() != 0 || !t_other_user::nobody().exists())
        GTEST_SKIP() << "only root runs a process as another user";
    QTemporaryDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString data = folder.filePath(QStringLiteral("data"));
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data.toStdString();
    options.log = [](const std::string &) {};
    std::string error;
    {
        standin::t_standin_service earlier(options);
        ASSERT_TRUE(earlier.start(error)) << error;
    }
    open_to_others(data);

    // Another user opens the folder while it is open and keeps a lock on it.
    const QByteArray folder_name = QFile::encodeName(data);
    const t_other_user &nobody = t_other_user::nobody();
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int descriptor = nobody.become() ? ::open(folder_name.constData(), O_RDONLY | O_DIRECTORY) : -1;
        const char held = descriptor >= 0 && ::flock(descriptor, LOCK_SH | LOCK_NB) == 0 ? '1' : '0';
        if (::write(ready[1], &held, 1) == 1)
            ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto end_holder = [holder] {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    };
    if (held != '1') {
        end_holder();
        FAIL() << "the user nobody could not lock the open folder";
    }

    standin::t_standin_service refused(options);
    EXPECT_FALSE(refused.start(error));
    const std::string named = "process " + std::to_string(holder) + " of user " + std::to_string(nobody.uid());
    EXPECT_NE(error.find(named), std::string::npos) << error;
    EXPECT_NE(error.find("End that process"), std::string::npos) << error;
    EXPECT_EQ(mode_of(data), 0700u) << "the folder is closed to others all the same";
    end_holder();
    standin::t_standin_service after(options);
    EXPECT_TRUE(after.start(error)) << error;
}
