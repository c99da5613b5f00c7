/*
 * Builds the hardware items of the catalogue and a board's round trip through administrator
 * records. Manufacturer, family and device each own their sublists and one child list that holds a
 * single group node over their main sublist. The board does the same for its linker scripts. Each
 * child list is made with group_children in the constructor and freed in the destructor after the
 * sublists. The name helpers fall back to a placeholder wherever the board, device, family,
 * architecture chain breaks. assign_from_soap moves a board between device and architecture lists
 * when its device changes, and rebuilds its field values.
 */
#include "hardware.h"

#include "model/catalogue/admin_edited_list.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "protocol/soap_records.h"

namespace {

const QString boards_description = QStringLiteral("Circuit boards containing devices that can be programmed.");

// A null item gives the placeholder. Families and devices pass "*unknown*", boards "*Unknown*".
QString name_or(const t_list_able *item, const QString &placeholder)
{
    return item ? item->name() : placeholder;
}

} // namespace

t_manufacturer::t_manufacturer(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_families(std::make_unique<t_list_family>(false, this))
{
    set_update_class(t_uc_manufacturer);
    m_children = group_children(*this, t_container::showing(this->log_handler(), QStringLiteral("family"),
                                                            QStringLiteral("A grouping of devices defined by the manufacturer."),
                                                            m_families.get()));
}

t_manufacturer::~t_manufacturer()
{
    m_families.reset();
    m_children.reset();
}

int t_manufacturer::image_index() const
{
    return 819;
}

t_family::t_family(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_devices(std::make_unique<t_list_device>(false, this))
{
    set_update_class(t_uc_family);
    m_children = group_children(*this, t_container::showing(this->log_handler(), QStringLiteral("devices"),
                                                            QStringLiteral("Programmable hardware, such as microcontrollers and CPU."),
                                                            m_devices.get()));
}

t_family::~t_family()
{
    m_devices.reset();
    m_children.reset();
}

int t_family::image_index() const
{
    return 875;
}

QString t_family::env_name() const
{
    return name_or(environment(), QStringLiteral("*unknown*"));
}

QString t_family::mfr_name() const
{
    return name_or(manufacturer(), QStringLiteral("*unknown*"));
}

t_device::t_device(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_boards(std::make_unique<t_list_board>(false, this))
    , m_field_values(std::make_unique<t_list_device_field_data>(true, this))
{
    set_update_class(t_uc_device);
    m_children = group_children(
        *this, t_container::showing(this->log_handler(), QStringLiteral("boards"), boards_description, m_boards.get()));
}

t_device::~t_device()
{
    m_boards.reset();
    m_field_values.reset();
    m_children.reset();
}

int t_device::image_index() const
{
    return 143;
}

QString t_device::family_name() const
{
    return name_or(family(), QStringLiteral("*unknown*"));
}

t_board::t_board(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_field_values(std::make_unique<t_list_board_field_data>(true, this))
    , m_link_scripts(std::make_unique<t_list_board_link_script>(false, this))
{
    set_editor_class(QStringLiteral("Tfr_board_edit"));
    m_children = group_children(*this, t_container::showing(this->log_handler(), QStringLiteral("linker_scripts"),
                                                            QStringLiteral("Linker scripts."), m_link_scripts.get()));
}

t_board::~t_board()
{
    m_link_scripts.reset();
    m_field_values.reset();
    m_children.reset();
}

int t_board::image_index() const
{
    return 105;
}

QString t_board::device_name() const
{
    return name_or(device(), QStringLiteral("*Unknown*"));
}

QString t_board::family_name() const
{
    // Each link is checked, so a board without a device gives "*Unknown*" before any family is
    // asked for.
    return name_or(device() ? device()->family() : nullptr, QStringLiteral("*Unknown*"));
}

t_environment *t_board::architecture() const
{
    // Null at the first missing link: a board with a device whose family is null has no
    // architecture.
    const t_family *family = device() ? device()->family() : nullptr;
    return family ? family->environment() : nullptr;
}

void t_board::copy_to_soap(t_soap_named_item &record)
{
    copy_named_fields(*this, record);
    // A record that is not a board record gets only the named fields.
    auto *board = dynamic_cast<t_soap_board *>(&record);
    if (!board)
        return;
    // A board without a device sends an empty key.
    board->device_key = m_device ? m_device->key() : QString();
    t_soap_array_board_field &fields = *board->array_board_field;
    // The length is set first, so every index written below exists. Each field value fills one
    // entry, with its key and name.
    fields.set_length(m_field_values->count());
    for (int i = 0; i < m_field_values->count(); ++i) {
        fields.get_item(i).key = m_field_values->item(i)->key();
        fields.get_item(i).name = m_field_values->item(i)->name();
    }
}

void t_board::assign_from_soap(const t_soap_named_item &record)
{
    t_node_able::assign_from_soap(record);
    const auto *board = dynamic_cast<const t_soap_board *>(&record);
    if (!board)
        return;
    const auto *list = qobject_cast<const t_list_board *>(control_list());
    // The current device is passed in and compared below, so the lists change only when the device
    // really changes.
    t_device *device = linked_or_kept(list ? list->device_lookup() : nullptr, board->device_key, this->device());
    // architecture() follows m_device. The old architecture must therefore be read before the
    // assignment below and the new one after it; swapping that order would touch the wrong
    // architecture's list.
    if (device != this->device()) {
        // Listed where a loaded board is: under its architecture and its device.
        if (t_environment *old_architecture = architecture())
            old_architecture->boards()->remove_item(this);
        if (m_device)
            m_device->boards()->remove_item(this);
        m_device = device;
        if (t_environment *new_architecture = architecture())
            new_architecture->boards()->add_item(this);
        if (device)
            device->boards()->add_item(this);
    }

    // Emptied before reading, so a record without a field array leaves the board with no field
    // values.
    m_field_values->remove_all();
    // The catalogue-wide list is reached through the data root of the board's list. With no list,
    // or a root of another type, the values are held by the board alone.
    const auto *catalogue = dynamic_cast<const t_installed_data *>(list ? list->data_root() : nullptr);
    t_list_of_nodes *all_values = catalogue ? catalogue->board_field_data() : nullptr;
    const t_soap_array_board_field *fields = board->array_board_field.get();
    for (int i = 0; fields && i < fields->length(); ++i) {
        const t_soap_board_field &field = fields->get_item(i);
        // Deleted entries are dropped, and the rest keep their order in the record.
        if (field.is_deleted)
            continue;
        auto value = std::make_unique<t_board_field_data>(log_handler());
        value->set_control_list(m_field_values.get());
        value->set_key(field.key);
        value->set_name(field.name);
        // The pointer the board's list returns is the one also added to the catalogue list, so
        // both lists hold the same value.
        t_board_field_data *added = m_field_values->add_item(std::move(value));
        if (all_values)
            all_values->add_item(added);
    }
}

t_board_link_script::t_board_link_script(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
{
    // The child list is built non-owning and is never filled here, so a linker script shows no
    // children.
    set_subs(m_children.get());
}

t_board_link_script::~t_board_link_script() = default;

int t_board_link_script::image_index() const
{
    return -1;
}
