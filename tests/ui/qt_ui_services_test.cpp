#include "ui/message_window.h"
#include "ui/modal_runner.h"
#include "ui/qt_ui_services.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(QtUiServices, MessageWindowsAnswerThroughTheInterface)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QStringList captions;
    t_modal_runner_scope runner([&](QDialog &dialog) {
        auto &window = dynamic_cast<TMessageWindowForm &>(dialog);
        captions << window.windowTitle();
        QTimer::singleShot(0, &dialog, [&window] {
            (window.pnlYesNoCancel->isVisible() ? window.btnOk2 : window.btnOk)->click();
        });
        return dialog.exec();
    });
    ui.show_message(QStringLiteral("non timeout error occured boom"));
    EXPECT_TRUE(ui.confirm(QStringLiteral("Logout all accounts?")));
    EXPECT_EQ(ui.ask_yes_no_cancel(QStringLiteral("Save"), QStringLiteral("Save changes?")), 1);
    EXPECT_TRUE(ui.show_error(QStringLiteral("Internal Error")));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Information"), QStringLiteral("Confirm"),
                                     QStringLiteral("Save"), QStringLiteral("Error")}));
}

TEST(QtUiServices, ItemWindowsGoToTheInstalledOpeners)
{
    t_qt_ui_services services;
    // Nothing installed: nothing opens and no item is saved.
    services.open_item_editor(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}, {},
                              default_editor_rect);
    services.open_explorer(nullptr);
    EXPECT_FALSE(services.new_item_dialog(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}));

    QStringList calls;
    services.set_item_editor_opener([&](t_list_of_nodes *, t_list_able *, const QString &frame,
                                        const t_item_operation &, const t_item_operation &,
                                        const t_editor_bounds &bounds) {
        calls << QStringLiteral("editor %1 %2").arg(frame).arg(bounds.cascades());
    });
    services.set_new_item_runner([&](t_list_of_nodes *, t_list_able *, const QString &frame,
                                     const t_item_operation &) {
        calls << QStringLiteral("new %1").arg(frame);
        return true;
    });
    services.set_explorer_opener([&](t_list_able *) { calls << QStringLiteral("explorer"); });

    services.open_item_editor(nullptr, nullptr, QStringLiteral("Tfr_board_edit"), {}, {},
                              default_editor_rect);
    EXPECT_TRUE(services.new_item_dialog(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}));
    services.open_explorer(nullptr);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor Tfr_board_edit 1"),
                                  QStringLiteral("new Tfr_generic_edit"), QStringLiteral("explorer")}));
}

} // namespace
