#pragma once

#include "model/base_directory.h"
#include "protocol/soap_enums.h"

#include <memory>

class t_document;
class t_list_directory;
class t_root_account;

// A folder of an account on its server ("my_folders" and the folders below it). Its
// sub-folders and documents are read from the server the first time a tree asks for them and
// again after a refresh; entries still on the server keep their objects across a refresh.
class t_directory : public t_base_directory
{
    Q_OBJECT
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(QString location READ location)

public:
    t_directory(t_log_callback log_handler, const QString &name);
    ~t_directory() override;

    // The account's top folder: marked as the root, named "my_folders".
    static std::unique_ptr<t_directory> create_root_directory(t_log_callback log_handler, t_root_account *account);

    // The folder's path below the account's top folder, "\" between the names:
    // "projects\demo"; empty for the top folder. Raises t_error ("internal directory error 1,
    // ..." or "... 2, ...") when the chain of folders above it is broken.
    QString location() const;
    // A path as the server takes it: the location, one "\" and the name ("\blink.c" in the top
    // folder).
    static QString join_path(const QString &location, const QString &name);
    // The location of a folder of that name right below this one: "projects\demo\new", and
    // "new" below the top folder.
    QString sub_folder_location(const QString &name) const;

    t_list_directory *list() const;
    t_root_account *root_account() const;
    int count() const;

    bool is_root = false;
    bool is_system_shortcut = false;
    t_soap_directory_type directory_type = dt_user_root;

    // The sub-folders, then the documents (each read once until a refresh clears the marks).
    void read_subs() override;
    void read_folders();
    void read_documents();
    // Empties the folder, the deepest entries first (each announced as removed).
    void clear_subs();
    // Asks the server for a new sub-folder; the new folder, or none after telling the user.
    t_directory *create_sub_directory(const QString &name);
    // Whether a new document may take the name: a valid dotted name that no entry has yet
    // (letter case aside).
    bool name_is_free(const QString &name) const;
    // Whether a document in this folder or below it is open as a project.
    bool holds_open_document() const;
};

// The entries (sub-folders and documents) of one folder, which owns them. Folders are created
// and entries renamed through the item windows; nothing is deleted from here.
class t_list_directory : public t_base_list_directory
{
    Q_OBJECT

public:
    explicit t_list_directory(t_directory *owner_folder);

    t_directory *folder() const;

    bool can_edit(t_list_able *item) override;
    // Renames the folder or document to its new_name on the server.
    bool save_item(t_list_able *item) override;
    // Creates the sub-folder named by the item's new_name on the server.
    bool save_new_item(t_list_able *item) override;
    // The new-item window over a provisional folder "untitled".
    void new_item() override;
    void edit_item(t_list_able *item) override;
    void delete_item(t_list_able *item) override;

    // A new entry of that name, or none when an entry has it already (letter case aside).
    t_directory *add_directory(const QString &name, bool is_system_shortcut, t_soap_directory_type directory_type);
    t_document *add_document(const QString &name, t_directory *folder);
    t_directory *add_directory_node(std::unique_ptr<t_directory> folder);
    t_document *add_document_node(std::unique_ptr<t_document> document, t_directory *folder);
    void clear_all();

    // The server renames the entry to its new_name; only then does its name change (announced).
    // A refusal shows the server's reason, a failed call its own text. A document open as a
    // project is not renamed.
    bool rename_folder(t_directory *folder);
    bool rename_document(t_document *document);

private:
    bool rename_entry(t_list_able *item, const QString &old_path, bool is_folder);
};
