/*
 * Loads the hardware tables of the catalogue cache into typed lists. Each load_items binds the
 * row's columns to item setters with t_column_binding and gives every built item to a load_rows
 * callback. Lookup lists, numbered in the order the container passes them, turn key columns into
 * items that are already loaded, so a list must load after the lists it looks up. The callbacks
 * also link each item into its parents' child lists: families, devices, boards, link scripts and
 * field values. The field-value lists then fill in placeholders in text from their loaded values.
 */
#include "hardware_lists.h"

#include "model/catalogue/board_picture.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/programmer_lists.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

void t_list_fieldname::load_items()
{
    // The key and the name both come from the NAME column, so a field name's key and name are the
    // same text.
    const auto columns = t_column_binding<t_fieldname>()
                             .text(QStringLiteral("NAME"), &t_fieldname::key, &t_fieldname::set_key)
                             .text(QStringLiteral("NAME"), &t_fieldname::name, &t_fieldname::set_name);
    load_rows(columns, [this](std::unique_ptr<t_fieldname> field) { add_item(std::move(field)); });
}

void t_list_environment_field::load_items()
{
    // Only checks are bound here: a row's ENVIRONMENT_KEY and NAME must name items of lookup lists
    // 0 and 1. The callback discards every built row, so nothing is added to the list.
    const auto columns = t_column_binding<t_row_links>()
                             .check(QStringLiteral("ENVIRONMENT_KEY"), must_name_one_of(lookup_list(0)))
                             .check(QStringLiteral("NAME"), must_name_one_of(lookup_list(1)));
    load_rows(columns, [](std::unique_ptr<t_row_links>) {});
}

t_list_manufacturer::t_list_manufacturer(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_caption(QStringLiteral("manufacturers"));
}

void t_list_manufacturer::load_items()
{
    load_rows(named_columns<t_manufacturer>(QStringLiteral("MANUFACTURER_KEY")),
              [this](std::unique_ptr<t_manufacturer> manufacturer) { add_item(std::move(manufacturer)); });
}

void t_list_family::load_items()
{
    // Lookup 0 is the architectures list; the ENVIRONMENT_KEY binding below captures it to resolve
    // keys.
    const t_list_of_nodes *architectures = lookup_list(0);
    auto columns = named_columns<t_family>(QStringLiteral("FAMILY_KEY"));
    columns
        .reference(QStringLiteral("ENVIRONMENT_KEY"), &t_family::environment,
                   [architectures](t_family &family, const QString &key) {
                       if (!key.isEmpty()) // a family may belong to no architecture
                           family.set_environment(static_cast<t_environment *>(architectures->find_by_key(key)));
                   })
        .reference(QStringLiteral("MANUFACTURER_KEY"), &t_family::manufacturer,
                   found_in<t_manufacturer>(lookup_list(1), &t_family::set_manufacturer))
        .text(QStringLiteral("COMPILER_PLATFORM"), &t_family::compiler_platform, &t_family::set_compiler_platform);
    // add_item returns the stored pointer. The manufacturer's and the architecture's family lists
    // share that pointer and do not own it. The manufacturer is dereferenced without a check, so
    // this relies on found_in having set it.
    load_rows(columns, [this](std::unique_ptr<t_family> family) {
        t_family *added = add_item(std::move(family));
        added->manufacturer()->families()->add_item(added);
        if (t_environment *architecture = added->environment())
            architecture->families()->add_item(added);
    });
}

void t_list_device::load_items()
{
    auto columns = named_columns<t_device>(QStringLiteral("DEVICE_KEY"));
    columns.reference(QStringLiteral("FAMILY_KEY"), &t_device::family,
                      found_in<t_family>(lookup_list(0), &t_device::set_family));
    // Each device is stored here first, then registered with the family that found_in resolved
    // from FAMILY_KEY.
    load_rows(columns, [this](std::unique_ptr<t_device> device) {
        t_device *added = add_item(std::move(device));
        added->family()->devices()->add_item(added);
    });
}

t_list_board::t_list_board(bool owns_items, t_node_able *owner_node)
    : t_admin_edited_list(owns_items, owner_node)
{
    set_preview_class(QStringLiteral("Tfr_board_item"));
    // Admin updates build their records with this factory, so records for this list are
    // t_soap_board.
    set_soap_class([] { return std::make_unique<t_soap_board>(); });
    set_key_column(QStringLiteral("BOARD_SUMMARY_KEY"));
    set_table_file(QStringLiteral("board_summary.xml"));
}

void t_list_board::load_items()
{
    QString image_file; // the current row's
    // IMAGE_FILE sets no field on the board; its text goes into the local image_file, which the
    // row callback below reads to load the picture.
    const auto columns =
        t_column_binding<t_board>()
            .reference(QStringLiteral("BOOTLOADER_KEY"), &t_board::bootloader,
                       found_in<t_bootloader>(lookup_list(0), &t_board::set_bootloader))
            .reference(QStringLiteral("PROGRAMMERS_KEY"), &t_board::programmer,
                       found_in<t_programmer>(lookup_list(2), &t_board::set_programmer))
            .reference(QStringLiteral("DEVICE_KEY"), &t_board::device, found_in<t_device>(lookup_list(1), &t_board::set_device))
            .text(key_column(), &t_board::key, &t_board::set_key)
            .text(QStringLiteral("name"), &t_board::name, &t_board::set_name)
            .text(QStringLiteral("DESCRIPTION"), &t_board::description, &t_board::set_description)
            .column(QStringLiteral("IMAGE_FILE"), [&image_file](t_board &, const QString &text) { image_file = text; }, {});
    load_rows(columns, [this, &image_file](std::unique_ptr<t_board> board) {
        // Linking uses board.get() while the unique_ptr still owns the board; append_item then
        // hands ownership to this list, and the linked lists keep the same pointer.
        if (t_environment *architecture = board->architecture())
            architecture->boards()->add_item(board.get());
        board->device()->boards()->add_item(board.get());
        // A picture that is missing or damaged leaves the board without one.
        QImage picture;
        QString error;
        if (!load_board_picture(m_cache_dir, image_file, picture, error))
            report_error(QStringLiteral("No picture for board %1 : %2").arg(board->key(), error));
        board->set_picture(picture);
        append_item(std::move(board));
    });
}

bool t_list_board::send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                               t_soap_record_action action)
{
    // The downcast assumes the record is a t_soap_board, which is what the constructor's
    // soap-class factory makes.
    return service.exec_update_board(session, static_cast<t_soap_board &>(record), action);
}

std::unique_ptr<t_list_able> t_list_board::make_item() const
{
    // A new board reports its errors through this list's error handler.
    return std::make_unique<t_board>(on_error());
}

QString t_list_board::missing_link(const t_list_able &item) const
{
    // A board that has no device is reported as lacking its "device" link.
    return missing_unless(item, &t_board::device, QStringLiteral("device"));
}

void t_list_board_link_script::load_items()
{
    t_board *board = nullptr; // the current row's
    // BOARD_SUMMARY_KEY only resolves the owning board into the local pointer; the script keeps
    // just its LINKER_SCRIPT text as its name.
    const auto columns =
        t_column_binding<t_board_link_script>()
            .column(QStringLiteral("BOARD_SUMMARY_KEY"),
                    found_in<t_board>(lookup_list(0), [&board](t_board_link_script &, t_board *found) { board = found; }),
                    {})
            .text(QStringLiteral("LINKER_SCRIPT"), &t_board_link_script::name, &t_board_link_script::set_name);
    // The script is registered with its board before this list takes ownership; the board's list
    // keeps the raw pointer.
    load_rows(columns, [this, &board](std::unique_ptr<t_board_link_script> script) {
        board->link_scripts()->add_item(script.get());
        add_item(std::move(script));
    });
}

template <class Owner, class Value>
void t_list_field_values::load_values(const QString &owner_column)
{
    Owner *owner = nullptr; // the current row's
    // FIELDNAME is bound twice: first checked against the field names of lookup list 1, then
    // copied into the value's key. FIELD_VALUE becomes the value's name.
    const auto columns =
        t_column_binding<Value>()
            .column(owner_column, found_in<Owner>(lookup_list(0), [&owner](Value &, Owner *found) { owner = found; }), {})
            .check(QStringLiteral("FIELDNAME"), must_name_one_of(lookup_list(1)))
            .text(QStringLiteral("FIELDNAME"), &Value::key, &Value::set_key)
            .text(QStringLiteral("FIELD_VALUE"), &Value::name, &Value::set_name);
    // The owner's field_values list takes ownership and returns the stored pointer, which this
    // list only refers to; that is why the container makes these lists without owning their items.
    load_rows(columns, [this, &owner](std::unique_ptr<Value> value) {
        Value *added = owner->field_values()->add_item(std::move(value));
        add_item(added);
    });
}

QString t_list_field_values::substitute(const QString &prefix, const QString &text) const
{
    QString result = text;
    // Example: prefix "$(_BOARD_" with items CPU=stm32 then CLOCK=8 turns "$(_BOARD_cpu) at
    // $(_BOARD_CLOCK)" into "stm32 at 8". Each replace works on the result of the one before, and
    // letter case is ignored.
    for (int i = 0; i < count(); ++i)
        result.replace(prefix + item(i)->key() + QLatin1Char(')'), item(i)->name(), Qt::CaseInsensitive);
    return result;
}

void t_list_board_field_data::load_items()
{
    load_values<t_board, t_board_field_data>(QStringLiteral("BOARD_SUMMARY_KEY"));
}

QString t_list_board_field_data::substitute_fields(const QString &text) const
{
    return substitute(QStringLiteral("$(_BOARD_"), text);
}

void t_list_device_field_data::load_items()
{
    load_values<t_device, t_device_field_data>(QStringLiteral("DEVICE_KEY"));
}

QString t_list_device_field_data::substitute_fields(const QString &text) const
{
    // Example: "$(_DEVICE_X) $(_device_Y)", where only X is known with the value v, becomes "v
    // (_DEVICE_Y)". The second replace writes its replacement in upper case, whatever the case of
    // the match.
    return substitute(QStringLiteral("$(_DEVICE_"), text)
        .replace(QStringLiteral("$(_DEVICE_"), QStringLiteral("(_DEVICE_"), Qt::CaseInsensitive);
}
