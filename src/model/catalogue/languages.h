#pragma once

#include "model/node_able.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class t_list_computer_language_initial_file;
class t_list_file_type;
class t_list_initial_file;
class t_list_source_template;

// The language side of the catalogue: file types, computer languages with the file types they
// use, their sets of initial files and their source templates, and project templates.

// A kind of file the build server knows, by its extensions (".c;.cpp").
class t_file_type : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString extensions READ extensions WRITE set_extensions)

public:
    explicit t_file_type(t_log_callback log_handler);
    ~t_file_type() override;

    int image_index() const override;

    const QString &extensions() const { return m_extensions; }
    // Stores the text and reads the extension list from it (read_delimited_text, ";").
    void set_extensions(const QString &extensions);
    const QStringList &extension_list() const { return m_extension_list; }

    // Whether the file name's extension (from the last "." after the last "\" or "/", the dot
    // included; empty without one) is one of the list's, without regard to letter case.
    bool has_extension(const QString &file_name) const;

private:
    std::unique_ptr<t_list_of_nodes> m_children; // stays empty
    QString m_extensions;
    QStringList m_extension_list;
};

// A computer language: the file types it uses, its sets of initial files and the source
// templates offered for it. Children: "file_type_has_options" and "Project Templates"; the
// source templates are reached through source_templates() only.
class t_computer_language : public t_node_able
{
    Q_OBJECT

public:
    explicit t_computer_language(t_log_callback log_handler);
    ~t_computer_language() override;

    int image_index() const override;

    bool config_compiler = false;
    bool config_wiring = false;
    bool make_dll = false;
    bool make_exe = false;

    t_list_computer_language_initial_file *initial_file_sets() const { return m_initial_file_sets.get(); }
    t_list_source_template *source_templates() const { return m_source_templates.get(); }
    t_list_file_type *file_types() const { return m_file_types.get(); }

private:
    std::unique_ptr<t_list_computer_language_initial_file> m_initial_file_sets;
    std::unique_ptr<t_list_source_template> m_source_templates;
    std::unique_ptr<t_list_file_type> m_file_types;
    std::unique_ptr<t_container> m_source_templates_node; // not among the children
    std::unique_ptr<t_list_of_nodes> m_children;          // owns the other group nodes
};

// One set of initial files of a language.
class t_computer_language_initial_file : public t_node_able
{
    Q_OBJECT

public:
    explicit t_computer_language_initial_file(t_log_callback log_handler);
    ~t_computer_language_initial_file() override;

    int image_index() const override;

    t_computer_language *language() const { return m_language.data(); }
    void set_language(t_computer_language *language) { m_language = language; }
    t_list_initial_file *files() const { return m_files.get(); }
    bool make_exe = false;

private:
    std::unique_ptr<t_list_initial_file> m_files;
    std::unique_ptr<t_list_of_nodes> m_children; // stays empty
    QPointer<t_computer_language> m_language;
};

// One file of a set of initial files: its name and contents.
class t_initial_file : public t_node_able
{
    Q_OBJECT

public:
    using t_node_able::t_node_able;

    QString text;
};

// A source template offered for a new source file: the extension the file gets and the text
// it starts with ("$(file_title)" and "$(time)" are filled in when the file is made).
class t_source_template : public t_list_able
{
    Q_OBJECT
    Q_PROPERTY(QString extentions READ extentions WRITE set_extentions)

public:
    explicit t_source_template(t_log_callback log_handler);

    int image_index() const override;

    const QString &extentions() const { return m_extentions; }
    void set_extentions(const QString &value) { m_extentions = value; }
    QString text;

private:
    QString m_extentions;
};

// A project template; its key is what the server makes a new project from.
class t_project_template : public t_list_able
{
    Q_OBJECT

public:
    explicit t_project_template(t_log_callback log_handler);

    int image_index() const override;
};
