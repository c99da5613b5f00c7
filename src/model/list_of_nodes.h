#pragma once

#include "model/item_snapshot.h"
#include "model/list_able.h"
#include "model/log_callback.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class t_base_installed_data;
class t_buf_dataset_quorbix;
class t_node_able;
class t_soap_list;
class t_soap_named_item;
class t_soap_session;
class INuvel;

enum class t_change_kind;

// An ordered list of items that owns them or not, as chosen at creation. Lists find items
// by key or name, announce additions, changes and removals to the refresh manager, and hold
// the operations by which the user creates, edits, saves and deletes items.
//
// An owning list holds its items through std::unique_ptr: it announces a removal before it
// frees the item, and when it is destroyed it announces every item, last first, each before
// that item is freed.
class t_list_of_nodes : public QObject
{
    Q_OBJECT

public:
    // Makes the service record for a new item of this list.
    using t_soap_factory = std::function<std::unique_ptr<t_soap_named_item>()>;

    t_list_of_nodes(bool owns_items, t_node_able *owner_node);
    ~t_list_of_nodes() override;

    // The class name that messages show and the server receives: by default the name of the
    // most derived class that declares Q_OBJECT.
    virtual QString class_name() const;
    // Fills the list; the base does nothing.
    virtual void load_items();

    bool owns_items() const { return m_owns_items; }
    int count() const { return int(m_entries.size()); }
    t_list_able *item(int index) const { return m_entries.at(size_t(index)).item; }
    int index_of(const t_list_able *item) const;
    bool contains(const t_list_able *item) const { return index_of(item) >= 0; }

    // Passes the text to on_error when one is set.
    void report_error(const QString &text) const;

    // The first item whose key matches without regard to letter case. A miss is reported to
    // on_error and thrown as a t_error with the same text. Longer lists answer from an index of
    // their keys, which follows additions, removals and changed keys.
    t_list_able *find_by_key(const QString &key) const;
    // The same lookup for a caller that expects misses: none, reported nowhere.
    t_list_able *find_key(const QString &key) const;
    // The first item whose name matches without regard to letter case, or none.
    t_list_able *find_by_name(const QString &name) const;

    // Appends the item, makes this list its owner list and announces the addition. The first
    // form is for owning lists (the list takes the item), the second for lists that refer
    // to items owned elsewhere.
    template <class T>
    T *add_item(std::unique_ptr<T> item)
    {
        static_assert(std::is_base_of_v<t_list_able, T>);
        T *added = item.get();
        append(added, std::unique_ptr<t_list_able>(item.release()), true);
        return added;
    }
    void add_item(t_list_able *item) { append(item, nullptr, true); }
    // Appends the item quietly: nothing is announced and its owner list stays as it was (how
    // the catalogue fills some lists while it loads).
    template <class T>
    T *append_item(std::unique_ptr<T> item)
    {
        static_assert(std::is_base_of_v<t_list_able, T>);
        T *added = item.get();
        append(added, std::unique_ptr<t_list_able>(item.release()), false);
        return added;
    }
    void append_item(t_list_able *item) { append(item, nullptr, false); }

    // Announces the removal, then takes the item out; an owned item is freed after it has
    // left every other list. Answers false (and announces nothing) when the item is absent.
    bool remove_item(t_list_able *item);
    void notify_changed(t_list_able *item);
    // remove_item for every item, from the last to the first.
    void remove_all();
    // remove_item, from the last to the first, for every item whose key is not the key of a
    // non-deleted record of the service list (exact comparison).
    void remove_keys_not_in(const t_soap_list &records);
    // The same by name, for the items of class T (or a subclass) only; other items stay.
    template <class T>
    void remove_names_not_in(const t_soap_list &records)
    {
        remove_names_not_in(records, [](const t_list_able *item) { return dynamic_cast<const T *>(item) != nullptr; });
    }
    // The same for the items the test picks; other items stay.
    void remove_names_not_in(const t_soap_list &records, const std::function<bool(const t_list_able *)> &which);

    // name_1, name_2, ...: the first that find_by_name does not find.
    QString unique_name(const QString &name) const;
    // Takes the key the server gave, the name and the description, then announces a change.
    void set_key_and_notify(const t_soap_named_item &record, t_list_able *item);

    // The list's settings, made by its class or its creator.
    t_node_able *owner_node() const;
    void set_owner_node(t_node_able *node);
    // The list's title in trees and menus.
    const QString &caption() const { return m_caption; }
    void set_caption(const QString &caption) { m_caption = caption; }
    // Where the list's error and log lines go; the items it makes log there too.
    const t_log_callback &on_error() const { return m_on_error; }
    void set_on_error(t_log_callback on_error) { m_on_error = std::move(on_error); }
    // The catalogue container whose server the list edits through, when it has one.
    t_base_installed_data *data_root() const { return m_data_root; }
    void set_data_root(t_base_installed_data *data_root) { m_data_root = data_root; }
    // The list's table: its folder, file, key column and the loaded rows (not owned).
    const QString &data_dir() const { return m_data_dir; }
    void set_data_dir(const QString &folder) { m_data_dir = folder; }
    const QString &table_file() const { return m_table_file; }
    void set_table_file(const QString &file_name) { m_table_file = file_name; }
    const QString &key_column() const { return m_key_column; }
    void set_key_column(const QString &column) { m_key_column = column; }
    t_buf_dataset_quorbix *dataset() const { return m_dataset; }
    void set_dataset(t_buf_dataset_quorbix *dataset) { m_dataset = dataset; }
    // The service record a new item starts from, and the frame that previews an item.
    const t_soap_factory &soap_class() const { return m_soap_class; }
    void set_soap_class(t_soap_factory factory) { m_soap_class = std::move(factory); }
    const QString &preview_class() const { return m_preview_class; }
    void set_preview_class(const QString &frame_class) { m_preview_class = frame_class; }

    // The user's operations on the list, through the server and the windows
    // (list_operations.cpp).

    // Whether the user may edit the item (the item editor's can-edit test). The base allows an
    // administrator and remembers how the item stands, since the editor changes it before it
    // asks the list to save it.
    virtual bool can_edit(t_list_able *item);
    // Commits an edited item (the item editor's save operation). The base sends the key, name
    // and description; a save that is refused or fails puts the item back as it stood when
    // its editing began.
    virtual bool save_item(t_list_able *item);
    // Commits a new item (the new-item window's save operation); the base answers false.
    virtual bool save_new_item(t_list_able *item);
    virtual void new_item();
    virtual void edit_item(t_list_able *item);
    virtual void delete_item(t_list_able *item);

    // Asks "Delete item : " and the item's name in the confirm window.
    bool confirm_delete(t_list_able *item);
    // The session of the first administrator logged in on the catalogue's server, or none.
    t_soap_session *admin_session() const;
    // Prepares a new catalogue record for the server; answers false after reporting why not.
    bool new_soap_item(std::unique_ptr<t_soap_named_item> &record, t_soap_session *&session,
                       std::unique_ptr<INuvel> &service);

    // The list's own operations in the form the item editor windows take.
    static bool can_edit_operation(t_list_able *item, t_list_of_nodes *list);
    static bool save_item_operation(t_list_able *item, t_list_of_nodes *list);
    static bool save_new_item_operation(t_list_able *item, t_list_of_nodes *list);

protected:
    void announce(t_list_able *item, t_change_kind kind);

    // Holds an item's edit until the server accepts it: unless accept() was called, the item
    // goes back, when the guard ends, to how it stood when can_edit let its editing begin (and
    // may be saved again from there). So a save that is refused, fails on the wire or is never
    // sent leaves the item as it was.
    class t_edit_guard
    {
    public:
        t_edit_guard(t_list_of_nodes &list, t_list_able *item);
        ~t_edit_guard();
        t_edit_guard(const t_edit_guard &) = delete;
        t_edit_guard &operator=(const t_edit_guard &) = delete;
        void accept() { m_accepted = true; }

    private:
        t_list_of_nodes &m_list;
        QPointer<t_list_able> m_item;
        bool m_accepted = false;
    };

    // An administrator's change on the server through `send`. The session's error is cleared
    // first, so that a refusal is shown in the server's words for this very call ("The server
    // did not accept the change." when it gives none), never in an earlier call's. An error of
    // the call passes on.
    static bool send_admin_change(t_soap_session &session, const std::function<bool()> &send);

private:
    struct t_entry
    {
        t_list_able *item;
        std::unique_ptr<t_list_able> owned; // set when this list owns the item
        bool leaving = false;               // its removal is being announced
    };

    // Appends; an announced append also makes this list the item's owner list.
    void append(t_list_able *item, std::unique_ptr<t_list_able> owned, bool announced);
    // Announces and takes out a place of the item that is not already leaving (and, unless
    // owned_too, that this list does not own): the first, or the last when last_place is set
    // (an item that goes away leaves its lists from their ends, where it mostly was added
    // last); frees the item when it was owned.
    bool remove_entry(t_list_able *item, bool owned_too, bool last_place = false);
    // Takes out the given place and gives back the item when it was owned.
    std::unique_ptr<t_list_able> take_entry(size_t index);
    int find_entry(const t_list_able *item, bool leaving) const;
    void drop_entry_silently(t_list_able *item);
    void remove_where(const std::function<bool(t_list_able *)> &doomed);

    // The key index: built at the first lookup of a list long enough to want one, kept up by
    // appends, dropped by removals and by a held item's new key.
    void forget_key_index() const;
    void index_key(t_list_able *item) const;

    friend class t_list_able;

    bool m_owns_items;
    QPointer<t_node_able> m_owner_node;
    std::vector<t_entry> m_entries;

    t_soap_factory m_soap_class;
    QString m_data_dir;
    t_base_installed_data *m_data_root = nullptr;
    QString m_caption;
    t_log_callback m_on_error;
    QString m_key_column;
    QString m_preview_class;
    QString m_table_file;
    t_buf_dataset_quorbix *m_dataset = nullptr; // not owned

    mutable QHash<QString, t_list_able *> m_key_index; // upper-cased key -> its first item
    mutable bool m_key_index_valid = false;

    // How the item being edited stood when can_edit let its editing begin. The editor is
    // modal, so one item at a time is edited.
    t_item_snapshot m_edit_start;
};
