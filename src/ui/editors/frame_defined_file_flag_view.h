#pragma once

#include "model/catalogue/build_option_sets.h"

#include <QPointer>
#include <QTreeWidget>

class QGroupBox;
class t_file_type_option;

// The actions of a build option set, one row per action in the set's order: "File Type" (the
// action's file type) and "Action".
class Tfr_defined_file_actions : public QTreeWidget
{
    Q_OBJECT

public:
    explicit Tfr_defined_file_actions(QWidget *parent);

    // Shows the set's actions (none clears them) and makes the first row current, quietly.
    void set_define(const t_file_flag_define *define);
    // The action of the selected row, or none.
    const t_file_type_option *selected_action() const;
};

// A read-only view of a build option set's per-file-type actions and options: the actions on
// the left (file type and action); the options of the selected action's file type on the right.
// The architecture editor shows its compilers' sets in one.
class Tfr_defined_file_flag_view : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_defined_file_flag_view(QWidget *parent);

    // Shows the set's actions (none clears them) and selects the first.
    void set_node(t_file_flag_define *define);
    t_file_flag_define *node() const { return m_define.data(); }

private:
    void action_selected();

    QGroupBox *gb_actions = nullptr;
    Tfr_defined_file_actions *lv_file_actions = nullptr;
    QGroupBox *gb_flags = nullptr;
    QTreeWidget *lv_file_flags = nullptr;
    QPointer<t_file_flag_define> m_define;
    bool m_shown = false;
};

// create_fr_defined_file_flag_view: the view in the parent, filling it.
Tfr_defined_file_flag_view *create_fr_defined_file_flag_view(QWidget *parent);
