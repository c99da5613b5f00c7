/*
 * Implements the behaviour shared by every listed item. A key change invalidates the key index of
 * each list that holds the item, the editor opens through the control list, and the popup gets
 * Properties and Delete entries. The menu actions use QPointer to check that the item and the list
 * still exist. m_held_by records one entry per place in a list; t_list_of_nodes keeps it current,
 * and the destructor and leave_lists walk it to detach the item.
 */
#include "list_able.h"

#include "model/list_of_nodes.h"
#include "model/open_item.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <algorithm>

t_list_able::t_list_able(t_log_callback log_handler)
    : m_editor_class(QStringLiteral("Tfr_generic_edit"))
    , m_log_handler(std::move(log_handler))
{}

t_list_able::~t_list_able()
{
    // Normally an item has left its lists before it is freed (leave_lists); whatever still
    // holds it must not keep a dangling pointer. Nothing is announced from here: the item is
    // already half destroyed.
    while (!m_held_by.empty())
        m_held_by.back()->drop_entry_silently(this);
}

QString t_list_able::class_name() const
{
    return QString::fromLatin1(metaObject()->className());
}

void t_list_able::set_key(const QString &key)
{
    // An unchanged key keeps every list's key index valid; a real change makes each holding list
    // rebuild its index on its next indexed lookup.
    if (key == m_key)
        return;
    m_key = key;
    for (t_list_of_nodes *list : m_held_by)
        list->forget_key_index();
}

t_list_of_nodes *t_list_able::control_list() const
{
    return m_control_list.data();
}

void t_list_able::set_control_list(t_list_of_nodes *list)
{
    m_control_list = list;
}

t_list_of_nodes *t_list_able::owner_list() const
{
    return m_owner_list.data();
}

void t_list_able::log(const QString &text) const
{
    if (m_log_handler)
        m_log_handler(text);
}

void t_list_able::show_editor()
{
    if (m_editor_class.isEmpty()) {
        log(QStringLiteral("No editor for ") + class_name() + QStringLiteral(" : ") + m_name);
        return; // an item made without an edit frame is shown, never edited
    }
    t_list_of_nodes *list = control_list();
    if (!list) {
        ui_services().show_error(QStringLiteral("Internal Error : Control list not set for this item : ") + class_name());
        return;
    }
    ui_services().open_item_editor(list, this, m_editor_class, &t_list_of_nodes::save_item_operation,
                                   &t_list_of_nodes::can_edit_operation, default_editor_rect);
}

void t_list_able::open()
{
    explore_or_open_node(this);
}

void t_list_able::add_properties_menu(t_list_of_nodes *, t_menu_entry &menu)
{
    menu.visible = true;
    t_menu_entry properties;
    properties.caption = QStringLiteral("&Properties");
    properties.picture = 486;
    // The action can run after the item has been freed; the guarded pointer makes it do nothing
    // then.
    properties.action = [self = QPointer<t_list_able>(this)] {
        if (self)
            self->show_editor();
    };
    menu.children.push_back(std::move(properties));
}

void t_list_able::add_delete_menu(t_list_of_nodes *list, t_menu_entry &menu)
{
    t_menu_entry remove;
    remove.caption = QStringLiteral("&Delete");
    remove.picture = 293;
    // The deletion goes to the list the menu was built for, not to the item's owner list; if
    // either the item or that list is gone, nothing happens.
    remove.action = [self = QPointer<t_list_able>(this), owner = QPointer<t_list_of_nodes>(list)] {
        if (self && owner)
            owner->delete_item(self);
    };
    menu.children.push_back(std::move(remove));
}

void t_list_able::copy_to_soap(t_soap_named_item &) {}

// set_key is used instead of writing m_key directly, so that every list holding the item drops its
// stale key index.
void t_list_able::assign_from_soap(const t_soap_named_item &record)
{
    set_key(record.key);
    m_name = record.name;
    m_description = record.description;
}

int t_list_able::image_index() const
{
    return 422;
}

bool t_list_able::can_open() const
{
    return false;
}

void t_list_able::build_popup(t_list_of_nodes *list, t_menu_entry &menu)
{
    menu.picture = image_index();
    menu.caption = m_name;
    add_properties_menu(list, menu);
    add_delete_menu(list, menu);
}

void t_list_able::leave_lists()
{
    // One entry per place; owned places are skipped: their list is the one freeing the item.
    const std::vector<t_list_of_nodes *> places = m_held_by;
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        if (std::find(m_held_by.begin(), m_held_by.end(), *it) != m_held_by.end())
            (*it)->remove_entry(this, false, true);
    }
}
