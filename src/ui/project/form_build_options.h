#pragma once

#include <QDialog>

class QVBoxLayout;
class Tfr_defined_build;
class Tfr_target_build_options;
struct t_build_options_request;

// What the two build options windows share: style 1 in navy, and one "Close" button (Cancel
// hidden) under what the window shows. Edits land in the records at once; Close keeps them.
class Tfrm_build_options_window : public QDialog
{
    Q_OBJECT

public:
    Tfr_defined_build *defined_build() const { return m_defined_build; }

protected:
    Tfrm_build_options_window(const char *name, const QString &caption);
    // Adds the close row under the layout's content.
    void add_close_row();

    QVBoxLayout *m_layout = nullptr;
    Tfr_defined_build *m_defined_build = nullptr;
};

// "Edit Target": the target's compiler and build options.
class Tfrm_target_edit : public Tfrm_build_options_window
{
    Q_OBJECT

public:
    explicit Tfrm_target_edit(const t_build_options_request &request);

    Tfr_target_build_options *target_options() const { return m_target_options; }

private:
    Tfr_target_build_options *m_target_options = nullptr;
};

// "Project Build Options": the project header's build options, on the tab "Project".
class Tfrm_project_build_options : public Tfrm_build_options_window
{
    Q_OBJECT

public:
    explicit Tfrm_project_build_options(const t_build_options_request &request);
};

// Each window made for one use and shown modally.
void edit_target_dialog(const t_build_options_request &request);
void project_build_options_dialog(const t_build_options_request &request);
