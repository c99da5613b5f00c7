#pragma once

#include "frame_listable_edit_base.h"

class QAbstractSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

// The default edit frame of every item, and the base of the server frame and the catalogue
// frames: on the tab "Name" the item's icon, its name (an identifier, shown in red while it is
// not one) and its description.
class Tfr_generic_edit : public Tfr_listable_edit_base
{
    Q_OBJECT

public:
    explicit Tfr_generic_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    void prepare() override;
    bool is_valid() override;
    void unlock() override;
    void save_item() override;

protected:
    // The change handler of the name (and of every edit that should recolour it).
    virtual void name_changed();
    void recolour_name();

    QTabWidget *page_control() const { return PageControl1; }
    QWidget *name_tab() const { return tab_title; }
    // The Name tab's layout, for frames that add groups below the description.
    QVBoxLayout *name_tab_layout() const { return m_name_layout; }
    QLabel *name_label() const { return lbl_name; }
    QLineEdit *name_edit() const { return e_name; }
    QPlainTextEdit *description_edit() const { return m_description; }
    // Adds a tab with a form of labelled rows to the page control.
    QFormLayout *add_form_tab(const QString &caption, const char *name);

private:
    QTabWidget *PageControl1 = nullptr;
    QWidget *tab_title = nullptr;
    QVBoxLayout *m_name_layout = nullptr;
    QLabel *lbl_name = nullptr;
    QLabel *img_icon = nullptr;
    QLineEdit *e_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

// Read-only (in the panels' colour) or editable.
void set_edit_read_only(QLineEdit *edit, bool read_only);
void set_edit_read_only(QPlainTextEdit *edit, bool read_only);
void set_edit_read_only(QAbstractSpinBox *edit, bool read_only);
// Turns what the user types into small letters, as a lower-case edit does.
void force_lower_case(QLineEdit *edit);
