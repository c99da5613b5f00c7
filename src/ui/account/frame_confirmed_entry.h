#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// An entry typed twice: an edit for the value and one for its confirmation, each with a status
// line below it that follows every change. The e-mail and password frames of the account forms
// are made of it; they give the rule for the value and its status.
class t_confirmed_entry_frame : public QWidget
{
    Q_OBJECT

public:
    // The first edit, which the change dialogs fill and read.
    QString value() const;
    void set_value(const QString &value);
    QString confirmation() const;
    void focus_value();
    // The value passes the frame's rule and the confirmation equals it exactly.
    virtual bool is_ok() const = 0;

signals:
    void changed();

protected:
    // `part` names the parts: e_<part>, pnl_<part>_status, e_<part>_confirm,
    // pnl_<part>_status_confirm. Both status lines start empty. The mismatch text shows (red)
    // once the confirmation can no longer become the value.
    t_confirmed_entry_frame(QWidget *parent, const QString &part, const QString &entry_caption,
                            const QString &confirm_caption, const QString &mismatch_text);

    // Sets the value's status line; called on every change before the confirmation's.
    virtual void show_value_status() = 0;

    QVBoxLayout *frame_layout() const { return m_layout; }
    QLineEdit *entry() const { return m_entry; }
    QLineEdit *confirm_entry() const { return m_confirm; }
    QLabel *value_status() const { return m_value_status; }

private:
    void validate();

    QString m_mismatch_text;
    QVBoxLayout *m_layout = nullptr;
    QLineEdit *m_entry = nullptr;
    QLabel *m_value_status = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_confirm_status = nullptr;
};
