/*
 * Builds the two item windows around an edit frame made by a factory: a viewer that turns itself
 * into a modal editor, and a modal New Item window. The viewer deletes itself on close and hooks
 * the frame's claim and item-gone callbacks, so a second request for its item brings it forward
 * and removing the item closes it. Edit hides it, swaps the button strips and runs exec(). Apply
 * and Cancel Changes open a fresh viewer at the same bounds before ending that run, after which
 * unlock() releases the frame and deletes the old window.
 */
#include "form_listable_edit_base.h"

#include "ui/common/first_input.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/list_able.h"
#include "model/ui_services.h"
#include "tables/display_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Timer1 raises the viewer once more this long after it shows or is claimed, on top of the
// immediate raise.
constexpr int bring_forward_delay_ms = 100;
// Extra height the viewer gets beyond its frame and unlock strip.
constexpr int viewer_spare_height = 20;

// The panel the edit frame fills, on top of the window's button strips.
QWidget *frame_panel(QWidget *window, QVBoxLayout *layout)
{
    auto *panel = named(new QWidget(window), "pnl_frame");
    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel, 1);
    return panel;
}

// A button row's panel inside its bottom strip.
QWidget *button_row(QWidget *strip, const char *name)
{
    return named(new QWidget(strip), name);
}

QPushButton *button_for(QAction *action, QWidget *parent, const char *name)
{
    // A click triggers the action and the button follows the action's enabled state; with
    // auto-default off, a focused button does not become the dialog's default.
    auto *button = named(new QPushButton(action->icon(), action->text(), parent), name);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    button->setAutoDefault(false);
    return button;
}

QAction *action_of(QObject *owner, int picture, const char *caption, const char *name)
{
    auto *action = new QAction(picture >= 0 ? image_list_icon(picture) : QIcon(), QString::fromLatin1(caption), owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Puts the frame of the request's class into the panel, set to the list and the item.
Tfr_listable_edit_base *make_frame(const t_edit_frame_factory &factory, QWidget *panel, const t_item_window_request &request)
{
    // The frame takes the panel's font, then its list and item; the caller hooks its callbacks and
    // registers it afterwards.
    Tfr_listable_edit_base *frame = factory(panel);
    panel->layout()->addWidget(frame);
    frame->setFont(panel->font());
    frame->set_list(request.list);
    frame->set_item(request.item);
    return frame;
}

QString item_name(const t_list_able *item)
{
    return item ? display_safe_text(item->name()) : QString();
}

} // namespace

t_window_cascade &editor_cascade()
{
    // One cascade shared by every viewer for the whole run; viewers without a place open at
    // 150/150, then 170/170, then 190/190 and so on.
    static t_window_cascade cascade(QPoint(150, 150), QPoint(20, 20), 500);
    return cascade;
}

Tfrm_listable_edit_base::Tfrm_listable_edit_base(const t_item_window_request &request, t_edit_frame_factory factory)
    : m_item(request.item)
    , m_list(request.list)
    , m_frame_class(request.frame_class)
    , m_factory(std::move(factory))
    , m_save_operation(request.save_operation)
    , m_can_edit(request.can_edit)
    , m_bounds(request.bounds)
{
    setObjectName(QStringLiteral("frm_listable_edit_base"));
    // The viewer frees itself when closed; unlock() turns this off around its modal run.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    apply_form_style(this, 0);
    build_layout();
    if (!m_list)
        btn_unlock->hide();
    pnl_save_cancel->hide();
    pnl_unlock->show();
    setWindowTitle(QStringLiteral("Displaying : ") + item_name(m_item));

    m_frame = make_frame(m_factory, pnl_frame, request);
    // Both callbacks are in place before register_notifiable(), so the frame has them by the time
    // it is registered.
    m_frame->on_item_gone = [this](t_list_able *) { item_gone(); };
    m_frame->on_claim = [this](t_list_able *item) { return claim(item); };
    m_frame->register_notifiable();
    connect(m_frame, &Tfr_listable_edit_base::changed, this, &Tfrm_listable_edit_base::update_actions);
    update_actions();
    // Sized from the frame: a 560x480 frame over a 30-pixel unlock strip gives a 560 by 530
    // window.
    resize(m_frame->width(), m_frame->height() + pnl_unlock->height() + viewer_spare_height);
}

Tfrm_listable_edit_base::~Tfrm_listable_edit_base()
{
    if (m_frame)
        m_frame->release();
}

void Tfrm_listable_edit_base::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnl_frame = frame_panel(this, layout);

    ac_unlock = action_of(this, 535, "Edit", "ac_unlock");
    ac_close = action_of(this, -1, "Close", "ac_close");
    ac_cancel_changes = action_of(this, 177, "Cancel Changes", "ac_cancel_changes");
    ac_save_changes = action_of(this, 336, "Apply", "ac_save_changes");
    ac_save_and_close = action_of(this, -1, "Save && Close", "ac_save_and_close");
    // Editing actions go through run_guarded; Close goes straight to close(), which closeEvent
    // turns into Cancel Changes while editing.
    connect(ac_unlock, &QAction::triggered, this, [this] { run_guarded([this] { unlock(); }); });
    connect(ac_close, &QAction::triggered, this, &QWidget::close);
    connect(ac_cancel_changes, &QAction::triggered, this, [this] { run_guarded([this] { cancel_changes(); }); });
    connect(ac_save_changes, &QAction::triggered, this, [this] { run_guarded([this] { apply(); }); });
    connect(ac_save_and_close, &QAction::triggered, this, [this] { run_guarded([this] { save_and_close(); }); });

    pnl_save_cancel = named(new QFrame(this), "pnl_save_cancel");
    pnl_save_cancel_buttons = button_row(pnl_save_cancel, "pnl_save_cancel_buttons");
    btn_cancel_changes = button_for(ac_cancel_changes, pnl_save_cancel_buttons, "btn_cancel_changes");
    btn_apply = button_for(ac_save_changes, pnl_save_cancel_buttons, "btn_apply");
    btn_save_and_close = button_for(ac_save_and_close, pnl_save_cancel_buttons, "btn_save_and_close");
    btn_save_and_close->setText(QStringLiteral("Save && Close")); // shows one ampersand
    arrange_modal_buttons3(btn_cancel_changes, btn_apply, btn_save_and_close, pnl_save_cancel_buttons);
    layout->addWidget(pnl_save_cancel);

    pnl_unlock = named(new QFrame(this), "pnl_unlock");
    pnl_unlock_buttons = button_row(pnl_unlock, "pnl_unlock_buttons");
    btn_unlock = button_for(ac_unlock, pnl_unlock_buttons, "btn_unlock");
    btn_close = button_for(ac_close, pnl_unlock_buttons, "btn_close");
    btn_close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    arrange_modal_buttons(btn_unlock, btn_close, pnl_unlock_buttons);
    layout->addWidget(pnl_unlock);

    // Single-shot, so starting it again on a second show or claim pushes the extra raise back
    // rather than adding one.
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(bring_forward_delay_ms);
    connect(Timer1, &QTimer::timeout, this, [this] { raise(); });
}

void Tfrm_listable_edit_base::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows coming from the window system, such as restoring a minimised window, and the modal
    // re-show in unlock() leave the window where it is.
    if (m_editing || event->spontaneous())
        return;
    // Bounds that ask for cascading take the cascade's next place; other bounds are read as left,
    // top, right and bottom edges.
    if (m_bounds.cascades()) {
        move_to_cascade(this, editor_cascade());
    } else {
        setGeometry(m_bounds.left, m_bounds.top, m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top);
    }
    m_bounds = current_bounds(); // shown again later, it stays where it is
    Timer1->start();
}

t_editor_bounds Tfrm_listable_edit_base::current_bounds() const
{
    const QRect place = geometry();
    // Right and bottom are left plus width and top plus height, so a 400x300 window at 150,150
    // gives 150,150,550,450, the form setGeometry reads back.
    return {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
}

void Tfrm_listable_edit_base::update_actions()
{
    // Apply and Save && Close are enabled only for a modified frame whose contents are valid.
    const bool savable = m_frame && m_frame->modified() && m_frame->is_valid();
    ac_save_changes->setEnabled(savable);
    ac_save_and_close->setEnabled(savable);
}

void Tfrm_listable_edit_base::unlock()
{
    // Does nothing while already editing, without a can-edit test or an item, or when the test
    // refuses.
    if (m_editing || !m_can_edit || !m_item || !m_can_edit(m_item, m_list))
        return;
    m_frame->unlock();
    pnl_save_cancel->show();
    pnl_unlock->hide();
    m_bounds = current_bounds();
    // Hidden so exec() shows it again as a modal window; m_editing is set before exec so showEvent
    // skips placement, and the saved bounds are put back here instead.
    hide();
    setWindowTitle(QStringLiteral("Editing : ") + item_name(m_item));
    apply_form_style(this, 1);
    m_editing = true;
    update_actions();
    setGeometry(m_bounds.left, m_bounds.top, m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top);
    focus_first_input(*m_frame);
    // exec() would free a window that deletes itself on close before it returns, under the
    // code here and the click that opened the editor.
    const QPointer<Tfrm_listable_edit_base> self(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    exec();
    if (!self)
        return; // freed while it ran (the program closing its windows)
    // Apply, Save && Close, Cancel Changes or the item's removal ended the editor and hid the
    // window; it goes once the event that opened it is over.
    m_editing = false;
    m_frame->release();
    deleteLater();
}

bool Tfrm_listable_edit_base::save(bool &has_save_operation)
{
    // The snapshot comes first and the controls are then written into the item, so a refused save
    // can undo the write.
    const std::function<void()> restore = m_frame->snapshot_item();
    m_frame->save_item();
    has_save_operation = bool(m_save_operation);
    if (!has_save_operation)
        return false;
    if (m_item && m_save_operation(m_item, m_list))
        return true;
    // The save operation said why; the item gets its values back, the controls keep the edits.
    restore();
    if (m_item && m_list && m_list->contains(m_item))
        m_list->notify_changed(m_item);
    return false;
}

void Tfrm_listable_edit_base::reopen()
{
    // Makes claim() refuse, so the request below does not find this window as the item's holder
    // and opens a new viewer.
    m_reopening = true;
    // The new viewer gets this window's current bounds, so it opens at the same place and size.
    t_item_window_request request{m_list, m_item, m_frame_class, m_save_operation, m_can_edit, current_bounds()};
    open_item_editor_window(request, m_factory);
}

void Tfrm_listable_edit_base::apply()
{
    if (!ac_save_changes->isEnabled())
        return;
    bool has_save_operation = false;
    if (!save(has_save_operation))
        return; // no save operation: the item holds the new values and the editor stays
    // A refused save also returns above and keeps the editor open. The new viewer opens before
    // done() ends the run, while this window still exists.
    reopen();
    done(QDialog::Accepted);
}

void Tfrm_listable_edit_base::save_and_close()
{
    if (!ac_save_and_close->isEnabled())
        return;
    bool has_save_operation = false;
    // Ends the modal run, after which unlock() releases the frame and deletes the window; a
    // refused save or a missing save operation keeps the editor open.
    if (save(has_save_operation))
        done(QDialog::Accepted);
}

void Tfrm_listable_edit_base::cancel_changes()
{
    // An unmodified frame is dropped without asking; answering no keeps the editor open.
    if (m_frame->modified() && !ui_services().confirm(QStringLiteral("Lose changes?")))
        return;
    // The item was never written, so the fresh viewer shows its unchanged values.
    reopen();
    done(QDialog::Rejected);
}

bool Tfrm_listable_edit_base::claim(t_list_able *item)
{
    if (m_reopening || item != m_item)
        return false;
    Timer1->start();
    show();
    raise();
    activateWindow();
    return true;
}

void Tfrm_listable_edit_base::item_gone()
{
    if (m_editing)
        done(QDialog::Rejected); // the modal run ends; unlock() closes the window
    else
        close();
}

// Escape lands here: while editing it means Cancel Changes, with its confirmation.
void Tfrm_listable_edit_base::reject()
{
    if (m_editing)
        cancel_changes();
    else
        close();
}

void Tfrm_listable_edit_base::closeEvent(QCloseEvent *event)
{
    // While editing, the close box does not close; it asks to cancel the changes, which reopens a
    // viewer and ends the run.
    if (m_editing) {
        event->ignore();
        cancel_changes();
        return;
    }
    m_frame->release();
    event->accept();
}

void open_item_editor_window(const t_item_window_request &request, const t_edit_frame_factory &factory)
{
    if (!request.item || refresh_manager().find_claimed(request.item))
        return; // the window that shows the item came forward
    // The window owns itself and is deleted on close, or after its modal run.
    auto *window = new Tfrm_listable_edit_base(request, factory);
    window->show();
    window->raise();
    window->activateWindow();
    window->raise();
}

void close_item_editor_windows()
{
    // Guarded pointers are gathered first, so a window already freed by an earlier delete reads as
    // null, and deleting null does nothing.
    std::vector<QPointer<Tfrm_listable_edit_base>> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<Tfrm_listable_edit_base *>(window))
            windows.emplace_back(editor);
    }
    for (const QPointer<Tfrm_listable_edit_base> &window : windows)
        delete window.data();
}

Tfrm_listable_new_base::Tfrm_listable_new_base(const t_item_window_request &request, const t_edit_frame_factory &factory)
    : m_item(request.item)
    , m_list(request.list)
    , m_save_operation(request.save_operation)
{
    setObjectName(QStringLiteral("frm_listable_new_base"));
    // No delete-on-close, because the window lives on the stack of run_new_item_window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnl_frame = frame_panel(this, layout);

    ac_cancel_changes = action_of(this, 177, "Cancel", "ac_cancel_changes");
    ac_save_and_close = action_of(this, 336, "Save && Close", "ac_save_and_close");
    connect(ac_cancel_changes, &QAction::triggered, this, [this] { run_guarded([this] { cancel(); }); });
    connect(ac_save_and_close, &QAction::triggered, this, [this] { run_guarded([this] { save_and_close(); }); });
    pnl_save_cancel = named(new QFrame(this), "pnl_save_cancel");
    pnl_save_cancel_buttons = button_row(pnl_save_cancel, "pnl_save_cancel_buttons");
    btn_cancel_changes = button_for(ac_cancel_changes, pnl_save_cancel_buttons, "btn_cancel_changes");
    btn_save_changes = button_for(ac_save_and_close, pnl_save_cancel_buttons, "btn_save_changes");
    btn_save_changes->setText(QStringLiteral("Save && Close"));
    ac_save_and_close->setEnabled(false);
    layout->addWidget(pnl_save_cancel);

    apply_form_style(this, 2);
    pnl_save_cancel->show();
    arrange_modal_buttons(btn_cancel_changes, btn_save_changes, pnl_save_cancel_buttons);
    setWindowTitle(QStringLiteral("New Item"));
    m_frame = make_frame(factory, pnl_frame, request);
    m_frame->register_notifiable();
    m_frame->unlock();
    connect(m_frame, &Tfr_listable_edit_base::changed, this, &Tfrm_listable_new_base::update_actions);
    m_frame->set_modified(true);
    resize(m_frame->width(), m_frame->height() + pnl_save_cancel->height());
    btn_cancel_changes->setDefault(false);
    // Save && Close is the default button, so Enter presses it.
    btn_save_changes->setDefault(true);
    centre_on_screen(this);
}

Tfrm_listable_new_base::~Tfrm_listable_new_base()
{
    m_frame->release();
}

bool Tfrm_listable_new_base::run()
{
    focus_first_input(*m_frame);
    return exec() == QDialog::Accepted;
}

void Tfrm_listable_new_base::update_actions()
{
    ac_save_and_close->setEnabled(m_frame->modified() && m_frame->is_valid());
}

void Tfrm_listable_new_base::save_and_close()
{
    if (!ac_save_and_close->isEnabled())
        return;
    const std::function<void()> restore = m_frame->snapshot_item();
    m_frame->save_item();
    // Without a save operation or an item the window stays open, and the item keeps the values
    // just written.
    if (!m_save_operation || !m_item)
        return;
    // A refused save gets the item its old values back; the controls keep the edits and the window
    // stays open.
    if (m_save_operation(m_item, m_list))
        accept();
    else
        restore();
}

void Tfrm_listable_new_base::cancel()
{
    // The frame starts marked modified, so this asks unless that flag has been cleared since.
    if (!m_frame->modified() || ui_services().confirm(QStringLiteral("Cancel creating this new item?")))
        reject();
}

bool run_new_item_window(const t_item_window_request &request, const t_edit_frame_factory &factory)
{
    Tfrm_listable_new_base window(request, factory);
    return window.run();
}
