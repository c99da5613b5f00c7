#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
struct t_project_title_request;

// The modal "Project Title" dialog of a new project. The title turns to lower case as it is
// typed; OK is enabled while it is valid, and checked again when pressed.
class Tfrm_project_title : public QDialog
{
    Q_OBJECT

public:
    Tfrm_project_title();

    // True for OK, with the edited title in the request; Cancel leaves the request alone.
    bool execute(t_project_title_request &request);
    void accept() override;

private:
    void title_changed();

    QLineEdit *le_title = nullptr;
    QPushButton *btn_ok = nullptr;
};

// execute_project_title.
bool execute_project_title(t_project_title_request &request);
