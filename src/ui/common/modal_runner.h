#pragma once

#include <functional>

class QDialog;

// Shows a dialog modally and answers its result. The IDE runs QDialog::exec(); tests install
// a runner that inspects the dialog and answers it, so no test ever blocks on a window.
using t_modal_runner = std::function<int(QDialog &)>;

// Runs the dialog through the installed runner (QDialog::exec() when none is installed).
int run_modal(QDialog &dialog);

// Installs a runner (an empty one restores QDialog::exec()) and gives back the previous one.
t_modal_runner set_modal_runner(t_modal_runner runner);

// Installs a runner for its own lifetime.
class t_modal_runner_scope
{
public:
    explicit t_modal_runner_scope(t_modal_runner runner)
        : m_previous(set_modal_runner(std::move(runner)))
    {
    }
    ~t_modal_runner_scope() { set_modal_runner(std::move(m_previous)); }
    t_modal_runner_scope(const t_modal_runner_scope &) = delete;
    t_modal_runner_scope &operator=(const t_modal_runner_scope &) = delete;

private:
    t_modal_runner m_previous;
};
