#include "member_files.h"

#include "tables/atomic_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace standin {
namespace {

// The folder beside a project document where the server builds it: the server's own, never one
// of the member's folders.
const QString build_folder_name = QStringLiteral(".build");

bool name_less(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

QString shown_path(const t_member_path &path)
{
    return QLatin1Char('\\') + path.text();
}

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
    QString ignored;
    return stays_inside(path, ignored) && QFileInfo(disk_path(path)).isDir();
}

bool t_member_files::is_document(const t_member_path &path) const
{
    QString ignored;
    return !path.is_top() && stays_inside(path, ignored) && QFileInfo(disk_path(path)).isFile();
}

bool t_member_files::list_folders(const t_member_path &folder, QStringList &names, QString &error) const
{
    if (!is_readable_folder(folder, error))
        return false;
    names = QDir(disk_path(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    names.removeAll(build_folder_name);
    std::sort(names.begin(), names.end(), name_less);
    return true;
}

bool t_member_files::list_documents(const t_member_path &folder, const QString &mask,
                                    QList<t_document_entry> &documents, QString &error) const
{
    if (!is_readable_folder(folder, error))
        return false;
    QDir dir(disk_path(folder));
    const QStringList filters = QDir::nameFiltersFromString(mask.trimmed());
    if (!mask.trimmed().isEmpty())
        dir.setNameFilters(filters);
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return name_less(a.fileName(), b.fileName()); });
    documents.clear();
    for (const QFileInfo &entry : entries)
        documents.append({entry.fileName(), entry.size()});
    return true;
}

QString t_member_files::entry_named(const t_member_path &folder, const QString &name) const
{
    const QStringList entries = QDir(disk_path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

bool t_member_files::create_folder(const t_member_path &path, QString &error)
{
    if (path.is_top() || !stays_inside(path, error)) {
        if (path.is_top())
            error = QStringLiteral("The top folder exists already.");
        return false;
    }
    if (!is_folder(path.parent())) {
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(shown_path(path.parent()));
        return false;
    }
    if (!entry_named(path.parent(), path.name()).isEmpty()) {
        error = QStringLiteral("\"%1\" exists already.").arg(shown_path(path));
        return false;
    }
    if (!QDir().mkdir(disk_path(path))) {
        error = QStringLiteral("The folder \"%1\" could not be made.").arg(shown_path(path));
        return false;
    }
    return true;
}

bool t_member_files::make_folders(const t_member_path &path, QString &error)
{
    if (!stays_inside(path, error))
        return false;
    const QFileInfo info(disk_path(path));
    if (info.isDir())
        return true;
    if (info.exists() || !QDir().mkpath(disk_path(path))) {
        error = QStringLiteral("The folder \"%1\" could not be made.").arg(shown_path(path));
        return false;
    }
    return true;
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
    if (is_folder && to.starts_with(from)) {
        error = QStringLiteral("A folder cannot be moved into itself.");
        return false;
    }
    if (!this->is_folder(to.parent())) {
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(shown_path(to.parent()));
        return false;
    }
    const QString taken = entry_named(to.parent(), to.name());
    const bool same_entry = to.parent() == from.parent() && taken == from.name();
    if (!taken.isEmpty() && !same_entry) {
        error = QStringLiteral("\"%1\" exists already.").arg(shown_path(to));
        return false;
    }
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
    if (path.is_top() || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The document \"%1\" does not exist.").arg(shown_path(path));
        return false;
    }
    bytes = file.readAll();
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
    if (QFileInfo(disk_path(path)).isDir()) {
        error = QStringLiteral("\"%1\" is a folder.").arg(shown_path(path));
        return false;
    }
    if (!make_folders(path.parent(), error))
        return false;
    QString write_error;
    if (!write_file_atomically(disk_path(path), bytes, write_error)) {
        error = QStringLiteral("The document \"%1\" could not be saved.").arg(shown_path(path));
        return false;
    }
    return true;
}

} // namespace standin
