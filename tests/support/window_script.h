#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Answers the modal windows that the code under test runs, inside their real QDialog::exec():
// when a window comes up modally, a step is posted into its modal loop and acts on it like a
// user, and the window closes itself through its own buttons (delete-on-close and all). Every
// message window has its text kept (as the window shows it: line breaks as LF) and is answered
// with OK (a Yes/No/Cancel one, which has no OK, with Cancel) unless the next step is for a
// message window; every other window takes the next step of the script, in order. A step gives back the result it expects: a window it left open
// is closed with its close box, which must be what the step expected (Rejected). A window
// without a step fails the test and is closed with its close box.
//
// The last script made answers while it lives; with none alive, a modal window fails the test
// and is closed, so no test ever waits on a window.
class WindowScript
{
public:
    using Step = std::function<int(QDialog &)>;

    WindowScript();
    ~WindowScript();
    WindowScript(const WindowScript &) = delete;
    WindowScript &operator=(const WindowScript &) = delete;

    // The next window must be a T; the step acts on it. A step for the message window's class
    // answers the next message window instead of OK.
    template <class T>
    void then(std::function<int(T &)> step)
    {
        m_steps.push_back({T::staticMetaObject.className(), [step](QDialog &dialog) {
            auto *window = qobject_cast<T *>(&dialog);
            if (!window) {
                ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", got "
                              << dialog.metaObject()->className() << " \"" << dialog.windowTitle().toStdString()
                              << '"';
                return int(QDialog::Rejected);
            }
            return step(*window);
        }});
    }

    bool done() const { return m_steps.empty(); }

    QStringList messages; // the texts of the message windows, in order

    // Answers the window that came up modally (called from inside its modal loop).
    void answer(QDialog &dialog);

private:
    struct t_step
    {
        const char *class_name;
        Step act;
    };

    std::deque<t_step> m_steps;
    WindowScript *m_previous = nullptr;
};

// Installs the watch on modal windows for the whole test program (the test main does).
void watch_modal_windows();

// Closes the window as its close box does, and makes sure its modal loop ends.
void press_close_box(QDialog &dialog);

// Types the text into the edit as the keyboard would, after emptying it.
inline void type_into(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}
