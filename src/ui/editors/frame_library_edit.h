#pragma once

#include "frame_listable_edit_base.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// A library: its header file name and description can be edited, its name and source project
// file only shown; an administrator editing their own libraries may also make one a system
// library. The library list's save operation sends it.
class Tfr_library_edit : public Tfr_listable_edit_base
{
    Q_OBJECT

public:
    explicit Tfr_library_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    bool is_valid() override;
    void unlock() override;
    void save_item() override;

private:
    // The system flag may change only in the user's own libraries of an administrator.
    bool may_set_system_flag() const;

    QLineEdit *e_name = nullptr;
    QLineEdit *e_source_project_filename = nullptr;
    QLineEdit *e_header_filename = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *cb_is_system = nullptr;
};
