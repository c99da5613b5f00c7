/*
 * Builds and runs the port selection dialog: an editable port box filled from the system's serial
 * port list, and a three-page wizard that finds a board's port. The wizard compares the ports
 * listed after the board is unplugged with the ports listed while it is plugged back in. The
 * unplug step stores its listing in the hidden m_devices list. The replug step refills the port
 * box again and again, and report_new_port compares the two lists through find_new_port. The
 * lister and the waiter are injected functions, with the system port list and an event-loop wait
 * as defaults.
 */
#include "form_select_com_port.h"

#include "ui/common/dialog_window.h"
#include "ui/common/named_child.h"

#include "model/ui_services.h"
#include "project/port_name.h"
#include "tables/display_text.h"

#include <QFrame>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The default lister: port names in the order QSerialPortInfo::availablePorts reports them.
QStringList system_port_names()
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names.append(port.portName());
    return names;
}

// The default waiter runs a local event loop that a single-shot timer quits. Timers and painting
// keep running for the given milliseconds, while clicks and keys are deferred until later event
// processing, so the wizard's buttons are not handled during the wait.
void wait_with_messages(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Adds one instruction page to the stack: a 48 pixel standard icon beside a bold title and a fixed
// prompt, with the given buttons left-aligned in a row below. The buttons are reparented to the
// page, so they can be created without a parent.
QWidget *wizard_page(QStackedWidget *pages, const QString &title, QStyle::StandardPixmap picture,
                     std::initializer_list<QPushButton *> buttons)
{
    auto *page = new QWidget(pages);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(page);
    icon->setPixmap(page->style()->standardIcon(picture).pixmap(48, 48));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(title, page);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    texts->addWidget(new QLabel(QStringLiteral("Click \"Next\" when ready.."), page));
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto *button_row = new QHBoxLayout;
    for (QPushButton *button : buttons) {
        button->setParent(page);
        button_row->addWidget(button);
    }
    button_row->addStretch();
    layout->addLayout(button_row);
    pages->addWidget(page);
    return page;
}

} // namespace

// Returns empty when the second list is not longer, even if it holds a different name: unplugged
// {COM1, COM3} and replugged {COM1, COM4} gives empty. Otherwise the loop keeps overwriting found,
// so unplugged {COM1} and replugged {COM1, COM5, COM6} gives COM6.
QString find_new_port(const QStringList &unplugged, const QStringList &replugged)
{
    if (replugged.size() <= unplugged.size())
        return {};
    QString found;
    for (const QString &name : replugged) {
        if (!unplugged.contains(name))
            found = name;
    }
    return found;
}

// An empty lister or waiter falls back to the system port list or the event-loop wait.
Tfrm_select_com_port::Tfrm_select_com_port(t_port_lister lister, t_waiter waiter)
    : m_lister(lister ? std::move(lister) : t_port_lister(system_port_names))
    , m_waiter(waiter ? std::move(waiter) : t_waiter(wait_with_messages))
{
    prepare_dialog_window(this, "frm_select_com_port", QStringLiteral("Select Com Port"), 2);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Enter or select your COM Port"), this));
    cb_devices_new = named(new QComboBox(this), "cb_devices_new");
    // NoInsert keeps typed text as the current text without adding it to the items, so the items
    // hold only what the lister returned.
    cb_devices_new->setEditable(true);
    cb_devices_new->setInsertPolicy(QComboBox::NoInsert);
    cb_devices_new->setMinimumWidth(160);
    top->addWidget(cb_devices_new, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Optional :Use wizard below to identify your target"), this));

    // Stores the port names seen with the board unplugged between the wizard steps; it is never
    // shown.
    m_devices = named(new QListWidget(this), "m_devices");
    m_devices->hide();
    pc_wizard = named(new QStackedWidget(this), "pc_wizard");
    auto *next1 = named(new QPushButton(QStringLiteral("Next..")), "btn_next1");
    auto *next2 = named(new QPushButton(QStringLiteral("Next..")), "btn_next2");
    auto *back = named(new QPushButton(QStringLiteral("Go Back")), "btn_go_back");
    // These are pages 0 and 1; the result page added below is page 2, the indexes that the step
    // methods switch to.
    wizard_page(pc_wizard, QStringLiteral("Disconnect your board.."), QStyle::SP_DriveFDIcon, {next1});
    wizard_page(pc_wizard, QStringLiteral("Re-connect your board.."), QStyle::SP_DriveNetIcon, {next2, back});
    auto *result_page = new QWidget(pc_wizard);
    auto *result_layout = new QVBoxLayout(result_page);
    auto *retry = named(new QPushButton(QStringLiteral("Retry"), result_page), "btn_retry");
    lbl_result = named(new QLabel(result_page), "lbl_result");
    QFont large = lbl_result->font();
    large.setPointSize(12);
    lbl_result->setFont(large);
    lbl_found_port = named(new QLabel(result_page), "lbl_found_port");
    QFont very_large = lbl_found_port->font();
    very_large.setPointSize(18);
    very_large.setBold(true);
    lbl_found_port->setFont(very_large);
    result_layout->addWidget(lbl_result);
    result_layout->addWidget(lbl_found_port);
    result_layout->addWidget(retry, 0, Qt::AlignLeft);
    pc_wizard->addWidget(result_page);
    layout->addWidget(pc_wizard);

    add_ok_cancel_row(*this, *layout);

    connect(next1, &QPushButton::clicked, this, &Tfrm_select_com_port::unplugged_next);
    connect(next2, &QPushButton::clicked, this, &Tfrm_select_com_port::replugged_next);
    connect(back, &QPushButton::clicked, this, &Tfrm_select_com_port::go_back);
    // Retry and Go Back both return to the unplug page, so each new attempt takes a fresh
    // unplugged listing.
    connect(retry, &QPushButton::clicked, this, &Tfrm_select_com_port::go_back);
}

QStringList Tfrm_select_com_port::get_list() const
{
    return m_lister();
}

QString Tfrm_select_com_port::result_line() const { return lbl_result->text(); }
QString Tfrm_select_com_port::found_port() const { return lbl_found_port->text(); }
int Tfrm_select_com_port::page() const { return pc_wizard->currentIndex(); }

void Tfrm_select_com_port::unplugged_next()
{
    // Waits before listing, then stores the listing for report_new_port to compare against.
    m_waiter(unplug_wait_ms);
    m_devices->clear();
    m_devices->addItems(get_list());
    pc_wizard->setCurrentIndex(1);
}

void Tfrm_select_com_port::replugged_next()
{
    // A board takes a moment to come back: look again every quarter second for a while.
    bool found = false;
    // With a limit of 5000 and a poll of 250 this makes up to 20 polls, stopping at the first poll
    // that finds a new port.
    for (int waited = 0; !found && waited < replug_time_limit_ms; waited += replug_poll_ms) {
        m_waiter(replug_poll_ms);
        // The box is refilled with each new listing, so its current text is saved and put back;
        // report_new_port overwrites it on success.
        const QString text = cb_devices_new->currentText();
        cb_devices_new->clear();
        cb_devices_new->addItems(get_list());
        cb_devices_new->setCurrentText(text);
        found = report_new_port();
    }
    // A found port has already set the result labels in report_new_port, so only the failure text
    // is set here.
    if (!found) {
        lbl_result->setText(QStringLiteral("Connection not found.."));
        lbl_result->setStyleSheet(QStringLiteral("color: red"));
        lbl_found_port->clear();
    }
    pc_wizard->setCurrentIndex(2);
}

bool Tfrm_select_com_port::report_new_port()
{
    // The replugged list is read from the port box items, so the box must already hold the latest
    // listing when this runs.
    QStringList unplugged;
    for (int i = 0; i < m_devices->count(); ++i)
        unplugged.append(m_devices->item(i)->text());
    QStringList replugged;
    for (int i = 0; i < cb_devices_new->count(); ++i)
        replugged.append(cb_devices_new->itemText(i));
    const QString port = find_new_port(unplugged, replugged);
    if (port.isEmpty())
        return false;
    lbl_result->setText(QStringLiteral("Ok - Found Connection"));
    lbl_result->setStyleSheet(QStringLiteral("color: black"));
    lbl_found_port->setText(port);
    cb_devices_new->setCurrentText(port);
    return true;
}

void Tfrm_select_com_port::go_back()
{
    pc_wizard->setCurrentIndex(0);
}

void Tfrm_select_com_port::accept()
{
    // Refused here as every upload road would refuse it, before the target keeps it.
    const QString refused = port_choice_refusal(cb_devices_new->currentText().trimmed());
    // A non-empty refusal keeps the dialog open and shows the text. The port is checked trimmed,
    // the same form execute returns.
    if (!refused.isEmpty()) {
        ui_services().show_information(refused);
        return;
    }
    QDialog::accept();
}

bool Tfrm_select_com_port::execute(QString &port)
{
    // Clears the wizard page and the items left over from an earlier run of this instance.
    pc_wizard->setCurrentIndex(0);
    cb_devices_new->clear();
    cb_devices_new->addItems(get_list());
    // The port the server keeps for the target: a name that is no port name shows what it holds
    // and is refused on OK.
    cb_devices_new->setCurrentText(display_safe_text(port));
    // Cancel returns before port is written, so the caller's value stays.
    if (exec() != QDialog::Accepted)
        return false;
    port = cb_devices_new->currentText().trimmed();
    return true;
}
