#pragma once

#include "model/log_callback.h"
#include "model/menu_entry.h"
#include "protocol/soap_enums.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class t_list_of_nodes;
class t_soap_named_item;

// Base of every item the IDE shows in a tree or a list: servers, accounts, folders,
// documents, catalogue items, libraries and the group nodes between them.
//
// Ownership: an item is owned by at most one list (or by the object that made it). It may
// sit in any number of lists that do not own it; when it is freed it leaves all of them, so
// no list keeps a pointer to a freed item.
class t_list_able : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name)
    Q_PROPERTY(QString description READ description WRITE set_description)
    Q_PROPERTY(QString spec READ spec)

public:
    explicit t_list_able(t_log_callback log_handler);
    ~t_list_able() override;

    // The class name that messages show and the server receives: by default the name of the
    // most derived class that declares Q_OBJECT.
    virtual QString class_name() const;
    QString spec() const { return class_name(); }

    const QString &key() const { return m_key; }
    void set_key(const QString &key);
    const QString &name() const { return m_name; }
    void set_name(const QString &name) { m_name = name; }
    // A name typed for a rename or a creation, applied only when a server accepts it.
    const QString &new_name() const { return m_new_name; }
    void set_new_name(const QString &name) { m_new_name = name; }
    const QString &description() const { return m_description; }
    void set_description(const QString &description) { m_description = description; }

    // The list through which the item is edited; set by whoever loads or creates the item.
    t_list_of_nodes *control_list() const;
    void set_control_list(t_list_of_nodes *list);
    // The list the item was last added to; none once that list is gone.
    t_list_of_nodes *owner_list() const;

    // The class name of the frame that edits the item ("Tfr_generic_edit" unless set; empty for
    // an item that no frame edits, which then opens no editor).
    const QString &editor_class() const { return m_editor_class; }
    void set_editor_class(const QString &frame_class) { m_editor_class = frame_class; }
    // What kind of catalogue record the server updates for the item; unknown until a
    // subclass sets it.
    t_soap_update_class update_class() const { return m_update_class; }

    const t_log_callback &log_handler() const { return m_log_handler; }
    void log(const QString &text) const;

    // Opens the item's editor through its control list.
    void show_editor();
    // Opens the item from a tree or list: a folder in an explorer, a document as a project.
    void open();

    virtual void add_properties_menu(t_list_of_nodes *list, t_menu_entry &menu);
    virtual void add_delete_menu(t_list_of_nodes *list, t_menu_entry &menu);
    // Fills a service record from the item; the base fills nothing.
    virtual void copy_to_soap(t_soap_named_item &record);
    // Takes key, name and description from a named service record.
    virtual void assign_from_soap(const t_soap_named_item &record);
    virtual int image_index() const;
    // Whether the Open command applies.
    virtual bool can_open() const;
    // Makes the entry this item's own: its picture and name, "&Properties" and "&Delete".
    virtual void build_popup(t_list_of_nodes *list, t_menu_entry &menu);

    // Takes the item out of every list that holds it without owning it, each announcing the
    // removal. An owning list does this before it frees the item; an object that owns an
    // item itself calls it before freeing one that may sit in lists.
    void leave_lists();

protected:
    void set_update_class(t_soap_update_class update_class) { m_update_class = update_class; }

private:
    friend class t_list_of_nodes;

    QString m_key;
    QString m_name;
    QString m_new_name;
    QString m_description;
    QPointer<t_list_of_nodes> m_control_list;
    QPointer<t_list_of_nodes> m_owner_list;
    QString m_editor_class;
    t_soap_update_class m_update_class = t_uc_unknown;
    t_log_callback m_log_handler;
    std::vector<t_list_of_nodes *> m_held_by; // one entry per place in a list
};
