#pragma once

#include "member_limits.h"
#include "member_path.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace standin {

class t_folder_count;

struct t_document_entry
{
    QString name;
    qint64 size_bytes = 0;
};

// How many entries a member's folders may hold, and how many files a project lists; the server's
// own bounds unless a test lowers them.
struct t_member_file_counts
{
    qsizetype documents_per_folder = member_limits::documents_per_folder;
    qsizetype folders_per_member = member_limits::folders_per_member;
    qsizetype sources_per_project = member_limits::sources_per_project;
};

// One member's folders and documents on disk, below the member's own folder. Every place
// is a t_member_path, which cannot name anything above that folder; links on disk that lead
// out of it are refused as well. Writes are atomic. A new document or folder over the counts is
// refused, and so is a listing of a folder that holds more than they allow (made before they
// held). A folder is made only while the member's folder count is given (folder_count.h): the
// count says whether there is room, and every folder made is added to it. Errors come back as
// texts for the user. Not thread-safe: the account store serialises the calls for each member.
class t_member_files
{
public:
    explicit t_member_files(QString top, t_member_file_counts counts = {}) : m_top(std::move(top)), m_counts(counts) {}

    const QString &top() const { return m_top; }
    QString disk_path(const t_member_path &path) const { return path.on_disk(m_top); }

    bool is_folder(const t_member_path &path) const;
    bool is_document(const t_member_path &path) const;

    // Sub-folder names, in name order regardless of letter case (the server's own build folders
    // left out).
    bool list_folders(const t_member_path &folder, QStringList &names, QString &error) const;
    // Documents whose names fit the mask: wildcards separated by ";" or blanks, letter case
    // ignored; an empty mask lists every document.
    bool list_documents(const t_member_path &folder, const QString &mask, QList<t_document_entry> &documents,
                        QString &error) const;

    // Where the folders made from now on are counted (none: no folder is made); the count
    // outlives the calls that make folders.
    void count_folders_in(t_folder_count *count) { m_folder_count = count; }
    // The member's folders at any depth as they are on disk, the server's build folders (and
    // what they hold) left out.
    qsizetype folders_on_disk() const;

    // A new folder inside an existing one; refused when an entry of that name exists.
    bool create_folder(const t_member_path &path, QString &error);
    // The folder and every missing folder above it.
    bool make_folders(const t_member_path &path, QString &error);
    // Gives a folder (or a document) another place; refused when the new place is taken by
    // another entry, letter case ignored, or when a document would pass its new folder's count.
    bool rename(const t_member_path &from, const t_member_path &to, bool is_folder, QString &error);

    bool read(const t_member_path &path, QByteArray &bytes, QString &error) const;
    // Writes the whole document or nothing, making the folders above it.
    bool write(const t_member_path &path, const QByteArray &bytes, QString &error);

    // Whether `added` more documents keep the folder (made or not yet) within the count.
    bool has_room_for_documents(const t_member_path &folder, qsizetype added, QString &error) const;

    // The name of an entry of the folder that equals `name` regardless of letter case; empty
    // when there is none.
    QString entry_named(const t_member_path &folder, const QString &name) const;

private:
    bool stays_inside(const t_member_path &path, QString &error) const;
    // Whether `added` more folders keep the member within the count.
    bool has_room_for_folders(qsizetype added, QString &error) const;
    // A folder inside the member's own whose entries can be listed.
    bool is_readable_folder(const t_member_path &folder, QString &error) const;

    QString m_top;
    t_member_file_counts m_counts;
    t_folder_count *m_folder_count = nullptr;
};

// "\projects\demo" for messages.
QString shown_path(const t_member_path &path);

} // namespace standin
