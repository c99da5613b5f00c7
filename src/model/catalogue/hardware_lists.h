#pragma once

#include "model/catalogue/admin_edited_list.h"

// The lists of field names, manufacturers, families, devices and boards. Each loads its table
// of the catalogue cache; the comment names the lookup lists the container gives it.

// "fieldname.xml".
class t_list_fieldname : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "environment_field.xml"; lookups: architectures, field names. It keeps nothing: a row that
// names an architecture or a field name the catalogue lacks fails the load.
class t_list_environment_field : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "manufacturer.xml".
class t_list_manufacturer : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_manufacturer(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "family.xml"; lookups: architectures (for a row that names one), manufacturers.
class t_list_family : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "device.xml"; lookups: families.
class t_list_device : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "board_summary.xml"; lookups: bootloaders, devices, programmers, and the cache folder, in
// whose "images" folder the boards' pictures lie. Administrators save boards, with their field
// values, through exec_update_board.
class t_list_board : public t_admin_edited_list
{
    Q_OBJECT

public:
    t_list_board(bool owns_items, t_node_able *owner_node);
    void load_items() override;

    const QString &cache_dir() const { return m_cache_dir; }
    void set_cache_dir(const QString &folder) { m_cache_dir = folder; }
    // Where a board's device is found by key; none outside the catalogue.
    t_list_of_nodes *device_lookup() const { return lookup_or_none(1); }

protected:
    bool send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                     t_soap_record_action action) override;
    std::unique_ptr<t_list_able> make_item() const override;
    QString missing_link(const t_list_able &item) const override;

private:
    QString m_cache_dir;
};

// "board_link_script.xml"; lookups: boards. It owns the scripts.
class t_list_board_link_script : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// What the field-value lists of boards and devices share: the load of one owner's values and
// the filling in of placeholders.
class t_list_field_values : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;

protected:
    // Rows name the owner (in lookup list 0, by `owner_column`) and the field (a field name of
    // lookup list 1); the owner owns the value, this list refers to it.
    template <class Owner, class Value>
    void load_values(const QString &owner_column);
    // Fills in every `prefix` + field + ")" of the text with the field's value.
    QString substitute(const QString &prefix, const QString &text) const;
};

// A board's field values ("board_field_data.xml"; lookups: boards, field names). Each board
// owns its values; the catalogue-wide list refers to them all.
class t_list_board_field_data : public t_list_field_values
{
    Q_OBJECT

public:
    using t_list_field_values::t_list_field_values;
    void load_items() override;

    // Fills in every "$(_BOARD_<field>)" of the text, without regard to letter case, with the
    // field's value, field by field in list order (a value may hold a later field's
    // placeholder). Placeholders of fields the list lacks stay.
    QString substitute_fields(const QString &text) const;
};

// A device's field values ("device_field_data.xml"; lookups: devices, field names).
class t_list_device_field_data : public t_list_field_values
{
    Q_OBJECT

public:
    using t_list_field_values::t_list_field_values;
    void load_items() override;

    // As the board's, with "$(_DEVICE_"; then every device placeholder left over loses its
    // dollar sign ("$(_DEVICE_" in any letter case becomes "(_DEVICE_"), so that it no longer
    // reads as one. Run it after the board's substitution.
    QString substitute_fields(const QString &text) const;
};
