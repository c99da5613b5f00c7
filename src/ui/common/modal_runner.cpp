#include "modal_runner.h"

#include <QDialog>

#include <utility>

namespace {

t_modal_runner &installed_runner()
{
    static t_modal_runner runner;
    return runner;
}

} // namespace

int run_modal(QDialog &dialog)
{
    // A copy, so a runner that installs another one while it runs stays alive.
    const t_modal_runner runner = installed_runner();
    return runner ? runner(dialog) : dialog.exec();
}

t_modal_runner set_modal_runner(t_modal_runner runner)
{
    return std::exchange(installed_runner(), std::move(runner));
}
