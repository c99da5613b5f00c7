/*
 * Builds the IDE's modal message window and the free functions that show it. The constructor lays
 * out the pictures and both button rows, all hidden, and styles the form. prepare then masks the
 * typed passwords out of the caption and text, and shows the one picture and button row that the
 * kind calls for. execute switches the screen cursor to the arrow for the modal loop and restores
 * it afterwards. run_message builds a window on the stack and runs it, and the public functions
 * map its modal result to their own answers.
 */
#include "message_window.h"

#include "form_style.h"
#include "image_list.h"
#include "modal_buttons.h"
#include "named_child.h"
#include "screen_cursor.h"
#include "window_placement.h"

#include "model/typed_password_masks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int window_width = 533;
constexpr int window_height = 146;
constexpr int picture_size = 48;

QFrame *make_panel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QLabel *make_picture(QWidget *parent, t_window_picture picture)
{
    auto *label = new QLabel(parent);
    label->setPixmap(window_picture(picture).pixmap(picture_size, picture_size));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Every picture starts hidden; prepare shows the one that belongs to the kind.
    label->hide();
    return label;
}

} // namespace

TMessageWindowForm::TMessageWindowForm(t_kind kind, const QString &caption, const QString &text)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setCursor(Qt::ArrowCursor);
    resize(window_width, window_height);
    build_layout();
    apply_form_style(this, 3);
    // Read after apply_form_style, so the memo gets the styled form's window colours.
    QPalette memo = mMessage->palette(); // the memo takes its parent's colour
    memo.setColor(QPalette::Base, palette().color(QPalette::Window));
    memo.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    mMessage->setPalette(memo);
    // prepare runs last, once build_layout has made every widget it shows or hides.
    prepare(kind, caption, text);
}

void TMessageWindowForm::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnl_exe_title = named(new QLabel(QApplication::applicationDisplayName(), this), "pnl_exe_title");
    pnl_exe_title->hide();
    layout->addWidget(pnl_exe_title);

    pnlBody = named(make_panel(this), "pnlBody");
    auto *body = new QHBoxLayout(pnlBody);
    body->setContentsMargins(8, 0, 8, 0);
    pnlImage = named(make_panel(pnlBody), "pnlImage");
    auto *pictures = new QVBoxLayout(pnlImage);
    pictures->setContentsMargins(0, 10, 8, 0);
    imgInfo = named(make_picture(pnlImage, t_window_picture::information), "imgInfo");
    imgYesNo = named(make_picture(pnlImage, t_window_picture::question), "imgYesNo");
    imgError = named(make_picture(pnlImage, t_window_picture::error), "imgError");
    pictures->addWidget(imgInfo);
    pictures->addWidget(imgYesNo);
    pictures->addWidget(imgError);
    pictures->addStretch(1);
    body->addWidget(pnlImage);

    pnlMessage = named(make_panel(pnlBody), "pnlMessage");
    auto *message = new QVBoxLayout(pnlMessage);
    message->setContentsMargins(0, 10, 0, 0);
    mMessage = named(new QPlainTextEdit(pnlMessage), "mMessage");
    mMessage->setReadOnly(true);
    mMessage->setFrameShape(QFrame::NoFrame);
    mMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    message->addWidget(mMessage);
    body->addWidget(pnlMessage, 1);
    layout->addWidget(pnlBody, 1);

    pnlOkCancel = named(make_panel(this), "pnlOkCancel");
    pnlModlaButtons = named(make_panel(pnlOkCancel), "pnlModlaButtons");
    btnOk = named(new QPushButton(tr("&OK"), pnlModlaButtons), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(tr("Cancel"), pnlModlaButtons), "btnCancel");
    // OK ends with mr_ok; Cancel rejects, giving mr_cancel just as Escape or the close box do.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mr_ok); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both rows start hidden; prepare shows one.
    pnlOkCancel->hide();
    layout->addWidget(pnlOkCancel);

    pnlYesNoCancel = named(make_panel(this), "pnlYesNoCancel");
    pnlModlaButtons1 = named(make_panel(pnlYesNoCancel), "pnlModlaButtons1");
    btnOk1 = named(new QPushButton(tr("&Yes"), pnlModlaButtons1), "btnOk1");
    btnOk2 = named(new QPushButton(tr("&No"), pnlModlaButtons1), "btnOk2");
    btnCancel1 = named(new QPushButton(tr("Cancel"), pnlModlaButtons1), "btnCancel1");
    // Yes and No end with 6 and 7, values QDialog never gives by itself, so ask_yes_no_cancel can
    // tell them from OK and Cancel.
    connect(btnOk1, &QPushButton::clicked, this, [this] { done(mr_yes); });
    connect(btnOk2, &QPushButton::clicked, this, [this] { done(mr_no); });
    connect(btnCancel1, &QPushButton::clicked, this, &QDialog::reject);
    pnlYesNoCancel->hide();
    layout->addWidget(pnlYesNoCancel);
}

void TMessageWindowForm::prepare(t_kind kind, const QString &caption, const QString &text)
{
    // Passwords are masked first; then CR LF and lone CR become LF, so "a\r\nb\rc" shows as three
    // lines. CR LF must be replaced before lone CR, or it would leave an empty line.
    QString lines = typed_password_masks().masked(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mMessage->setPlainText(lines);
    setWindowTitle(typed_password_masks().masked(caption));
    // The OK/Cancel row is arranged for every kind, with Cancel counted in its width even where it
    // is hidden afterwards.
    arrange_modal_buttons(btnOk, btnCancel, pnlModlaButtons);
    switch (kind) {
    case t_kind::information:
        imgInfo->show();
        pnlOkCancel->show();
        // Information and error windows end only by OK, Escape or the close box.
        btnCancel->hide();
        break;
    case t_kind::confirm:
        imgYesNo->show();
        pnlOkCancel->show();
        break;
    case t_kind::yes_no_cancel:
        imgYesNo->show();
        pnlYesNoCancel->show();
        arrange_modal_buttons3(btnOk1, btnOk2, btnCancel1, pnlModlaButtons1);
        break;
    case t_kind::error:
        imgError->show();
        pnlOkCancel->show();
        btnCancel->hide();
        break;
    }
}

int TMessageWindowForm::execute()
{
    // Each window puts back the cursor it found, so nested windows restore in order.
    struct t_cursor_restore
    {
        // The shape is saved when restore is made, before the arrow is set, and put back on every
        // way out of execute.
        Qt::CursorShape saved = screen_cursor();
        ~t_cursor_restore() { set_screen_cursor(saved); }
    } restore;
    set_screen_cursor(Qt::ArrowCursor);
    centre_on_screen(this);
    return exec();
}

namespace {

int run_message(TMessageWindowForm::t_kind kind, const QString &caption, const QString &text)
{
    TMessageWindowForm window(kind, caption, text);
    return window.execute();
}

} // namespace

void show_information(const QString &text)
{
    run_message(TMessageWindowForm::t_kind::information, QObject::tr("Information"), text);
}

void show_message(const QString &text)
{
    show_information(text);
}

bool confirm(const QString &text)
{
    // Only OK gives mr_ok; Cancel, Escape and the close box give mr_cancel.
    return run_message(TMessageWindowForm::t_kind::confirm, QObject::tr("Confirm"), text) == mr_ok;
}

int ask_yes_no_cancel(const QString &caption, const QString &text)
{
    // Anything but Yes or No, closing the window included, answers 2.
    switch (run_message(TMessageWindowForm::t_kind::yes_no_cancel, caption, text)) {
    case mr_yes:
        return 0;
    case mr_no:
        return 1;
    default:
        return 2;
    }
}

bool show_error(const QString &text)
{
    // False only when the window is closed by Escape or its close box.
    return run_message(TMessageWindowForm::t_kind::error, QObject::tr("Error"), text) == mr_ok;
}
