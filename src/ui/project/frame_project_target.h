#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class Tfr_class_combobox;
class t_programmer;
class t_programmer_flags;
class t_project_client;
class t_soap_target;

// The targets panel of a project window: the project's targets as a tree (board name, " @ "
// and the upload port; built or not built), the programmer chooser for uploads, and the target
// commands: build, build all, run, stop, add, delete, the target's build options, its COM port,
// Save Hex, board and programmer information and the EEPROM upload through the bootloader
// library. Every command goes to the project; each checks its rule again when it runs, so a key
// pressed while the project works starts nothing.
class Tfr_project_target : public QWidget
{
    Q_OBJECT

public:
    // create_project_target_frame: made in the parent, filling it.
    explicit Tfr_project_target(QWidget *parent);
    ~Tfr_project_target() override;

    std::function<void(t_soap_target *target)> on_target_selected;

    void set_project(t_project_client *project);
    t_soap_target *selected_target() const;
    void add_target_node(t_soap_target *target);
    void remove_target_node(t_soap_target *target);
    void select_first_target();
    t_programmer *selected_programmer() const;
    t_programmer_flags *selected_memory() const;
    // Recomputes the texts and icons of the target nodes (their names, ports and built states).
    void repaint_targets();
    // Re-evaluates the commands' enabling rules (and refills the programmer chooser whose
    // catalogue was rebuilt).
    void update_actions();
    void release();

    // The node text of a target: its board's name, then " @ " and the upload port when set,
    // as a window may show them.
    static QString target_text(const t_soap_target &target);

    // The commands with keys (Run F9, Stop Esc, Upload "EEPROM" F10): the window carries
    // them, so their keys work from every tab and from the editor.
    QList<QAction *> key_commands() const { return {ac_run, ac_stop, ac_upload_eeprom}; }

    QTreeWidget *tree() const { return tv_projects; }
    QListWidget *memory_rows() const { return lv_memory; }
    QMenu *menu() const { return m_menu; }

    // The commands, one per action (the window's keys reach run, stop and upload_eeprom).
    void run();
    void build();
    void build_all();
    void stop();
    void select_com_port();
    void save_executable_locally();
    void upload_eeprom();

private:
    struct t_command
    {
        QAction *action;
        std::function<bool()> enabled;
    };

    QAction *add_command(const char *caption, const char *name, std::function<bool()> enabled,
                         std::function<void()> handler);
    void selection_changed();
    void refresh_programmer_chooser();
    void programmer_changed();
    bool not_busy() const;
    // Run and Upload "EEPROM" build a target that is not built, or whose files changed since
    // its build, first; false when that build failed.
    bool build_when_needed(t_soap_target &target);
    bool has_live_target() const;
    bool has_live_file() const;

    t_project_client *m_project = nullptr;
    QTreeWidget *tv_projects = nullptr;
    QGroupBox *gb_programmer = nullptr;
    QGroupBox *gb_memory = nullptr;
    Tfr_class_combobox *m_programmer_chooser = nullptr;
    QListWidget *lv_memory = nullptr;
    QMenu *m_menu = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_run_separator = nullptr; // the one after Run, which goes with it
    std::vector<t_command> m_commands;
    QAction *ac_run = nullptr;
    QAction *ac_stop = nullptr;
    QAction *ac_upload_eeprom = nullptr;
    QAction *ac_select_com_port = nullptr;
    QMetaObject::Connection m_catalogue_watch;
    bool m_chooser_stale = false; // its programmers went with a rebuilt catalogue
};
