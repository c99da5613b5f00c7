#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class t_report_list;
class QTabWidget;
class t_board;
class t_compiler;
class t_computer_language;
class t_installed_data;
class t_soap_defined_build;
class t_soap_list;
class t_soap_named_item;
class t_soap_target;
struct t_build_options_request;

// A list editor over one array of a set of build options: rows for the entries not marked
// deleted, in array order; Add, Replace and Delete (which marks the entry deleted and keeps
// it in the array). Reports its first change through on_changed.
class Tfr_array_editor : public QWidget
{
    Q_OBJECT

public:
    struct t_texts
    {
        const char *name;
        std::function<bool(QString &text)> edit;
        QString delete_question; // followed by the entry's name
    };

    Tfr_array_editor(QWidget *parent, t_texts texts);

    std::function<void()> on_changed;

    void set_array(t_soap_list *array);
    void refill();
    bool is_modified() const { return m_modified; }
    t_report_list *list() const { return lv_entries; }
    QAction *add_action() const { return ac_add; }

    void add();
    void replace();
    void remove();

protected:
    t_soap_named_item &entry(int index) const;
    // Whether a row shows the entry (beyond not being deleted).
    virtual bool shows(const t_soap_named_item &) const { return true; }
    virtual bool can_add() const { return m_array != nullptr; }
    virtual void adding(t_soap_named_item &) {}
    virtual void deleting(t_soap_named_item &) {}
    t_soap_named_item *selected_entry() const;
    void report_change();
    void update_actions();
    void select_row(int row);

    t_report_list *lv_entries = nullptr;
    QAction *ac_add = nullptr;
    QAction *ac_replace = nullptr;
    QAction *ac_delete = nullptr;

private:
    t_texts m_texts;
    t_soap_list *m_array = nullptr;
    bool m_modified = false;
};

// The compiler search folders.
class Tfr_array_compiler_include : public Tfr_array_editor
{
    Q_OBJECT

public:
    explicit Tfr_array_compiler_include(QWidget *parent);
};

// The compiler options of one file type; a deleted option also gets "~" before its name.
class Tfr_array_defined_file_flag : public Tfr_array_editor
{
    Q_OBJECT

public:
    explicit Tfr_array_defined_file_flag(QWidget *parent);

    // The file type (its key and name) whose options show; empty shows none.
    void set_file_type(const QString &key, const QString &name);
    QString file_type_caption() const;

protected:
    bool shows(const t_soap_named_item &item) const override;
    bool can_add() const override;
    void adding(t_soap_named_item &item) override;
    void deleting(t_soap_named_item &item) override;

private:
    QLabel *lbl_file_type = nullptr;
    QString m_file_type_key;
    bool m_has_file_type = false;
};

// The linker options, with the link order changed by moving an option's name up or down.
class Tfr_array_link_flag : public Tfr_array_editor
{
    Q_OBJECT

public:
    explicit Tfr_array_link_flag(QWidget *parent);

    void move_up();
    void move_down();

private:
    void move(int step);
};

// The editor of one set of build options: file-type compiler options, linker options and
// compiler search folders.
class Tfr_defined_build : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_defined_build(QWidget *parent);

    std::function<void()> on_changed;

    void set_defined_build(t_soap_defined_build *defined_build);
    void set_file_types(t_computer_language *language);
    bool is_modified() const { return m_modified; }

    QListWidget *file_types() const { return lv_file_types; }
    Tfr_array_defined_file_flag *file_flags() const { return m_file_flags; }
    Tfr_array_link_flag *link_flags() const { return m_link_flags; }
    Tfr_array_compiler_include *compiler_includes() const { return m_compiler_includes; }

private:
    void file_type_selected();
    void changed();

    t_soap_defined_build *m_defined_build = nullptr;
    t_computer_language *m_language = nullptr;
    QListWidget *lv_file_types = nullptr;
    Tfr_array_defined_file_flag *m_file_flags = nullptr;
    Tfr_array_link_flag *m_link_flags = nullptr;
    Tfr_array_compiler_include *m_compiler_includes = nullptr;
    bool m_modified = false;
};

// The target's compiler and its build options, for the "Edit Target" dialog.
class Tfr_target_build_options : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_target_build_options(QWidget *parent);

    void set_request(const t_build_options_request &request);
    // Lets the user choose another compiler of the board's architecture; the choice becomes
    // the target's compiler with its build options filled again from the catalogue.
    void change_compiler();
    // Takes the compiler for the target (what change_compiler does with the user's choice).
    bool apply_compiler(const t_compiler &compiler);

    Tfr_defined_build *defined_build() const { return m_defined_build; }
    QLineEdit *compiler_box() const { return e_compiler; }
    QAction *change_compiler_action() const { return ac_change_compiler; }

private:
    void show_compiler();

    std::function<void()> m_on_changed;
    t_soap_target *m_target = nullptr;
    t_installed_data *m_catalogue = nullptr;
    const t_board *m_board = nullptr;
    const t_compiler *m_compiler = nullptr;
    QLineEdit *e_compiler = nullptr;
    QAction *ac_change_compiler = nullptr;
    Tfr_defined_build *m_defined_build = nullptr;
};
