#include "window_script.h"

#include "find_child.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

WindowScript *&current_script()
{
    static WindowScript *script = nullptr;
    return script;
}

// Sees every window that comes up modally and posts its answer into the window's modal loop.
class t_modal_watch : public QObject
{
public:
    t_modal_watch() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow() && dialog->isModal())
            post_answer(dialog);
        return false;
    }

private:
    static void post_answer(QDialog *dialog, int delay_ms = 0)
    {
        QTimer::singleShot(delay_ms, dialog, [dialog] {
            if (!dialog->isVisible())
                return; // closed before its turn
            if (QApplication::activeModalWidget() != dialog) {
                post_answer(dialog, 10); // a window it opened comes first
                return;
            }
            if (WindowScript *script = current_script()) {
                script->answer(*dialog);
                return;
            }
            ADD_FAILURE() << "a modal window came up with no script to answer it: "
                          << dialog->metaObject()->className() << " \"" << dialog->windowTitle().toStdString() << '"';
            press_close_box(*dialog);
        });
    }
};

QPushButton *shown_button(QDialog &dialog, const char *name)
{
    auto *button = child<QPushButton>(dialog, name);
    return button && button->isVisibleTo(&dialog) ? button : nullptr;
}

// The IDE's message window (known by its class name: the test support links no windows).
bool is_message_window(const QDialog &dialog)
{
    return dialog.inherits("TMessageWindowForm");
}

// The message window's OK, or Cancel when it asks Yes/No/Cancel.
void answer_message(QDialog &window)
{
    for (const char *name : {"btnOk", "btnCancel1"}) {
        if (QPushButton *button = shown_button(window, name)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "the message window shows neither OK nor Cancel";
    press_close_box(window);
}

} // namespace

void watch_modal_windows()
{
    static t_modal_watch watch;
}

void press_close_box(QDialog &dialog)
{
    const QPointer<QDialog> guard(&dialog);
    if (QWindow *window = dialog.windowHandle())
        window->close(); // the close event the window manager sends
    else
        dialog.close();
    if (guard && guard->isVisible()) {
        ADD_FAILURE() << "the window \"" << guard->windowTitle().toStdString() << "\" refused its close box";
        guard->hide(); // its modal loop ends all the same
    }
}

WindowScript::WindowScript()
    : m_previous(current_script())
{
    watch_modal_windows();
    current_script() = this;
}

WindowScript::~WindowScript()
{
    current_script() = m_previous;
}

void WindowScript::answer(QDialog &dialog)
{
    if (is_message_window(dialog)) {
        messages.append(child<QPlainTextEdit>(dialog, "mMessage")->toPlainText());
        if (m_steps.empty() || qstrcmp(dialog.metaObject()->className(), m_steps.front().class_name) != 0) {
            answer_message(dialog);
            return;
        }
    }
    if (m_steps.empty()) {
        ADD_FAILURE() << "no step for the window " << dialog.metaObject()->className() << " \""
                      << dialog.windowTitle().toStdString() << '"';
        press_close_box(dialog);
        return;
    }
    const Step step = std::move(m_steps.front().act);
    m_steps.pop_front(); // before the step runs: the windows it opens take the next steps
    const QPointer<QDialog> guard(&dialog);
    const QString title = dialog.windowTitle();
    const int expected = step(dialog);
    if (!guard || !guard->isVisible())
        return; // it closed itself (or went)
    if (expected != QDialog::Rejected)
        ADD_FAILURE() << "the step for \"" << title.toStdString() << "\" expected the result " << expected
                      << " but left the window open";
    press_close_box(*guard);
}
