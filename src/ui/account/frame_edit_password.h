#pragma once

#include "frame_confirmed_entry.h"

class QCheckBox;

// Choosing a password: typed twice, with the rule and the match shown as the user types. A new
// password is an identifier of at least eight characters.
class Tfr_edit_password : public t_confirmed_entry_frame
{
    Q_OBJECT

public:
    explicit Tfr_edit_password(QWidget *parent = nullptr);

    QString get_password() const { return value(); }
    void set_password(const QString &password) { set_value(password); }
    bool is_ok() const override;

private:
    void show_value_status() override;

    QCheckBox *cb_show_password = nullptr;
};
