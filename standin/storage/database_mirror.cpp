/*
 * Keeps a copy of the SQLite database as of its last commit in a file with no name. make() opens
 * the file, copies the database file's bytes into it through the file SQLite already has open, and
 * lays the write-ahead log's committed frames over them. After each commit, follow() lays only the
 * frames added since the last call, and starts again from frame 0 when the log's salts change. A
 * failure in make() or follow() drops the copy, so is_kept() is false until make() succeeds again.
 * name_as() links the unnamed file into a folder at most once, and write_to() copies it into
 * another descriptor and syncs that.
 */
#include "database_mirror.h"

#include "database_copy.h"
#include "database_files.h"
#include "private_files.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

// One MiB: the block in which the database file is read into the copy, and the copy is read when
// the kernel copies no range.
constexpr qint64 block_size = qint64(1) << 20;

QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// pwrite may write fewer bytes than asked, so the loop goes on from where it stopped; EINTR
// retries the same call, and a 0 return counts as failure so the loop cannot spin.
bool write_whole(int file, const char *bytes, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(file, bytes, size_t(length), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= written;
        offset += written;
    }
    return true;
}

// A file in `folder` that has no name, for this user alone: made unnamed where the file system
// can (then it may be given a name later, `nameable`), else named and unnamed at once. -1
// (errno set) when it cannot be made.
int unnamed_file(const QString &folder, bool &nameable)
{
    const QByteArray path = QFile::encodeName(folder);
    // With a folder path, O_TMPFILE makes a file that has no entry in the folder.
    const int file = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, private_file_mode);
    nameable = file >= 0;
    // Only the errors meaning this kernel or file system lacks O_TMPFILE fall back to a named
    // file; any other failure is returned as it is, with errno intact.
    if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    QByteArray name;
    const int named = make_copy_file(folder, name);
    // Removing the name at once leaves only the descriptor; such a file can never be linked again,
    // so nameable stays false.
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

t_database_mirror::~t_database_mirror()
{
    drop();
}

void t_database_mirror::drop()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_nameable = false;
}

int t_database_mirror::name_as(const QString &path, QString &error)
{
    if (!can_be_named()) {
        error = QStringLiteral("the copy kept cannot be given a name");
        return -1;
    }
    // Linked through its entry under /proc, which needs no privilege, unlike linking the
    // descriptor itself.
    const QByteArray open_entry = "/proc/self/fd/" + QByteArray::number(m_file);
    // Syncing before linking means the file shows up under its new name with its bytes already on
    // disk.
    if (::fsync(m_file) != 0
        || ::linkat(AT_FDCWD, open_entry.constData(), AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW)
               != 0) {
        error = QStringLiteral("cannot give the copy kept the name %1: %2").arg(path, system_reason());
        return -1;
    }
    // A file given a name once cannot be given another after that one goes.
    m_nameable = false;
    return m_file;
}

bool t_database_mirror::make(const QString &folder, sqlite3 *connection, int log_frames, QString &error)
{
    drop();
    m_file = unnamed_file(folder, m_nameable);
    if (m_file < 0) {
        error = QStringLiteral("cannot make a file in %1: %2").arg(folder, system_reason());
        return false;
    }
    // Reads through the sqlite3_file the connection holds open rather than opening the path again.
    sqlite3_file *database = open_database_file(connection);
    sqlite3_int64 size = 0;
    if (!database || database->pMethods->xFileSize(database, &size) != SQLITE_OK) {
        error = QStringLiteral("cannot read the database file");
        drop();
        return false;
    }
    QByteArray block(block_size, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size; offset += block_size) {
        // The last block may be short: a 2.5 MiB file is read at 0, 1 MiB and 2 MiB, and the last
        // read is 0.5 MiB.
        const int length = int(qMin(block_size, size - offset));
        if (database->pMethods->xRead(database, block.data(), length, offset) != SQLITE_OK) {
            error = QStringLiteral("cannot read the database file");
            drop();
            return false;
        }
        if (!write_whole(m_file, block.constData(), length, offset)) {
            error = system_reason();
            drop();
            return false;
        }
    }
    // Forget any earlier run, so follow() takes the log's header afresh and lays frames from frame
    // 0.
    m_log_known = false;
    m_next_frame = 0;
    // With -1, the count is worked out from the log itself; with 0 committed frames, the copy is
    // the database file's bytes alone.
    const qint64 frames = log_frames >= 0 ? log_frames : committed_frames(connection);
    return frames == 0 || follow(connection, int(frames), error);
}

qint64 t_database_mirror::committed_frames(sqlite3 *connection) const
{
    sqlite3_file *log = open_log_file(connection);
    char header_bytes[wal::header_size];
    wal::t_header header;
    if (!log || log->pMethods->xRead(log, header_bytes, wal::header_size, 0) != SQLITE_OK || !header.read(header_bytes))
        return 0;
    wal::t_checksum checksum = header.checksum;
    QByteArray frame(header.frame_size(), Qt::Uninitialized);
    qint64 committed = 0;
    // Walks frames while each one continues the checksum chain from the header. Example: frames 0
    // to 4 check out, frames 1 and 4 end transactions, and frame 5 does not follow, so the result
    // is 5.
    for (qint64 index = 0;; ++index) {
        if (log->pMethods->xRead(log, frame.data(), int(frame.size()),
                                 wal::t_header::frame_offset(index, header.frame_size()))
                != SQLITE_OK
            || !wal::frame_follows(header, checksum, frame.constData()))
            return committed;
        // The field at offset 4 of a frame header is nonzero only on a frame that ends a
        // transaction.
        if (wal::big_endian_32(frame.constData() + 4) != 0)
            committed = index + 1;
    }
}

bool t_database_mirror::follow(sqlite3 *connection, int log_frames, QString &error)
{
    if (m_file < 0) {
        error = QStringLiteral("no copy of the database is kept");
        return false;
    }
    sqlite3_file *log = open_log_file(connection);
    char header[wal::header_size];
    wal::t_header found;
    if (!log || log->pMethods->xRead(log, header, wal::header_size, 0) != SQLITE_OK || !found.read(header)) {
        error = QStringLiteral("the write-ahead log has no header the server wrote");
        drop();
        return false;
    }
    // A log begun anew after a checkpoint takes new salts; its frames count from the start.
    if (!m_log_known || found.salts != m_log.salts) {
        m_log = found;
        m_checksum = found.checksum;
        m_next_frame = 0;
        m_log_known = true;
    }
    // m_checksum carries the chain on from the frames laid before, so each new frame is checked
    // against it.
    if (!lay_frames(connection, m_next_frame, log_frames, error)) {
        drop();
        return false;
    }
    // Moved on only after the frames were laid; a failure has already dropped the copy.
    m_next_frame = log_frames;
    return true;
}

bool t_database_mirror::lay_frames(sqlite3 *connection, qint64 first, qint64 end, QString &error)
{
    // A log holding fewer frames than were already laid, under the same salts, is refused.
    if (end < first) {
        error = QStringLiteral("the write-ahead log holds %1 frames, fewer than the %2 already laid").arg(end).arg(first);
        return false;
    }
    sqlite3_file *log = open_log_file(connection);
    const qint64 frame_size = m_log.frame_size();
    m_frame.resize(frame_size);
    quint32 database_pages = 0;
    for (qint64 frame = first; frame < end; ++frame) {
        if (!log
            || log->pMethods->xRead(log, m_frame.data(), int(frame_size), wal::t_header::frame_offset(frame, frame_size))
                   != SQLITE_OK
            || !wal::frame_follows(m_log, m_checksum, m_frame.constData())) {
            error = QStringLiteral("frame %1 of the write-ahead log cannot be read as the server wrote it").arg(frame + 1);
            return false;
        }
        // Page numbers in frames count from 1, so page 1 lands at offset 0; the page's bytes
        // follow the frame header.
        const qint64 page = wal::big_endian_32(m_frame.constData()) - 1;
        if (!write_whole(m_file, m_frame.constData() + wal::frame_header_size, m_log.page_size, page * m_log.page_size)) {
            error = system_reason();
            return false;
        }
        database_pages = wal::big_endian_32(m_frame.constData() + 4);
    }
    // The last frame laid must end a transaction, or the copy would hold part of one.
    if (end > first && database_pages == 0) {
        error = QStringLiteral("the write-ahead log's frame %1 ends no transaction").arg(end);
        return false;
    }
    // Truncating to the committed page count drops the tail of a database that shrank: for
    // example, 10 pages of 4096 bytes leave 40960 bytes.
    if (database_pages != 0 && ::ftruncate(m_file, qint64(database_pages) * m_log.page_size) != 0) {
        error = system_reason();
        return false;
    }
    return true;
}

qint64 t_database_mirror::size() const
{
    struct stat status{};
    // 0 both when no copy is kept and when fstat fails.
    return m_file >= 0 && ::fstat(m_file, &status) == 0 ? status.st_size : 0;
}

bool t_database_mirror::write_to(int target, QString &error) const
{
    struct stat status{};
    if (m_file < 0 || ::fstat(m_file, &status) != 0) {
        error = QStringLiteral("no copy of the database is kept");
        return false;
    }
    // Passing offsets to copy_file_range leaves both descriptors' own file offsets untouched; the
    // call advances these two instead.
    loff_t from = 0;
    loff_t to = 0;
    while (from < status.st_size) {
        const ssize_t copied = ::copy_file_range(m_file, &from, target, &to, size_t(status.st_size - from), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied > 0)
            continue;
        // These errors mean this range cannot be copied by the kernel here, for instance across
        // file systems; any other error, or a 0 return before the end, fails.
        if (copied == 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) {
            error = copied == 0 ? QStringLiteral("the copy ended early") : system_reason();
            return false;
        }
        // A file system that copies no range: through a block at a time.
        QByteArray block(block_size, Qt::Uninitialized);
        // Carries on from the offsets where the range copy stopped.
        while (from < status.st_size) {
            const ssize_t got = ::pread(m_file, block.data(), size_t(qMin<qint64>(block_size, status.st_size - from)), from);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !write_whole(target, block.constData(), got, to)) {
                error = got == 0 ? QStringLiteral("the copy ended early") : system_reason();
                return false;
            }
            from += got;
            to += got;
        }
    }
    // The target is synced only once every byte has been written.
    if (::fsync(target) != 0) {
        error = system_reason();
        return false;
    }
    return true;
}

} // namespace standin
