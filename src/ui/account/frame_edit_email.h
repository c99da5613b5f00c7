#pragma once

#include "frame_confirmed_entry.h"

// Entering an e-mail address: typed twice, with its validity and the match shown as the user
// types.
class Tfr_edit_email : public t_confirmed_entry_frame
{
    Q_OBJECT

public:
    explicit Tfr_edit_email(QWidget *parent = nullptr);

    QString get_email() const { return value(); }
    void set_email(const QString &email) { set_value(email); }
    bool is_ok() const override;

private:
    void show_value_status() override;
};
