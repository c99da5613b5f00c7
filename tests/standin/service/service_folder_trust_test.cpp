// Whose folder the stand-in keeps its data in, and whose server a backup takes a copy from: a
// folder another user made (in a shared folder, before the server's user came) is refused at
// start and left untouched, and whatever that user answers in it gives root's backup no copy;
// a folder below one that others may change is refused, a folder still to be made there is not
// made, and a folder of the server's own user that others may write is tightened and served.
#include "other_user.h"
#include "service_fixture.h"

#include "standin/storage/backup_channel.h"
#include "standin/storage/data_folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t mode_of(const QString &path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode), 4, 8, QLatin1Char('0'));
}

QString nobody_named()
{
    return QStringLiteral("nobody (%1)").arg(t_other_user::nobody().uid());
}

// The server on `data`, started in this process: what its start said, empty when it started.
std::string start_error(const QString &data)
{
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data.toStdString();
    options.log = [](const std::string &) {};
    standin::t_standin_service service(options);
    std::string error;
    return service.start(error) ? std::string() : error;
}

// The user nobody, in a process of its own, makes the folder `data` with `mode` and answers
// every connection to a socket of theirs at the server's socket's place with the start of a
// database file, as a server would answer a request for a copy.
class t_stranger_server
{
public:
    t_stranger_server(const QString &data, mode_t mode)
    {
        const QByteArray folder = QFile::encodeName(data);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(standin::backup_socket_path(data)).constData(),
                     sizeof address.sun_path - 1);
        int ready[2] = {-1, -1};
        if (::pipe(ready) != 0 || ::pipe(m_asked) != 0)
            return;
        const t_other_user &nobody = t_other_user::nobody();
        m_child = ::fork();
        if (m_child == 0) {
            static const char answer[] = "ok 16\nSQLite format 3";
            const int listener = nobody.become() ? ::socket(AF_UNIX, SOCK_STREAM, 0) : -1;
            if (listener < 0 || ::mkdir(folder.constData(), 0700) != 0 || ::chmod(folder.constData(), mode) != 0
                || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                || ::listen(listener, 4) != 0 || ::write(ready[1], "r", 1) != 1)
                ::_exit(99);
            for (int connection = ::accept(listener, nullptr, nullptr); connection >= 0;
                 connection = ::accept(listener, nullptr, nullptr)) {
                // Said before the answer, so that a run that read the answer finds it said.
                if (::write(m_asked[1], "a", 1) != 1
                    || ::send(connection, answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer))
                    ::_exit(98);
                ::close(connection);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_asked[1]);
        char made = 0;
        m_ready = m_child > 0 && ::read(ready[0], &made, 1) == 1;
        ::close(ready[0]);
    }

    ~t_stranger_server()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        ::close(m_asked[0]);
    }
    t_stranger_server(const t_stranger_server &) = delete;
    t_stranger_server &operator=(const t_stranger_server &) = delete;

    bool ready() const { return m_ready; }

    // Whether a process connected and was answered.
    bool asked() const
    {
        pollfd said{m_asked[0], POLLIN, 0};
        return ::poll(&said, 1, 0) == 1;
    }

private:
    pid_t m_child = -1;
    int m_asked[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace

TEST(StandinDataFolderTrust, AFolderAnotherUserMadeIsRefusedUntouchedAndWhatAnswersThereGivesNoCopy)
{
    if (::geteuid() != 0 || !t_other_user::nobody().exists())
        GTEST_SKIP() << "only root runs a process as another user";
    struct t_case
    {
        const char *what;
        mode_t shared_mode; // of the folder the data folder is in
        mode_t folder_mode;
        const char *backup_refusal; // %1 the shared folder
    };
    const t_case cases[] = {
        {"a folder everybody may write, in a sticky folder everybody may write", 01777, 0777,
         "may be changed by other users (mode 0777)"},
        {"a private folder, in a sticky folder everybody may write", 01777, 0700,
         "the folder %1 above it may be written by other users (mode 1777)"},
        {"a private folder, in a folder everybody may write", 0777, 0700,
         "the folder %1 above it may be written by other users (mode 0777)"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const QString shared = QFileInfo(folder.filePath(QStringLiteral("shared"))).absoluteFilePath();
        ASSERT_TRUE(QDir().mkdir(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.shared_mode), 0);
        const QString data = shared + QStringLiteral("/data");
        const t_stranger_server stranger(data, c.folder_mode);
        ASSERT_TRUE(stranger.ready());

        const QString copy = folder.filePath(QStringLiteral("copy.sqlite"));
        QString message;
        EXPECT_FALSE(standin::request_backup(data, copy, message));
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.backup_refusal).replace(QStringLiteral("%1"), shared)))
            << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(stranger.asked()) << "the stranger's socket is not even asked";

        const QString refusal = QString::fromStdString(start_error(data));
        EXPECT_TRUE(refusal.contains(QStringLiteral("The data folder \"%1\" belongs to the user %2 (mode %3), not to "
                                                    "the user root (0) the server runs as")
                                         .arg(data, nobody_named(), octal(c.folder_mode))))
            << refusal.toStdString();
        EXPECT_EQ(mode_of(data), c.folder_mode) << "the folder is left as it was";
        EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("standin.backup")}))
            << "and nothing is written in it";
    }
}

TEST(StandinDataFolderTrust, AFolderOthersCouldPutTheirOwnInThePlaceOfIsRefusedAndOneOfItsOwnIsTightened)
{
    const bool root = ::geteuid() == 0 && t_other_user::nobody().exists();
    enum class t_data { missing, own, nobodys };
    struct t_case
    {
        const char *what;
        mode_t place_mode; // of the folder the data folder is made in
        bool place_of_another_group;
        t_data data;
        mode_t data_mode;
        const char *below; // the data folder below the place
        const char *refusal; // %1 the place, %2 the data folder; empty: served
    };
    const t_case cases[] = {
        {"its own, below a folder everybody may write", 0777, false, t_data::own, 0700, "data",
         "lies where another user can put a folder of their own in its place: the folder %1 above %2 may be "
         "changed by everybody: mode 0777"},
        {"to be made below a folder everybody may write", 0777, false, t_data::missing, 0, "made/data",
         "the folder %1 above %1/made may be changed by everybody: mode 0777"},
        {"its own, below a folder another group may write", 0775, true, t_data::own, 0700, "data",
         "the folder %1 above %2 may be changed by the group"},
        {"the service user's, for root's server", 0755, false, t_data::nobodys, 0700, "data",
         "belongs to the user %3 (mode 0700), not to the user root (0) the server runs as"},
        {"its own and open to everybody, below a sticky folder everybody may write", 01777, false, t_data::own, 0777,
         "data", ""},
        {"to be made below a sticky folder everybody may write", 01777, false, t_data::missing, 0, "made/data", ""},
        {"its own and open to everybody, below a private folder", 0700, false, t_data::own, 0777, "data", ""},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.place_of_another_group || c.data == t_data::nobodys) && !root)
            continue;
        QTemporaryDir folder;
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const QString place = QFileInfo(folder.filePath(QStringLiteral("place"))).absoluteFilePath();
        ASSERT_TRUE(QDir().mkdir(place));
        ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), c.place_mode), 0);
        if (c.place_of_another_group) {
            ASSERT_EQ(::chown(QFile::encodeName(place).constData(), ::geteuid(), t_other_user::nobody().gid()), 0);
        }
        const QString data = place + QLatin1Char('/') + QLatin1String(c.below);
        if (c.data != t_data::missing) {
            ASSERT_TRUE(QDir().mkdir(data));
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.data_mode), 0);
        }
        if (c.data == t_data::nobodys) {
            ASSERT_EQ(::chown(QFile::encodeName(data).constData(), t_other_user::nobody().uid(),
                              t_other_user::nobody().gid()),
                      0);
        }

        const QString error = QString::fromStdString(start_error(data));
        const QString refusal = QString::fromLatin1(c.refusal);
        if (refusal.isEmpty()) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(mode_of(data), 0700u) << "made or tightened for its user alone";
            continue;
        }
        EXPECT_TRUE(error.contains(QStringLiteral("The data folder \"%1\"").arg(data))) << error.toStdString();
        const QString named = QString(refusal)
                                  .replace(QStringLiteral("%1"), place)
                                  .replace(QStringLiteral("%2"), data)
                                  .replace(QStringLiteral("%3"), nobody_named());
        EXPECT_TRUE(error.contains(named)) << error.toStdString();
        EXPECT_EQ(mode_of(data), c.data_mode) << "left as it was (0: not made)";
        EXPECT_FALSE(QFileInfo::exists(standin::data_folder_lock_path(data))) << "nothing is written there";
    }
}
