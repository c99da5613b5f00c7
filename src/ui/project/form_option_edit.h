#pragma once

#include <QDialog>
#include <QWidget>

class QLineEdit;

// The one-line edit of an option dialog, with its label.
class Tfr_option_line : public QWidget
{
    Q_OBJECT

public:
    Tfr_option_line(QWidget *parent, const char *name, const QString &label);

    QLineEdit *edit() const { return e_text; }

private:
    QLineEdit *e_text = nullptr;
};

// "Path": a compiler search folder, with the placeholders a path may name offered below it.
class Tfr_path_modifier : public Tfr_option_line
{
    Q_OBJECT

public:
    explicit Tfr_path_modifier(QWidget *parent);
};

// "Option": a compiler option of one file type.
class Tfr_soap_defined_file_flag_edit : public Tfr_option_line
{
    Q_OBJECT

public:
    explicit Tfr_soap_defined_file_flag_edit(QWidget *parent);
};

// "Option": a linker option.
class Tfr_link_flag_edit : public Tfr_option_line
{
    Q_OBJECT

public:
    explicit Tfr_link_flag_edit(QWidget *parent);
};

// A modal option dialog around its line frame: OK (the default button) and Cancel.
class Tfrm_option_edit : public QDialog
{
    Q_OBJECT

public:
    // Shows the text; true for OK with the edited text.
    bool execute(QString &text);

protected:
    Tfrm_option_edit(const char *name, const QString &caption, int style);
    // Lays out the frame made by the subclass above the button row.
    void set_frame(Tfr_option_line *frame);

private:
    Tfr_option_line *m_frame = nullptr;
};

class Tfrm_path_modifier : public Tfrm_option_edit
{
    Q_OBJECT

public:
    Tfrm_path_modifier();
};

class Tfrm_soap_defined_file_flag_edit : public Tfrm_option_edit
{
    Q_OBJECT

public:
    Tfrm_soap_defined_file_flag_edit();
};

// Has no close box in its title bar.
class Tfrm_link_flag_edit : public Tfrm_option_edit
{
    Q_OBJECT

public:
    Tfrm_link_flag_edit();
};

// Each dialog made for one use: true for OK with the edited text.
bool edit_path_dialog(QString &text);
bool edit_file_flag_dialog(QString &text);
bool edit_link_flag_dialog(QString &text);
