#pragma once

#include "model/catalogue/catalogue_list.h"
#include "tables/quorbix_error.h"
#include "protocol/soap_enums.h"

#include <memory>

class INuvel;
class t_soap_named_item;
class t_soap_session;

// A catalogue list whose items an administrator creates and saves whole on the server, links
// included, through an update operation of the list's own (compilers, architectures, boards).
// The server answers with the record as it now holds it, which the item then takes.
class t_admin_edited_list : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;

    // Sends the item with ra_update; once the server accepts it, the item takes the server's
    // record and is announced as changed. An item that lacks a link the server needs is
    // refused here, before anything is sent.
    bool save_item(t_list_able *item) override;
    // Creates an item on the server with ra_create and, once the server made it, adds it to
    // the list (announced as changed, then as added) and opens its editor.
    void new_item() override;
    // The item's editor, saving through this list.
    void edit_item(t_list_able *item) override;

protected:
    // The list's update operation, with the record that this list's soap_class made.
    virtual bool send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                             t_soap_record_action action) = 0;
    // A new, empty item of the list's class.
    virtual std::unique_ptr<t_list_able> make_item() const = 0;
    // What the item lacks that the server needs ("base compiler", ...), or empty.
    virtual QString missing_link(const t_list_able &item) const = 0;

    // missing_link for a list of Item whose `link` the server needs: `what`, unless the item is
    // an Item with that link set.
    template <class Item, class Link>
    static QString missing_unless(const t_list_able &item, Link *(Item::*link)() const, const QString &what)
    {
        const auto *typed = qobject_cast<const Item *>(&item);
        return typed && (typed->*link)() ? QString() : what;
    }
};

// The key, name and description that every record of an administrator's save carries.
void copy_named_fields(const t_list_able &item, t_soap_named_item &record);

// The item of `lookup` with the key, for an item that takes a server's record: a key that
// names nothing is reported to the lookup list's on_error (find_by_key) and the link stays
// `current`, as it does without a lookup list.
template <class T>
T *linked_or_kept(const t_list_of_nodes *lookup, const QString &key, T *current)
{
    if (!lookup)
        return current;
    try {
        return static_cast<T *>(lookup->find_by_key(key));
    } catch (const t_error &) {
        return current;
    }
}
