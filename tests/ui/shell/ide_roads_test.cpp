// The IDE's own windows behind the UI services: the main window opens the first explorer, and a
// user adds, edits and deletes a registered server through the explorer and the item windows.
#include "ui/common/message_window.h"
#include "ui/common/window_placement.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/shell/item_windows.h"
#include "ui/shell/klinet_as_window_main.h"
#include "ui/shell/qt_ui_services.h"
#include "ui/views/frame_class_combobox.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"

#include "model/app_settings.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "find_child.h"
#include "item_viewer.h"
#include "qt_printers.h"
#include "temp_home.h"
#include "window_script.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Collects the text of every tree item depth-first, nested ones included, so a server can be found
// by name anywhere in the tree.
QStringList tree_names(const Tfrm_klient_explorer &window)
{
    QStringList names;
    auto *view = window.browser()->tree()->findChild<QTreeWidget *>(QStringLiteral("tv_class"));
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        names << (*it)->text(0);
    return names;
}

class IdeRoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings files are prepared for this configuration name inside TempHome.
        // check_settings_files reports any problem through error.
        create_configurations("quorbix_ide_V3x");
        QString error;
        ASSERT_TRUE(check_settings_files(error)) << error.toStdString();
        // The item windows are registered with the services' frames, so item editors open as real
        // windows.
        register_item_windows(services.frames());
        set_ui_services(&services);
        // Each test's first explorer starts on the cascade's first place.
        explorer_cascade().reset();
    }
    void TearDown() override
    {
        // Windows are closed and main is destroyed while services is still installed, so their
        // teardown can still reach it. Only then is the service pointer cleared.
        close_item_editor_windows();
        close_explorers();
        main.reset();
        set_ui_services(nullptr);
    }

    TempHome home;
    t_qt_ui_services services;
    WindowScript script; // message windows are answered with OK
    // A reference to the script's record of every message text, in the order the messages
    // appeared.
    const QStringList &messages = script.messages;
    std::unique_ptr<Tfrm_main> main;
};

TEST_F(IdeRoads, ExploreAddEditAndDeleteAServer)
{
    main = std::make_unique<Tfrm_main>();
    main->exit_pause_ms = 0;
    main->show();
    main->open_first_explorer();
    ASSERT_NE(main_explorer(), nullptr) << "the main window opened its first explorer";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The first activation loads the client, and on a first start it registers one server.
    main->first_activation();
    t_list_server *servers = main->client()->get_servers();
    ASSERT_EQ(servers->count(), 1) << "the first start registered the public server";
    t_server *first = servers->server(0);
    EXPECT_EQ(main_explorer()->get_selected_server(), first);
    EXPECT_TRUE(tree_names(*main_explorer()).contains(first->name()));

    child<QAction>(*main, "ac_explore")->trigger();
    ASSERT_EQ(explorer_windows().size(), 2u);
    Tfrm_klient_explorer *explorer = explorer_windows().back();
    // The explorer opened by the main window's Explore action starts on the servers group.
    EXPECT_EQ(explorer->browser()->tree()->get_selected_object(), main->client()->servers_node());

    // Add: the New Item window with the server frame.
    script.then<Tfrm_listable_new_base>([](Tfrm_listable_new_base &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "New Item");
        child<QLineEdit>(dialog, "e_address")->setText(QStringLiteral("10.0.0.5"));
        child<QSpinBox>(dialog, "se_port")->setValue(6000);
        child<QPushButton>(dialog, "btn_save_changes")->click();
        return dialog.result();
    });
    child<QAction>(*explorer, "ac_new_nuvel")->trigger();
    ASSERT_EQ(servers->count(), 2);
    t_server *added = servers->server(1);
    // The server's name is built as "tcp:" + address + ":" + port from the two fields typed in.
    EXPECT_EQ(added->name(), "tcp:10.0.0.5:6000");
    EXPECT_TRUE(tree_names(*explorer).contains("tcp:10.0.0.5:6000")) << "the explorer shows it at once";

    // Edit: its Properties open a viewer; Edit and Apply save it and show it again.
    added->show_editor();
    // show_editor opens a viewer, not an editor. Its Unlock button opens the editing window that
    // the next script answers.
    Tfrm_listable_edit_base *viewer = viewer_of(added);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Displaying : tcp:10.0.0.5:6000");
    script.then<Tfrm_listable_edit_base>([](Tfrm_listable_edit_base &dialog) {
        child<QSpinBox>(dialog, "se_port")->setValue(6001);
        child<QPushButton>(dialog, "btn_apply")->click();
        return dialog.result();
    });
    child<QPushButton>(*viewer, "btn_unlock")->click();
    // Apply saves the server, so its name takes the new port and the viewer's title changes with
    // it.
    EXPECT_EQ(added->name(), "tcp:10.0.0.5:6001");
    ASSERT_NE(viewer_of(added), nullptr);
    EXPECT_EQ(viewer_of(added)->windowTitle(), "Displaying : tcp:10.0.0.5:6001");
    EXPECT_TRUE(tree_names(*explorer).contains("tcp:10.0.0.5:6001"));
    t_klient reread{t_log_callback()};
    // A fresh client reading the settings back proves the change reached the registered-server
    // file and not only memory.
    reread.load();
    ASSERT_EQ(reread.get_servers()->count(), 2);
    EXPECT_EQ(reread.get_servers()->server(1)->port(), 6001) << "the registered servers were written back";

    // Delete: asked, removed, and its viewer and nodes go with it.
    servers->delete_item(added);
    // Deleting asks first, and the script answers the message with OK.
    EXPECT_EQ(messages.last(), "Delete item : tcp:10.0.0.5:6001");
    EXPECT_EQ(servers->count(), 1);
    // Windows closed with deleteLater are destroyed here, so the scan below does not find a viewer
    // that is only waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.cbegin(), windows.cend(),
                             [](QWidget *window) { return qobject_cast<Tfrm_listable_edit_base *>(window); }))
        << "the deleted server's viewer closed";
    EXPECT_FALSE(tree_names(*explorer).contains("tcp:10.0.0.5:6001"));
    // The servers combo drops the deleted server together with the tree node.
    EXPECT_EQ(explorer->servers_combo()->findChild<QComboBox *>()->count(), 1);
}

} // namespace
