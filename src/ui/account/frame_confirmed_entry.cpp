/*
 * Implements the shared twice-typed entry: the constructor lays out caption, edit and status line
 * for the value and again for its confirmation, naming each part from `part`. Both edits call
 * validate on every text change. validate lets the subclass set the value's status, then sets the
 * confirmation's status from is_ok and the typed text, and finally emits changed.
 */
#include "frame_confirmed_entry.h"

#include "ui/common/status_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit *make_entry(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

t_confirmed_entry_frame::t_confirmed_entry_frame(QWidget *parent, const QString &part, const QString &entry_caption,
                                                 const QString &confirm_caption, const QString &mismatch_text)
    : QWidget(parent)
    , m_mismatch_text(mismatch_text)
{
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(new QLabel(entry_caption, this));
    m_entry = make_entry(this, QStringLiteral("e_") + part);
    m_layout->addWidget(m_entry);
    m_value_status = make_status_panel(this, "");
    m_value_status->setObjectName(QStringLiteral("pnl_%1_status").arg(part));
    m_layout->addWidget(m_value_status);
    m_layout->addWidget(new QLabel(confirm_caption, this));
    m_confirm = make_entry(this, QStringLiteral("e_%1_confirm").arg(part));
    m_layout->addWidget(m_confirm);
    m_confirm_status = make_status_panel(this, "");
    m_confirm_status->setObjectName(QStringLiteral("pnl_%1_status_confirm").arg(part));
    m_layout->addWidget(m_confirm_status);

    connect(m_entry, &QLineEdit::textChanged, this, &t_confirmed_entry_frame::validate);
    connect(m_confirm, &QLineEdit::textChanged, this, &t_confirmed_entry_frame::validate);
}

QString t_confirmed_entry_frame::value() const
{
    return m_entry->text();
}

void t_confirmed_entry_frame::set_value(const QString &value)
{
    m_entry->setText(value);
}

QString t_confirmed_entry_frame::confirmation() const
{
    return m_confirm->text();
}

void t_confirmed_entry_frame::focus_value()
{
    m_entry->setFocus();
}

void t_confirmed_entry_frame::validate()
{
    show_value_status();
    // While the confirmation typed so far is a part of the value it may still become equal.
    const QString confirm = confirmation();
    if (is_ok())
        set_status(m_confirm_status, QStringLiteral("OK"), t_status_colour::black);
    else if (confirm.isEmpty() || value().contains(confirm))
        set_status(m_confirm_status, QString(), t_status_colour::black);
    else
        set_status(m_confirm_status, m_mismatch_text, t_status_colour::red);
    // Emitted after both status lines are set, so a listener that reads is_ok sees the same state
    // the lines show.
    emit changed();
}
