#pragma once

#include "frame_generic_edit.h"

// A compiler of the catalogue: on the tab "Detail" its root folder, archiver, linker, object
// file suffix and ELF file extension.
class Tfr_compiler_edit : public Tfr_generic_edit
{
    Q_OBJECT

public:
    explicit Tfr_compiler_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    void save_item() override;

private:
    QLineEdit *e_root = nullptr;
    QLineEdit *e_archiver = nullptr;
    QLineEdit *e_linker = nullptr;
    QLineEdit *e_object_file_suffix = nullptr;
    QLineEdit *e_elf_ext = nullptr;
};
