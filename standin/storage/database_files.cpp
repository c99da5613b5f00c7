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
    if (size < database_header_size || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        error = QStringLiteral("The database %1 is not a SQLite database.").arg(path);
        return false;
    }
    const quint32 page_size = database_page_size(header);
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

bool has_log_frames(const QString &database_path)
{
    return QFileInfo(database_path + QStringLiteral("-wal")).size() > wal::header_size + wal::frame_header_size;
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
    wal::t_checksum checksum = log.checksum;
    for (QByteArray frame = file.read(frame_size); frame.size() == frame_size; frame = file.read(frame_size)) {
        const int index = scan.frames++;
        if (scan.first_unread >= 0) {
            scan.later_frames += qFromBigEndian<quint64>(frame.constData() + 8) == log.salts ? 1 : 0;
            continue;
        }
        if (!wal::frame_follows(log, checksum, frame.constData())) {
            scan.first_unread = index;
            continue;
        }
        if (big_endian_32(frame.constData() + 4) != 0)
            scan.kept = index + 1; // the frame that ends a transaction
    }
    return true;
}

QString damaged_file_name(const QString &path)
{
    const QString base =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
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
    if (!scan.drops_frames())
        return true;
    const QString aside = damaged_file_name(log_path);
    QString reason;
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

void t_database_marks::take(sqlite3 *connection)
{
    const auto mark_of = [](const QString &path, sqlite3_file *file, int header_size) {
        t_mark mark;
        sqlite3_int64 size = 0;
        if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            return mark;
        mark.identity = identity_of(path);
        mark.size = size;
        mark.header = QByteArray(header_size, '\0');
        // A file shorter than its header reads as zeros past its end.
        file->pMethods->xRead(file, mark.header.data(), header_size, 0);
        return mark;
    };
    m_database = mark_of(m_file_path, open_database_file(connection), database_header_size);
    m_log = mark_of(m_file_path + QStringLiteral("-wal"), open_log_file(connection), wal::header_size);
}

namespace {

// What happened to a marked file since it was marked: empty while it is as it was left.
template <typename t_mark>
QString loss_of(const QString &what, const QString &path, const t_mark &mark, sqlite3_file *file,
                bool header_may_change)
{
    if (!mark.identity)
        return QString();
    const std::optional<t_file_identity> now = identity_of(path);
    sqlite3_int64 size = 0;
    QByteArray header(mark.header.size(), '\0');
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        size = -1;
    else
        file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    QString happened;
    if (!now)
        happened = QStringLiteral("was removed");
    else if (*now != *mark.identity)
        happened = QStringLiteral("was replaced by another file");
    else if (size < mark.size)
        happened = QStringLiteral("was truncated from %1 to %2 bytes").arg(mark.size).arg(size);
    else if (header != mark.header && !header_may_change)
        happened = QStringLiteral("was written over in place");
    else
        return QString();
    return QStringLiteral("%1 %2 %3 while the server ran").arg(what, path, happened);
}

} // namespace

QString t_database_marks::database_loss(sqlite3 *connection) const
{
    return loss_of(QStringLiteral("the database"), m_file_path, m_database, open_database_file(connection), false);
}

QString t_database_marks::loss(sqlite3 *connection, bool in_transaction) const
{
    const QString database = database_loss(connection);
    if (!database.isEmpty())
        return database;
    return loss_of(QStringLiteral("the write-ahead log"), m_file_path + QStringLiteral("-wal"), m_log,
                   open_log_file(connection), in_transaction);
}

bool t_database_marks::database_in_place(sqlite3 *connection) const
{
    return m_database.identity && database_loss(connection).isEmpty();
}

bool t_database_marks::log_whole_elsewhere(sqlite3 *connection) const
{
    sqlite3_file *file = open_log_file(connection);
    sqlite3_int64 size = 0;
    if (!m_log.identity || identity_of(m_file_path + QStringLiteral("-wal")) == m_log.identity || !file
        || file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < m_log.size)
        return false;
    QByteArray header(m_log.header.size(), '\0');
    return file->pMethods->xRead(file, header.data(), int(header.size()), 0) == SQLITE_OK && header == m_log.header;
}

} // namespace standin
