#pragma once

#include "model/catalogue/architectures.h"
#include "model/catalogue/programmers.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>

class t_list_board;
class t_list_board_field_data;
class t_list_board_link_script;
class t_list_device;
class t_list_device_field_data;
class t_list_family;

// The hardware side of the catalogue: manufacturers, device families, devices and boards, with
// the named field values of boards and devices. The chain board -> device -> family ->
// architecture may break anywhere: each link is nullable.

// A manufacturer of devices; child: "family", its device families.
class t_manufacturer : public t_node_able
{
    Q_OBJECT

public:
    explicit t_manufacturer(t_log_callback log_handler);
    ~t_manufacturer() override;

    int image_index() const override;

    t_list_family *families() const { return m_families.get(); }

private:
    std::unique_ptr<t_list_family> m_families;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group node
};

// A family of devices; it belongs to an architecture, or to none. Child: "devices".
class t_family : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString compiler_platform READ compiler_platform WRITE set_compiler_platform)
    Q_PROPERTY(QString env_name READ env_name)
    Q_PROPERTY(QString mfr_name READ mfr_name)

public:
    explicit t_family(t_log_callback log_handler);
    ~t_family() override;

    int image_index() const override;

    const QString &compiler_platform() const { return m_compiler_platform; }
    void set_compiler_platform(const QString &value) { m_compiler_platform = value; }
    // The family's architecture, or none.
    t_environment *environment() const { return m_environment.data(); }
    void set_environment(t_environment *environment) { m_environment = environment; }
    QString env_name() const; // the architecture's name or "*unknown*"
    t_manufacturer *manufacturer() const { return m_manufacturer.data(); }
    void set_manufacturer(t_manufacturer *manufacturer) { m_manufacturer = manufacturer; }
    QString mfr_name() const; // the manufacturer's name or "*unknown*"
    t_list_device *devices() const { return m_devices.get(); }

private:
    std::unique_ptr<t_list_device> m_devices;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group node
    QString m_compiler_platform;
    QPointer<t_environment> m_environment;
    QPointer<t_manufacturer> m_manufacturer;
};

// A programmable device with its field values. Child: "boards", the boards built around it.
class t_device : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString family_name READ family_name)

public:
    explicit t_device(t_log_callback log_handler);
    ~t_device() override;

    int image_index() const override;

    t_family *family() const { return m_family.data(); }
    void set_family(t_family *family) { m_family = family; }
    QString family_name() const; // the family's name or "*unknown*"
    t_list_board *boards() const { return m_boards.get(); }
    t_list_device_field_data *field_values() const { return m_field_values.get(); }

private:
    std::unique_ptr<t_list_board> m_boards;
    std::unique_ptr<t_list_device_field_data> m_field_values; // owns them
    std::unique_ptr<t_list_of_nodes> m_children;              // owns the group node
    QPointer<t_family> m_family;
};

// A circuit board: its device, programmer and bootloader, its field values, linker scripts
// (child: "linker_scripts") and picture.
class t_board : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString device_name READ device_name)
    Q_PROPERTY(QString family_name READ family_name)

public:
    explicit t_board(t_log_callback log_handler);
    ~t_board() override;

    int image_index() const override;
    // The record of an administrator's save (t_soap_board): key, name, description, the
    // device's key and every field value (key the field's name, name its value). Bootloader,
    // programmer, picture and linker scripts stay home.
    void copy_to_soap(t_soap_named_item &record) override;
    // Takes the same fields back. A device key that the catalogue lacks is reported and leaves
    // the device as it was; a new device (and its architecture) lists the board instead of the
    // old one. The field values are replaced: the old ones leave every list that held them
    // (announced) and are freed; each entry not marked deleted becomes a new value, in order,
    // held by the board and by the catalogue's list of board field values.
    void assign_from_soap(const t_soap_named_item &record) override;

    t_bootloader *bootloader() const { return m_bootloader.data(); }
    void set_bootloader(t_bootloader *bootloader) { m_bootloader = bootloader; }
    t_device *device() const { return m_device.data(); }
    void set_device(t_device *device) { m_device = device; }
    QString device_name() const; // the device's name or "*Unknown*"
    QString family_name() const; // the device's family's name or "*Unknown*"
    t_programmer *programmer() const { return m_programmer.data(); }
    void set_programmer(t_programmer *programmer) { m_programmer = programmer; }
    // The architecture of the board's device's family; none where the chain breaks.
    t_environment *architecture() const;

    t_list_board_field_data *field_values() const { return m_field_values.get(); }
    t_list_board_link_script *link_scripts() const { return m_link_scripts.get(); }
    // Empty until a picture is loaded.
    const QImage &picture() const { return m_picture; }
    void set_picture(const QImage &picture) { m_picture = picture; }

private:
    std::unique_ptr<t_list_board_field_data> m_field_values; // owns them
    std::unique_ptr<t_list_board_link_script> m_link_scripts;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group node
    QPointer<t_bootloader> m_bootloader;
    QPointer<t_device> m_device;
    QPointer<t_programmer> m_programmer;
    QImage m_picture;
};

// A linker script of a board: the name is the script's text, the key is empty.
class t_board_link_script : public t_node_able
{
    Q_OBJECT

public:
    explicit t_board_link_script(t_log_callback log_handler);
    ~t_board_link_script() override;

    int image_index() const override;

private:
    std::unique_ptr<t_list_of_nodes> m_children; // stays empty
};

// A field name of the catalogue; key and name are both the name.
class t_fieldname : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;
};

// One field value of a board: the key is the field's name, the name the value.
class t_board_field_data : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;
};

// One field value of a device: the key is the field's name, the name the value.
class t_device_field_data : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;
};
