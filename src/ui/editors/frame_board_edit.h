#pragma once

#include "frame_generic_edit.h"

#include "model/catalogue/hardware.h"

class QPushButton;
class Tfr_board_field_values;
class t_picture_view;

// A board of the catalogue: its name and description (the only values edited), its field
// values, its architecture, device, bootloader and programmer (each opens its own editor) and
// its picture.
class Tfr_board_edit : public Tfr_generic_edit
{
    Q_OBJECT

public:
    explicit Tfr_board_edit(QWidget *parent = nullptr);

    void load_item() override;
    void prepare() override;

    Tfr_board_field_values *field_values_frame() const { return m_field_values; }

private:
    QWidget *gb_fields = nullptr;
    QPushButton *sb_environment = nullptr;
    QLineEdit *e_environment_name = nullptr;
    QPushButton *sb_device = nullptr;
    QLineEdit *e_device_name = nullptr;
    QPushButton *sb_bootloader = nullptr;
    QLineEdit *e_bootloader = nullptr;
    QPushButton *sb_programmer = nullptr;
    QLineEdit *e_programmer = nullptr;
    t_picture_view *Image1 = nullptr;

    Tfr_board_field_values *m_field_values = nullptr;
    QPointer<t_board> m_board;
    QPointer<t_device> m_device;
};
