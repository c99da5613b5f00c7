/*
 * Works on one member's tree of folders and documents under m_top, addressing entries by
 * t_member_path and giving each refusal as a message showing the path as the member sees it.
 * Operations first pass stays_inside, which resolves links so that no path reaches outside the
 * tree. Listings are sorted by name_less and refused, not cut short, past the limits in m_counts.
 * Folders are made through make_folders, which checks and updates the database count in
 * m_folder_count, while documents are counted on disk per folder.
 */
#include "member_files.h"

#include "folder_count.h"

#include "standin/storage/private_files.h"
#include "tables/atomic_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace standin {
namespace {

// The folder beside a project document where the server builds it: the server's own, never one
// of the member's folders.
const QString build_folder_name = QStringLiteral(".build");

// Ignores case first, then breaks ties case-sensitively, so the order is stable. For example, "b",
// "a" and "A" sort as "A", "a", "b".
bool name_less(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// Entries of one folder, counted up to `enough`: a folder that holds more costs no more than that
// to look at.
qsizetype entries_up_to(const QString &folder, QDir::Filters filters, qsizetype enough)
{
    QDirIterator it(folder, filters | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    qsizetype count = 0;
    // Stops once `enough` entries are seen, so a huge folder costs at most `enough` steps.
    while (count < enough && it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QString listing_refusal(const t_member_path &folder, const char *what, qsizetype count)
{
    return QStringLiteral("The folder \"%1\" holds more %2 than the server lists: at most %3.")
        .arg(shown_path(folder), QLatin1String(what))
        .arg(count);
}

} // namespace

QString shown_path(const t_member_path &path)
{
    // The member's path text with a leading backslash, as messages show it.
    return QLatin1Char('\\') + path.text();
}

// Walks up to the nearest entry that exists, or is a link even if dangling, and resolves it. The
// result must be the top itself or lie under top plus '/'; the '/' keeps a sibling such as "top2"
// from passing for "top". A dangling link resolves to an empty path and is refused, and so is
// everything when the top itself cannot be resolved.
bool t_member_files::stays_inside(const t_member_path &path, QString &error) const
{
    const QString top = QFileInfo(m_top).canonicalFilePath();
    t_member_path probe = path;
    while (!probe.is_top() && !QFileInfo::exists(disk_path(probe)) && !QFileInfo(disk_path(probe)).isSymLink())
        probe = probe.parent();
    const QString reached = QFileInfo(disk_path(probe)).canonicalFilePath();
    if (!top.isEmpty() && (reached == top || reached.startsWith(top + QLatin1Char('/'))))
        return true;
    error = QStringLiteral("The path \"%1\" is not allowed: it leads outside your folders.").arg(shown_path(path));
    return false;
}

bool t_member_files::is_readable_folder(const t_member_path &folder, QString &error) const
{
    if (!stays_inside(folder, error))
        return false;
    // The executable bit is required along with read, since a folder without it cannot be entered.
    const QFileInfo info(disk_path(folder));
    if (!info.exists())
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(shown_path(folder));
    else if (!info.isDir())
        error = QStringLiteral("\"%1\" is not a folder.").arg(shown_path(folder));
    else if (!info.isReadable() || !info.isExecutable())
        error = QStringLiteral("The folder \"%1\" cannot be read.").arg(shown_path(folder));
    else
        return true;
    return false;
}

bool t_member_files::is_folder(const t_member_path &path) const
{
    // The reason for a refusal is dropped; callers only need the answer.
    QString ignored;
    return stays_inside(path, ignored) && QFileInfo(disk_path(path)).isDir();
}

bool t_member_files::is_document(const t_member_path &path) const
{
    QString ignored;
    // The top is a folder, never a document.
    return !path.is_top() && stays_inside(path, ignored) && QFileInfo(disk_path(path)).isFile();
}

bool t_member_files::list_folders(const t_member_path &folder, QStringList &names, QString &error) const
{
    if (!is_readable_folder(folder, error))
        return false;
    names.clear();
    QDirIterator it(disk_path(folder), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // The server's build folder is skipped, so it neither appears nor counts toward the limit.
        if (name == build_folder_name)
            continue;
        // Checked before each append, so exactly the limit is allowed. With a limit of 3, a fourth
        // name refuses the whole listing and clears what was gathered.
        if (names.size() >= m_counts.folders_per_member) {
            names.clear();
            error = listing_refusal(folder, "folders", m_counts.folders_per_member);
            return false;
        }
        names.append(name);
    }
    std::sort(names.begin(), names.end(), name_less);
    return true;
}

bool t_member_files::list_documents(const t_member_path &folder, const QString &mask,
                                    QList<t_document_entry> &documents, QString &error) const
{
    if (!is_readable_folder(folder, error))
        return false;
    documents.clear();
    // A blank mask lists every file. Otherwise the mask is split into filters by
    // QDir::nameFiltersFromString.
    const QStringList name_filters =
        mask.trimmed().isEmpty() ? QStringList() : QDir::nameFiltersFromString(mask.trimmed());
    QDirIterator it(disk_path(folder), name_filters, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (documents.size() >= m_counts.documents_per_folder) {
            documents.clear();
            error = listing_refusal(folder, "documents", m_counts.documents_per_folder);
            return false;
        }
        documents.append({it.fileName(), it.fileInfo().size()});
    }
    std::sort(documents.begin(), documents.end(),
              [](const t_document_entry &a, const t_document_entry &b) { return name_less(a.name, b.name); });
    return true;
}

qsizetype t_member_files::folders_on_disk() const
{
    // Walks the tree with a stack. The top itself is not counted, and a build folder is skipped
    // together with everything under it; for example, top/a/b and top/.build/x count 2.
    qsizetype count = 0;
    QStringList folders = {m_top};
    while (!folders.isEmpty()) {
        const QDir folder(folders.takeLast());
        for (const QString &name : folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
            if (name == build_folder_name)
                continue;
            ++count;
            folders.append(folder.filePath(name));
        }
    }
    return count;
}

bool t_member_files::has_room_for_folders(qsizetype added, QString &error) const
{
    const qsizetype limit = m_counts.folders_per_member;
    qsizetype held = 0;
    // Adding nothing always fits without reading the count.
    if (added <= 0)
        return true;
    // Without a count object, or when the read fails, the folders are refused rather than left
    // unchecked.
    if (!m_folder_count || !m_folder_count->read(held)) {
        error = QStringLiteral("Your folders could not be counted.");
        return false;
    }
    // For example, with a limit of 100 and 98 held, 2 more fit but 3 do not.
    if (held + added <= limit)
        return true;
    error = QStringLiteral("You have the most folders a member may: %1.").arg(limit);
    return false;
}

bool t_member_files::has_room_for_documents(const t_member_path &folder, qsizetype added, QString &error) const
{
    const qsizetype limit = m_counts.documents_per_folder;
    // Counting stops at the limit, and a folder that does not exist yet holds 0. Hidden files
    // count too.
    const qsizetype held = QFileInfo(disk_path(folder)).isDir()
                               ? entries_up_to(disk_path(folder), QDir::Files, limit)
                               : 0;
    if (added <= 0 || held + added <= limit)
        return true;
    error = QStringLiteral("The folder \"%1\" holds the most documents a folder may: %2.").arg(shown_path(folder)).arg(limit);
    return false;
}

QString t_member_files::entry_named(const t_member_path &folder, const QString &name) const
{
    // Read as the folder holds them, unsorted: a folder of thousands of entries costs a pass over
    // their names.
    QDirIterator it(disk_path(folder), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Returns the entry's spelling on disk, or an empty string when no entry matches, ignoring
    // case.
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

bool t_member_files::create_folder(const t_member_path &path, QString &error)
{
    // Refuses the top with its own message; otherwise the message set by stays_inside stands.
    if (path.is_top() || !stays_inside(path, error)) {
        if (path.is_top())
            error = QStringLiteral("The top folder exists already.");
        return false;
    }
    if (!is_folder(path.parent())) {
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(shown_path(path.parent()));
        return false;
    }
    // An existing entry of any kind, matched without regard to case, blocks the name: "Docs"
    // blocks "docs".
    if (!entry_named(path.parent(), path.name()).isEmpty()) {
        error = QStringLiteral("\"%1\" exists already.").arg(shown_path(path));
        return false;
    }
    return make_folders(path, error);
}

bool t_member_files::make_folders(const t_member_path &path, QString &error)
{
    if (!stays_inside(path, error))
        return false;
    const QFileInfo info(disk_path(path));
    // An existing folder needs nothing made and leaves the count unchanged.
    if (info.isDir())
        return true;
    // Each missing folder, from the one nearest the top down.
    QStringList missing;
    // For example, for a/b/c where only a exists, this gives the disk paths of a/b and then a/b/c.
    for (t_member_path above = path; !above.is_top() && !QFileInfo::exists(disk_path(above)); above = above.parent())
        missing.prepend(disk_path(above));
    // Room is checked only when the target does not exist. A document at the target skips this and
    // the making, and ends with the "could not be made" message.
    if (!info.exists() && !has_room_for_folders(missing.size(), error))
        return false;
    QString ignored;
    // make_private_folders makes the whole chain. If the count cannot be added, the folders just
    // made are taken down again below.
    if (!info.exists() && make_private_folders(disk_path(path), ignored) && m_folder_count->add(missing))
        return true;
    // Deepest first, since rmdir removes only empty folders.
    for (auto folder = missing.crbegin(); folder != missing.crend(); ++folder)
        QDir().rmdir(*folder);
    // A count failure gets its own message, so the member can tell a failed count from a failed
    // folder.
    error = m_folder_count && !m_folder_count->failure().isEmpty()
                ? QStringLiteral("Your folders could not be counted.")
                : QStringLiteral("The folder \"%1\" could not be made.").arg(shown_path(path));
    return false;
}

bool t_member_files::rename(const t_member_path &from, const t_member_path &to, bool is_folder, QString &error)
{
    if (from.is_top() || to.is_top()) {
        error = QStringLiteral("The top folder cannot be renamed.");
        return false;
    }
    if (!stays_inside(from, error) || !stays_inside(to, error))
        return false;
    const QFileInfo source(disk_path(from));
    if (is_folder ? !source.isDir() : !source.isFile()) {
        error = QStringLiteral("\"%1\" does not exist.").arg(shown_path(from));
        return false;
    }
    // starts_with from the folder itself catches a move into itself or any folder below it.
    if (is_folder && to.starts_with(from)) {
        error = QStringLiteral("A folder cannot be moved into itself.");
        return false;
    }
    // `this->` is needed because the parameter `is_folder` hides the method.
    if (!this->is_folder(to.parent())) {
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(shown_path(to.parent()));
        return false;
    }
    const QString taken = entry_named(to.parent(), to.name());
    // A change of case alone within the same folder is allowed: renaming "notes" to "Notes" finds
    // "notes", which is the source itself.
    const bool same_entry = to.parent() == from.parent() && taken == from.name();
    if (!taken.isEmpty() && !same_entry) {
        error = QStringLiteral("\"%1\" exists already.").arg(shown_path(to));
        return false;
    }
    // Only a document moving to another folder needs room there. A moved folder keeps the member's
    // total folder count unchanged, so it is not checked.
    if (!is_folder && to.parent() != from.parent() && !has_room_for_documents(to.parent(), 1, error))
        return false;
    if (!QDir().rename(disk_path(from), disk_path(to))) {
        error = QStringLiteral("\"%1\" could not be renamed.").arg(shown_path(from));
        return false;
    }
    return true;
}

bool t_member_files::read(const t_member_path &path, QByteArray &bytes, QString &error) const
{
    if (!stays_inside(path, error))
        return false;
    QFile file(disk_path(path));
    // The top and anything that is not a regular file are both reported as missing documents.
    if (path.is_top() || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The document \"%1\" does not exist.").arg(shown_path(path));
        return false;
    }
    bytes = file.readAll();
    // readAll does not report failure in its return, so the file's error state is checked
    // afterwards.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("The document \"%1\" could not be read.").arg(shown_path(path));
        return false;
    }
    return true;
}

bool t_member_files::write(const t_member_path &path, const QByteArray &bytes, QString &error)
{
    if (path.is_top() || !stays_inside(path, error)) {
        if (path.is_top())
            error = QStringLiteral("A document needs a name.");
        return false;
    }
    const QFileInfo existing(disk_path(path));
    if (existing.isDir()) {
        error = QStringLiteral("\"%1\" is a folder.").arg(shown_path(path));
        return false;
    }
    // Room is needed only for a new document; overwriting one adds nothing to the folder.
    if (!existing.isFile() && !has_room_for_documents(path.parent(), 1, error))
        return false;
    // Missing parent folders are made, and counted, before the document is written.
    if (!make_folders(path.parent(), error))
        return false;
    QString write_error;
    // Written through write_file_atomically with private_file_mode. Its own error text is not
    // passed on; the member gets a general message instead.
    if (!write_file_atomically(disk_path(path), bytes, write_error, private_file_mode)) {
        error = QStringLiteral("The document \"%1\" could not be saved.").arg(shown_path(path));
        return false;
    }
    return true;
}

} // namespace standin
