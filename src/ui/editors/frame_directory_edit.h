#pragma once

#include "frame_listable_edit_base.h"

class QLineEdit;

// A server folder: its name (an identifier, in small letters) and its location. The folder
// list's save operation renames it on the server, or creates a new one.
class Tfr_directory_edit : public Tfr_listable_edit_base
{
    Q_OBJECT

public:
    explicit Tfr_directory_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    bool is_valid() override;
    void unlock() override;
    void save_item() override;

private:
    void name_changed();

    QLineEdit *e_name = nullptr;
    QLineEdit *e_path = nullptr;
};

// A server document: its name (free in its folder, a dotted name) and its folder's location.
class Tfr_document_edit : public Tfr_listable_edit_base
{
    Q_OBJECT

public:
    explicit Tfr_document_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    bool is_valid() override;
    void unlock() override;
    void save_item() override;

private:
    QLineEdit *e_name = nullptr;
    QLineEdit *e_path = nullptr;
};
