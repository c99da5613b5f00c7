#pragma once

#include "model/catalogue/architectures.h"
#include "model/catalogue/catalogue_list.h"

#include <QPointer>
#include <QString>

#include <memory>

// Programmers (the tools that write a built program into a board), their command templates per
// architecture and memory type, and bootloaders.

// One command template of a programmer: for one architecture and one memory (program memory,
// EEPROM or the ELF image, numbered as the service numbers them). Its name is the memory's
// name; its key is empty.
class t_programmer_flags : public t_list_able
{
    Q_OBJECT
    Q_PROPERTY(t_environment *environment READ environment)
    Q_PROPERTY(QString flags READ flags WRITE set_flags)

public:
    using t_list_able::t_list_able;

    // The memories a template writes, by number: "PROGRAM", "EEPROM", "ELF".
    static const QStringList &memory_names();

    t_environment *environment() const { return m_environment.data(); }
    void set_environment(t_environment *environment) { m_environment = environment; }
    // The command template with its placeholders.
    const QString &flags() const { return m_flags; }
    void set_flags(const QString &flags) { m_flags = flags; }
    int memory_type() const { return m_memory_type; }
    // Sets the memory and names the row after it.
    void set_memory_type(int memory_type);

private:
    QPointer<t_environment> m_environment;
    QString m_flags;
    int m_memory_type = 0;
};

// A programmer's command templates, in the order of their rows. It loads nothing itself: the
// architectures' template table fills it.
class t_list_programmer_flags : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;

    // The template for the memory: the first row on the given architecture, else the first row
    // of the memory on any architecture; none when the programmer has no row for the memory.
    // (Without the architecture, one architecture's command would serve the boards of all.)
    t_programmer_flags *find_by_memory_type(int memory_type, const t_environment *architecture) const;
};

// A programmer tool: its executable and its folder under the tools folder's "programmers", and
// its command templates, shown under the group node "flags".
class t_programmer : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString exe_name READ exe_name WRITE set_exe_name)
    Q_PROPERTY(QString exe_path READ exe_path WRITE set_exe_path)

public:
    t_programmer(); // made without a log
    ~t_programmer() override;

    int image_index() const override;

    const QString &exe_name() const { return m_exe_name; }
    void set_exe_name(const QString &value) { m_exe_name = value; }
    // Relative to the "programmers" folder of the tools folder.
    const QString &exe_path() const { return m_exe_path; }
    void set_exe_path(const QString &value) { m_exe_path = value; }
    t_list_programmer_flags *settings() const { return m_settings.get(); }

private:
    std::unique_ptr<t_list_programmer_flags> m_settings;
    std::unique_ptr<t_container> m_settings_node;
    std::unique_ptr<t_list_of_nodes> m_children; // refers to the settings node
    QString m_exe_name;
    QString m_exe_path;
};

// A bootloader a board carries: a key and a name.
class t_bootloader : public t_list_able
{
    Q_OBJECT

public:
    t_bootloader(); // made without a log

    int image_index() const override;
};
