/*
 * Checks a SQLite database and its write-ahead log before the server opens them, and watches both
 * files while it runs. check_database_file looks at the database's type, writability and header,
 * and uses has_log_frames (through scan_write_ahead_log) so that a log holding changes is never
 * laid over a missing or empty database. keep_damaged_log_aside copies a damaged log aside before
 * SQLite skips its unreadable frames. t_database_marks::take records each open file's identity,
 * size and header through the descriptor descriptor_of reads from SQLite's unix file object. The
 * later calls (loss, database_in_place, log_whole_elsewhere) compare fresh readings with the last
 * recorded ones.
 */
#include "database_files.h"

#include "private_files.h"
#include "write_ahead_log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

constexpr int database_header_size = 100;

quint32 big_endian_32(const char *bytes)
{
    return wal::big_endian_32(bytes);
}

// The page size a database header gives (1 stands for 65536); 0 when it gives none.
quint32 database_page_size(const QByteArray &header)
{
    // Bytes 16 and 17 hold the page size: 0x1000 gives 4096, and 1 gives 65536. A value
    // wal::is_page_size rejects yields 0.
    const quint32 size = qFromBigEndian<quint16>(header.constData() + 16);
    const quint32 page_size = size == 1 ? 65536 : size;
    return wal::is_page_size(page_size) ? page_size : 0;
}

QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool check_header(const QString &path, qint64 size, const QByteArray &header, QString &error)
{
    // The literal is 16 bytes long, counting its trailing zero byte, so the whole magic string is
    // compared.
    if (size < database_header_size || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        error = QStringLiteral("The database %1 is not a SQLite database.").arg(path);
        return false;
    }
    const quint32 page_size = database_page_size(header);
    // Bytes 18 and 19 are the write and read format versions. Values above 2 are refused.
    const int write_format = static_cast<uchar>(header.at(18));
    const int read_format = static_cast<uchar>(header.at(19));
    if (read_format > 2) {
        error = QStringLiteral("The database %1 asks for a newer reader (file format %2); this server cannot read it.")
                    .arg(path)
                    .arg(read_format);
    } else if (write_format > 2) {
        error = QStringLiteral("The database %1 asks for a newer writer (file format %2); this server cannot write it.")
                    .arg(path)
                    .arg(write_format);
    } else if (page_size == 0) {
        error = QStringLiteral("The database %1 is damaged: its header gives no page size.").arg(path);
    } else if (size % page_size != 0) {
        error = QStringLiteral("The database %1 is truncated or damaged: its %2 bytes are no whole number of its "
                               "%3-byte pages.")
                    .arg(path)
                    .arg(size)
                    .arg(page_size);
    } else {
        // The header's own page count holds when the change counter matches the number it was
        // written for; a file shorter than that lost its end (unless the log still holds the
        // pages a checkpoint was writing when the server was killed).
        const qint64 counted = big_endian_32(header.constData() + 28);
        // Offset 24 holds the change counter and offset 92 the counter the page count at offset 28
        // was written for. For example, 10 pages of 4096 bytes need 40960 bytes. A 32768-byte file
        // whose count holds, with no log frames, is reported as truncated. counted is a qint64, so
        // the product cannot overflow.
        const bool count_holds = big_endian_32(header.constData() + 24) == big_endian_32(header.constData() + 92);
        if (!count_holds || counted * page_size <= size || has_log_frames(path))
            return true;
        error = QStringLiteral("The database %1 is truncated: its header counts %2 pages of %3 bytes, the file holds "
                               "%4 bytes.")
                    .arg(path)
                    .arg(counted)
                    .arg(page_size)
                    .arg(size);
    }
    return false;
}

bool check_writable(const QString &path, QString &error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // access checks with the real user id, the same one the message reports. errno is left by
    // whichever of the two checks failed.
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0
        && ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return true;
    error = QStringLiteral("The database %1 or its folder cannot be written by this server (user id %2): %3")
                .arg(path)
                .arg(::getuid())
                .arg(system_reason());
    return false;
}

sqlite3_file *open_file(sqlite3 *connection, int which)
{
    sqlite3_file *file = nullptr;
    // An unopened file has no methods (a log not made yet, for instance), so it gives null like a
    // failed control call.
    if (sqlite3_file_control(connection, "main", which, &file) != SQLITE_OK || !file || !file->pMethods)
        return nullptr;
    return file;
}

} // namespace

sqlite3_file *open_database_file(sqlite3 *connection)
{
    return open_file(connection, SQLITE_FCNTL_FILE_POINTER);
}

sqlite3_file *open_log_file(sqlite3 *connection)
{
    return open_file(connection, SQLITE_FCNTL_JOURNAL_POINTER);
}

int descriptor_of(sqlite3 *connection, sqlite3_file *file, QString &error)
{
    // SQLite hands out no descriptor. Its unix file systems keep it in their file object right
    // after the object's methods, the file system that opened it and the file's lock record,
    // as they have since write-ahead logs came; it is read there only when the file system
    // named there is the connection's own, and only when it is an open descriptor.
    struct t_unix_file_head
    {
        const sqlite3_io_methods *methods;
        sqlite3_vfs *file_system;
        void *lock_record;
        int descriptor;
    };
    sqlite3_vfs *file_system = nullptr;
    // The four-character compare also accepts SQLite's variants whose names begin with "unix".
    if (!file || sqlite3_file_control(connection, "main", SQLITE_FCNTL_VFS_POINTER, &file_system) != SQLITE_OK
        || !file_system || std::strncmp(file_system->zName, "unix", 4) != 0) {
        error = QStringLiteral("it is not open through a unix file system of SQLite");
        return -1;
    }
    t_unix_file_head head{};
    // Only the leading bytes are copied. The layout is trusted only after the copied file-system
    // pointer matches the connection's and F_GETFD confirms the descriptor is open.
    std::memcpy(&head, file, sizeof head);
    if (head.file_system != file_system || head.descriptor < 0 || ::fcntl(head.descriptor, F_GETFD) < 0) {
        error = QStringLiteral("SQLite keeps no descriptor of it where this server looks for one");
        return -1;
    }
    return head.descriptor;
}

qint64 database_size(sqlite3 *connection)
{
    qint64 size = 1;
    for (const char *pragma : {"PRAGMA page_count", "PRAGMA page_size"}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(connection, pragma, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            size *= sqlite3_column_int64(statement, 0);
        else
            size = 0;
        sqlite3_finalize(statement);
    }
    return size;
}

bool has_log_frames(const QString &database_path)
{
    t_log_scan scan;
    QString ignored;
    // A log that cannot be read counts as holding nothing. kept > 0 needs at least one committed
    // transaction.
    return scan_write_ahead_log(database_path + QStringLiteral("-wal"), scan, ignored) && scan.kept > 0;
}

bool check_database_file(const QString &path, QString &error)
{
    struct stat status{};
    const bool found = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    if (!found && errno != ENOENT) {
        error = QStringLiteral("Cannot read the database %1: %2").arg(path, system_reason());
        return false;
    }
    if ((!found || status.st_size == 0) && has_log_frames(path)) {
        // SQLite would lay the log's pages over a new, empty file.
        error = QStringLiteral("The database %1 is missing or empty, but its write-ahead log holds changes; put the "
                               "database back, or move %1-wal away.")
                    .arg(path);
        return false;
    }
    if (!found)
        return true;
    if (!S_ISREG(status.st_mode)) {
        error = QStringLiteral("The database %1 is not a plain file.").arg(path);
        return false;
    }
    if (!check_writable(path, error))
        return false;
    // A zero-length file passes unchecked, since it holds no header to read.
    if (status.st_size > 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read the database %1: %2").arg(path, file.errorString());
            return false;
        }
        return check_header(path, status.st_size, file.read(database_header_size), error);
    }
    return true;
}

bool scan_write_ahead_log(const QString &path, t_log_scan &scan, QString &error)
{
    // Reset first, so an absent or headerless log reports zero counts rather than an earlier
    // scan's.
    scan = {};
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the write-ahead log %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray header = file.read(wal::header_size);
    if (header.size() < wal::header_size)
        return true; // SQLite wrote no frame into it yet
    wal::t_header log;
    if (!log.read(header.constData())) {
        // SQLite reads no frame of a log whose header is damaged.
        scan.damaged_header = file.size() >= wal::header_size + wal::frame_header_size + 512;
        return true;
    }
    const qint64 frame_size = log.frame_size();
    // Each frame's checksum chains on from the header's, so frames are judged in order.
    wal::t_checksum checksum = log.checksum;
    for (QByteArray frame = file.read(frame_size); frame.size() == frame_size; frame = file.read(frame_size)) {
        const int index = scan.frames++;
        // After the first unreadable frame, only those carrying this log's salts (bytes 8 to 15)
        // are counted; frames left from an earlier run of the log are not.
        if (scan.first_unread >= 0) {
            scan.later_frames += qFromBigEndian<quint64>(frame.constData() + 8) == log.salts ? 1 : 0;
            continue;
        }
        if (!wal::frame_follows(log, checksum, frame.constData())) {
            scan.first_unread = index;
            continue;
        }
        // Bytes 4 to 7 are nonzero only on a commit frame. With commits at indexes 2 and 6, kept
        // ends at 7 and transactions at 2; frames after the last commit are not kept.
        if (big_endian_32(frame.constData() + 4) != 0) {
            scan.kept = index + 1; // the frame that ends a transaction
            ++scan.transactions;
        }
    }
    return true;
}

QString damaged_file_name(const QString &path)
{
    const QString base =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // exists() is false for a dangling link, so isSymLink is checked as well. Clashing names get
    // -2, -3 and so on.
    for (int number = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++number)
        name = base + QLatin1Char('-') + QString::number(number);
    return name;
}

bool keep_damaged_log_aside(const QString &path, const std::function<void(const QString &)> &log, QString &error)
{
    const QString log_path = path + QStringLiteral("-wal");
    t_log_scan scan;
    if (!scan_write_ahead_log(log_path, scan, error))
        return false;
    // When the scan finds nothing SQLite would skip, nothing is copied.
    if (!scan.drops_frames())
        return true;
    const QString aside = damaged_file_name(log_path);
    QString reason;
    // Copied rather than moved: the log stays where it is, so SQLite still reads the frames before
    // the damage.
    if (!copy_to_private_file(log_path, aside, reason)) {
        error = QStringLiteral("The write-ahead log %1 is damaged, and it cannot be kept as %2; the server does not "
                               "start without keeping it. %3")
                    .arg(log_path, aside, reason);
        return false;
    }
    const QString found =
        scan.damaged_header
            ? QStringLiteral("its header is damaged, so none of its frames is read")
            : QStringLiteral("frame %1 of %2 is damaged, so the changes of the %3 frames after it are not read")
                  .arg(scan.first_unread + 1)
                  .arg(scan.frames)
                  .arg(scan.later_frames);
    if (log)
        log(QStringLiteral("The write-ahead log %1 of the database is damaged: %2. The changes before the damage are "
                           "kept; the whole log is kept as %3.")
                .arg(log_path, found, aside));
    return true;
}

std::optional<t_file_identity> identity_of(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return t_file_identity{status.st_dev, status.st_ino};
}

std::optional<t_file_identity> identity_of(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return t_file_identity{status.st_dev, status.st_ino};
}

t_database_marks::t_mark t_database_marks::mark_of(sqlite3 *connection, sqlite3_file *file, int header_size) const
{
    t_mark mark;
    if (!file)
        return mark;
    mark.open = true;
    // open is set even when no descriptor is found, so loss_of reports "cannot be watched" with
    // the reason in unmarked.
    const int descriptor = descriptor_of(connection, file, mark.unmarked);
    struct stat status{};
    if (descriptor < 0)
        return mark;
    if (::fstat(descriptor, &status) != 0) {
        mark.unmarked = system_reason();
        return mark;
    }
    mark.identity = t_file_identity{status.st_dev, status.st_ino};
    mark.size = status.st_size;
    mark.header = QByteArray(header_size, '\0');
    // A file shorter than its header reads as zeros past its end.
    file->pMethods->xRead(file, mark.header.data(), header_size, 0);
    return mark;
}

namespace {

// What happened to a file since it was marked (`marked`), as its connection has it `now`:
// empty while it is the file at `path` and as it was left, but for its size and header where
// the connection itself may have changed them.
template <typename t_mark>
QString loss_of(const QString &what, const QString &path, const t_mark &marked, const t_mark &now,
                bool size_may_change, bool header_may_change)
{
    if (!marked.open)
        return QString(); // nothing was open to lose: a log not made yet
    QString happened;
    if (!marked.identity || !now.identity) {
        happened = QStringLiteral("cannot be watched (%1)").arg(!marked.identity ? marked.unmarked : now.unmarked);
    } else if (const std::optional<t_file_identity> at_path = identity_of(path); !at_path) {
        happened = QStringLiteral("was removed");
    } else if (*at_path != *marked.identity || *now.identity != *marked.identity) {
        happened = QStringLiteral("was replaced by another file");
    } else if (now.size < marked.size && !size_may_change) {
        happened = QStringLiteral("was truncated from %1 to %2 bytes").arg(marked.size).arg(now.size);
    } else if (now.header != marked.header && !header_may_change) {
        happened = QStringLiteral("was written over in place");
    } else {
        return QString();
    }
    return QStringLiteral("%1 %2 %3 while the server ran").arg(what, path, happened);
}

// Whether a database file of `size` bytes holds a database header and all the pages that
// header counts (where its count holds).
bool header_fits(const QByteArray &header, qint64 size)
{
    if (!header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    const bool count_holds = big_endian_32(header.constData() + 24) == big_endian_32(header.constData() + 92);
    // For example, a count of 3 pages of 4096 bytes fits a file of at least 12288 bytes.
    return !count_holds || qint64(big_endian_32(header.constData() + 28)) * database_page_size(header) <= size;
}

} // namespace

QString t_database_marks::database_loss(const t_mark &now, t_own_change changed) const
{
    const bool checkpointed = changed == t_own_change::checkpointed;
    // A checkpoint writes into the database, so then both its size and its header may change.
    QString reason = loss_of(QStringLiteral("the database"), m_file_path, m_database, now, checkpointed, checkpointed);
    // What a checkpoint wrote is a whole database file.
    if (reason.isEmpty() && checkpointed && now.open && now.size > 0 && !header_fits(now.header, now.size))
        reason = QStringLiteral("the database %1 was truncated or written over in place while the server ran")
                     .arg(m_file_path);
    return reason;
}

QString t_database_marks::log_loss(const t_mark &now, t_own_change changed) const
{
    const QString path = m_file_path + QStringLiteral("-wal");
    // The log may never shrink. Its header may change whenever the connection changed anything.
    QString reason = loss_of(QStringLiteral("the write-ahead log"), path, m_log, now, false,
                             changed != t_own_change::nothing);
    // A log the connection began anew has a header of its own making.
    wal::t_header begun;
    // A changed header must still read as a valid log header; otherwise something other than
    // SQLite wrote it.
    if (reason.isEmpty() && now.open && now.header != m_log.header && now.size >= wal::header_size
        && !begun.read(now.header.constData()))
        reason = QStringLiteral("the write-ahead log %1 was written over in place while the server ran").arg(path);
    return reason;
}

QString t_database_marks::take(sqlite3 *connection, t_own_change changed)
{
    const t_mark database = mark_of(connection, open_database_file(connection), database_header_size);
    const t_mark log = mark_of(connection, open_log_file(connection), wal::header_size);
    if (!m_taken) {
        // The first marks are judged by themselves: the files must be at their paths.
        m_database = database;
        m_log = log;
        // Judged as checkpointed, the first marks are checked only for identity and place, not
        // against earlier sizes or headers.
        changed = t_own_change::checkpointed;
    }
    QString reason = database_loss(database, changed);
    if (reason.isEmpty())
        reason = log_loss(log, changed);
    // On a loss the old marks stay, so later checks still compare with the last good state.
    if (!reason.isEmpty())
        return reason;
    m_database = database;
    m_log = log;
    m_taken = true;
    return QString();
}

QString t_database_marks::loss(sqlite3 *connection, t_own_change changed) const
{
    // Unlike take, this leaves the marks as they are.
    const QString database = database_loss(mark_of(connection, open_database_file(connection), database_header_size),
                                           changed);
    if (!database.isEmpty())
        return database;
    return log_loss(mark_of(connection, open_log_file(connection), wal::header_size), changed);
}

bool t_database_marks::database_in_place(sqlite3 *connection) const
{
    // False when the first take could not read the database's identity.
    return m_database.identity
           && database_loss(mark_of(connection, open_database_file(connection), database_header_size),
                            t_own_change::nothing)
                  .isEmpty();
}

bool t_database_marks::log_whole_elsewhere(sqlite3 *connection) const
{
    const t_mark now = mark_of(connection, open_log_file(connection), wal::header_size);
    // True when the connection still holds the same log, its path no longer names that file, and
    // the log has neither shrunk nor had its header changed.
    return m_log.identity && now.identity == m_log.identity
           && identity_of(m_file_path + QStringLiteral("-wal")) != m_log.identity && now.size >= m_log.size
           && now.header == m_log.header;
}

} // namespace standin
