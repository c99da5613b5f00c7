#pragma once

#include "model/node_able.h"

#include <QPointer>
#include <QString>

#include <memory>

class t_compiler;
class t_list_board;
class t_list_compiler;
class t_list_compiler_output_file;
class t_list_compiler_post_link;
class t_list_environment;
class t_list_environment_compiler_file_flag_define;
class t_list_family;
class t_list_flag_category;
class t_list_based_compiler_flag;
class t_list_programmer;

// Architectures and compilers of the catalogue. Links between items are weak: a link whose
// item is gone reads as none.

// A base compiler: the compilers derived from it and its own copy of every option category,
// which holds this base compiler's options. Children: "compilers", "category_of_options".
class t_based_compiler : public t_node_able
{
    Q_OBJECT

public:
    explicit t_based_compiler(t_log_callback log_handler);
    ~t_based_compiler() override;

    int image_index() const override;

    t_list_compiler *compilers() const { return m_compilers.get(); }
    t_list_flag_category *categories() const { return m_categories.get(); }

private:
    std::unique_ptr<t_list_compiler> m_compilers;
    std::unique_ptr<t_list_flag_category> m_categories;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group nodes
};

// A category of compiler options. The catalogue-wide category keeps no options; each base
// compiler's copy keeps that compiler's. Child: "options".
class t_flag_category : public t_node_able
{
    Q_OBJECT

public:
    explicit t_flag_category(t_log_callback log_handler);
    ~t_flag_category() override;

    int image_index() const override;

    t_list_based_compiler_flag *options() const { return m_options.get(); }

private:
    std::unique_ptr<t_list_based_compiler_flag> m_options;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group node
};

// One option of a base compiler; its name is the option text.
class t_based_compiler_flag : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;

    int image_index() const override;

    t_based_compiler *base_compiler() const { return m_base_compiler.data(); }
    void set_base_compiler(t_based_compiler *base_compiler) { m_base_compiler = base_compiler; }

private:
    QPointer<t_based_compiler> m_base_compiler;
};

// One configured compiler of the build server, derived from a base compiler, with its output
// files and post-link tasks per architecture. Its children are the group nodes
// "architectures", "post_link_tasks" and "output_files".
class t_compiler : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString archive_exe READ archive_exe WRITE set_archive_exe)
    Q_PROPERTY(QString base_name READ base_name)
    Q_PROPERTY(QString elf_ext READ elf_ext WRITE set_elf_ext)
    Q_PROPERTY(bool ignore_root READ ignore_root WRITE set_ignore_root)
    Q_PROPERTY(QString linker_exe READ linker_exe WRITE set_linker_exe)
    Q_PROPERTY(QString object_suffix READ object_suffix WRITE set_object_suffix)
    Q_PROPERTY(QString pre_proc_name READ pre_proc_name WRITE set_pre_proc_name)
    Q_PROPERTY(QString root READ root WRITE set_root)

public:
    explicit t_compiler(t_log_callback log_handler);
    ~t_compiler() override;

    int image_index() const override;
    // The record of an administrator's save (t_soap_compiler): key, name, description, the base
    // compiler's key and the five build settings; pre_proc_name and ignore_root stay home.
    void copy_to_soap(t_soap_named_item &record) override;
    // Takes the same fields back; a base-compiler key that the catalogue lacks is reported and
    // leaves the link as it was. A new base compiler lists the compiler instead of the old one.
    void assign_from_soap(const t_soap_named_item &record) override;

    t_based_compiler *base_compiler() const { return m_base_compiler.data(); }
    void set_base_compiler(t_based_compiler *base_compiler);
    // The base compiler's name, or "*Unknown*".
    QString base_name() const;

    t_list_compiler_output_file *output_files() const { return m_output_files.get(); }
    t_list_compiler_post_link *post_link_tasks() const { return m_post_link_tasks.get(); }
    t_list_environment *environments() const { return m_environments.get(); }

    const QString &archive_exe() const { return m_archive_exe; }
    void set_archive_exe(const QString &value) { m_archive_exe = value; }
    const QString &elf_ext() const { return m_elf_ext; }
    void set_elf_ext(const QString &value) { m_elf_ext = value; }
    bool ignore_root() const { return m_ignore_root; }
    void set_ignore_root(bool value) { m_ignore_root = value; }
    const QString &linker_exe() const { return m_linker_exe; }
    void set_linker_exe(const QString &value) { m_linker_exe = value; }
    const QString &object_suffix() const { return m_object_suffix; }
    void set_object_suffix(const QString &value) { m_object_suffix = value; }
    const QString &pre_proc_name() const { return m_pre_proc_name; }
    void set_pre_proc_name(const QString &value) { m_pre_proc_name = value; }
    const QString &root() const { return m_root; }
    void set_root(const QString &value) { m_root = value; }

private:
    std::unique_ptr<t_list_compiler_output_file> m_output_files;
    std::unique_ptr<t_list_compiler_post_link> m_post_link_tasks;
    std::unique_ptr<t_list_environment> m_environments;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group nodes
    QPointer<t_based_compiler> m_base_compiler;
    QString m_archive_exe;
    QString m_elf_ext;
    bool m_ignore_root = false;
    QString m_linker_exe;
    QString m_object_suffix;
    QString m_pre_proc_name;
    QString m_root;
};

// One architecture: its compilers, device families, boards, programmers and the build option
// set each compiler uses on it. Its children are the group nodes "boards", "compilers",
// "device_families" and "programmers".
class t_environment : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString def_compiler_name READ def_compiler_name)
    Q_PROPERTY(QString root READ root WRITE set_root)

public:
    explicit t_environment(t_log_callback log_handler);
    ~t_environment() override;

    int image_index() const override;
    // The record of an administrator's save (t_soap_architecture): key, name, description and
    // the default compiler's key; root and id are never sent.
    void copy_to_soap(t_soap_named_item &record) override;
    // Takes the same fields back; a compiler key that the catalogue lacks is reported and
    // leaves the default compiler as it was.
    void assign_from_soap(const t_soap_named_item &record) override;

    t_list_compiler *compilers() const { return m_compilers.get(); }
    t_list_family *families() const { return m_families.get(); }
    t_list_board *boards() const { return m_boards.get(); }
    t_list_programmer *programmers() const { return m_programmers.get(); }
    t_list_environment_compiler_file_flag_define *compiler_flag_defines() const
    {
        return m_compiler_flag_defines.get();
    }

    t_compiler *default_compiler() const { return m_default_compiler.data(); }
    void set_default_compiler(t_compiler *compiler);
    // The default compiler's name, or "*unknown*".
    QString def_compiler_name() const;

    const QString &root() const { return m_root; }
    void set_root(const QString &root) { m_root = root; }
    // The identifier a compile caption fills in for "$(ARCHITECTURE_ID)".
    const QString &id() const { return m_id; }
    void set_id(const QString &id) { m_id = id; }

    // Adds the compiler to the architecture's compilers (announced).
    void add_compiler(t_compiler *compiler);

private:
    std::unique_ptr<t_list_compiler> m_compilers;
    std::unique_ptr<t_list_family> m_families;
    std::unique_ptr<t_list_board> m_boards;
    std::unique_ptr<t_list_programmer> m_programmers;
    std::unique_ptr<t_list_environment_compiler_file_flag_define> m_compiler_flag_defines;
    std::unique_ptr<t_list_of_nodes> m_children; // owns the group nodes
    QPointer<t_compiler> m_default_compiler;
    QString m_root;
    QString m_id;
};

// What the compiler's output files are: program memory, EEPROM or the ELF image.
enum t_output_type : int { output_program = 0, output_eeprom = 1, output_elf = 2 };

// One file a compiler produces on one architecture.
class t_compiler_output_file : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(t_environment *environment READ environment)
    Q_PROPERTY(QString filename READ filename WRITE set_filename)

public:
    explicit t_compiler_output_file(t_log_callback log_handler);
    ~t_compiler_output_file() override;

    int image_index() const override;

    t_compiler *compiler() const { return m_compiler.data(); }
    void set_compiler(t_compiler *compiler) { m_compiler = compiler; }
    t_environment *environment() const { return m_environment.data(); }
    void set_environment(t_environment *environment) { m_environment = environment; }
    const QString &filename() const { return m_filename; }
    void set_filename(const QString &filename) { m_filename = filename; }
    int output_type() const { return m_output_type; }
    void set_output_type(int output_type) { m_output_type = output_type; }

private:
    std::unique_ptr<t_list_of_nodes> m_children; // stays empty
    QPointer<t_compiler> m_compiler;
    QPointer<t_environment> m_environment;
    QString m_filename;
    int m_output_type = output_program;
};

// One task run after linking, on one architecture.
class t_compiler_post_link : public t_list_able
{
    Q_OBJECT
    Q_PROPERTY(t_environment *environment READ environment)
    Q_PROPERTY(QString flags READ flags WRITE set_flags)
    Q_PROPERTY(QString task READ task WRITE set_task)

public:
    using t_list_able::t_list_able;

    int image_index() const override;

    t_compiler *compiler() const { return m_compiler.data(); }
    void set_compiler(t_compiler *compiler) { m_compiler = compiler; }
    t_environment *environment() const { return m_environment.data(); }
    void set_environment(t_environment *environment) { m_environment = environment; }
    const QString &flags() const { return m_flags; }
    void set_flags(const QString &flags) { m_flags = flags; }
    const QString &task() const { return m_task; }
    void set_task(const QString &task) { m_task = task; }

private:
    QPointer<t_compiler> m_compiler;
    QPointer<t_environment> m_environment;
    QString m_flags;
    QString m_task;
};
