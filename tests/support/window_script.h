#pragma once

#include "ui/common/message_window.h"
#include "ui/common/modal_runner.h"

#include "find_child.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Answers the modal windows that the code under test opens. Every message window is answered
// with OK and its text kept (as the window shows it: line breaks as LF); every other window takes the next step of the script, in order,
// while it is shown (offscreen). A step acts on the window like a user and gives back its
// modal result: the window's own result once a button closed it, or Rejected for the close
// box. A window without a step fails the test and is cancelled.
class WindowScript
{
public:
    using Step = std::function<int(QDialog &)>;

    WindowScript()
        : m_runner([this](QDialog &dialog) { return answer(dialog); })
    {
    }

    // The next window must be a T; the step acts on it.
    template <class T>
    void then(std::function<int(T &)> step)
    {
        m_steps.push_back([step](QDialog &dialog) {
            auto *window = qobject_cast<T *>(&dialog);
            if (!window) {
                ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", got "
                              << dialog.metaObject()->className() << " \"" << dialog.windowTitle().toStdString()
                              << '"';
                return int(QDialog::Rejected);
            }
            return step(*window);
        });
    }

    bool done() const { return m_steps.empty(); }

    QStringList messages; // the texts of the message windows, in order

private:
    int answer(QDialog &dialog)
    {
        if (auto *message = qobject_cast<TMessageWindowForm *>(&dialog)) {
            messages.append(child<QPlainTextEdit>(*message, "mMessage")->toPlainText());
            return mr_ok;
        }
        if (m_steps.empty()) {
            ADD_FAILURE() << "no step for the window \"" << dialog.windowTitle().toStdString() << '"';
            return QDialog::Rejected;
        }
        const Step step = std::move(m_steps.front());
        m_steps.pop_front(); // before the step runs: the windows it opens take the next steps
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QCoreApplication::processEvents();
        const int result = step(dialog);
        dialog.hide();
        return result;
    }

    std::deque<Step> m_steps;
    t_modal_runner_scope m_runner;
};

// Types the text into the edit as the keyboard would, after emptying it.
inline void type_into(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}
