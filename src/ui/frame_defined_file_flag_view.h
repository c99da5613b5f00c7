#pragma once

#include "model/catalogue/build_option_sets.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QTreeWidget;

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
    QTreeWidget *lv_file_actions = nullptr;
    QGroupBox *gb_flags = nullptr;
    QTreeWidget *lv_file_flags = nullptr;
    QPointer<t_file_flag_define> m_define;
    bool m_shown = false;
};

// create_fr_defined_file_flag_view: the view in the parent, filling it.
Tfr_defined_file_flag_view *create_fr_defined_file_flag_view(QWidget *parent);
