// Renders the explorer and the item windows offscreen into PNG files of the build folder, so
// that a person can look at them.
#include "standin_catalogue.h"
#include "item_viewer.h"
#include "window_png.h"

#include "ui/common/window_placement.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_board_edit.h"
#include "ui/editors/frame_board_image.h"
#include "ui/editors/frame_environment.h"
#include "ui/editors/frame_server_edit.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/hardware_lists.h"

#include "find_child.h"
#include "window_script.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Wraps a frame type into a factory that creates a new Frame under the given parent widget.
template <class Frame>
t_edit_frame_factory factory_of()
{
    return [](QWidget *parent) -> Tfr_listable_edit_base * { return new Frame(parent); };
}

class Snapshots : public StandinCatalogue
{
protected:
    // Item editor windows are closed before explorers, so no window a test opened carries over
    // into the next test.
    void TearDown() override
    {
        close_item_editor_windows();
        close_explorers();
    }

    // Opens an editor window for the item using its control list, the save and can-edit operations
    // of t_list_of_nodes, and the default rectangle. It returns the viewer for that item, which
    // each test asserts is not null before using it.
    Tfrm_listable_edit_base *open_viewer(t_list_able *item, const t_edit_frame_factory &factory)
    {
        open_item_editor_window({item->control_list(), item, QString(), &t_list_of_nodes::save_item_operation,
                                 &t_list_of_nodes::can_edit_operation, default_editor_rect},
                                factory);
        return viewer_of(item);
    }
};

TEST_F(Snapshots, ExplorerWithTheCatalogueOpen)
{
    auto *window = create_explorer(&client);
    // Branches are expanded, and two paths are selected before the browser goes to a third, so the
    // picture shows several open levels.
    window->expand_first(true);
    Tfr_class_tree *tree = window->browser()->tree();
    tree->select_path(server_path(QStringLiteral("logins\\alice\\my_folders")));
    tree->select_path(server_path(QStringLiteral("configurations\\architectures")));
    window->browser()->goto_path(server_path(QStringLiteral("configurations\\boards")));
    // save_window_png returns the written file's path, so an empty result means no picture was
    // written.
    EXPECT_FALSE(save_window_png(*window, QStringLiteral("explorer")).isEmpty());
}

TEST_F(Snapshots, ServerViewerAndNewServer)
{
    server->set_control_list(client.get_servers()); // as the server list does for the servers it loads
    Tfrm_listable_edit_base *viewer = open_viewer(server, factory_of<Tfr_server_edit>());
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(save_window_png(*viewer, QStringLiteral("server_viewer")).isEmpty());
    QString editing;
    WindowScript windows;
    // The handler must be queued before unlocking, because the click opens the editor dialog,
    // which this handler captures and then cancels.
    windows.then<Tfrm_listable_edit_base>([&](Tfrm_listable_edit_base &dialog) {
        editing = save_window_png(dialog, QStringLiteral("server_editor"));
        child<QPushButton>(dialog, "btn_cancel_changes")->click();
        return dialog.result();
    });
    child<QPushButton>(*viewer, "btn_unlock")->click();
    EXPECT_FALSE(editing.isEmpty());

    // This server is not in the client's list and is shown only in the new-item window, which is
    // closed with its close box.
    t_server fresh(t_log_callback(), &client);
    fresh.set_address(QStringLiteral("quorbix.example.org"), 55544, true);
    fresh.set_description(QStringLiteral("Quorbix public server"));
    fresh.set_implementation_name(QStringLiteral("server1"));
    QString written;
    windows.then<Tfrm_listable_new_base>([&](Tfrm_listable_new_base &dialog) {
        written = save_window_png(dialog, QStringLiteral("new_server"));
        return int(QDialog::Rejected); // the close box
    });
    // The request passes no save or can-edit operations, since the window is only captured and
    // never accepted.
    run_new_item_window({client.get_servers(), &fresh, QString(), {}, {}, default_editor_rect},
                        factory_of<Tfr_server_edit>());
    EXPECT_FALSE(written.isEmpty());
}

TEST_F(Snapshots, BoardViewerWithItsPicture)
{
    auto *uno = catalogue()->boards()->find_key(QStringLiteral("UNO_LIKE"));
    Tfrm_listable_edit_base *viewer = open_viewer(uno, factory_of<Tfr_board_edit>());
    ASSERT_NE(viewer, nullptr);
    // Tabs 1 and 2 are shown in turn to capture the detail page and the picture page.
    auto *pages = child<QTabWidget>(*viewer, "PageControl1");
    pages->setCurrentIndex(1);
    EXPECT_FALSE(save_window_png(*viewer, QStringLiteral("board_viewer_detail")).isEmpty());
    pages->setCurrentIndex(2);
    EXPECT_FALSE(save_window_png(*viewer, QStringLiteral("board_viewer_image")).isEmpty());

    // The board picture gets a fixed-size host widget, which must be shown before it is captured.
    QWidget host;
    host.resize(240, 180);
    Tfr_board_image *image = create_board_image_with_catalogue(&host, catalogue());
    image->show_board_by_key(QStringLiteral("MEGA_LIKE"));
    host.show();
    EXPECT_FALSE(save_window_png(host, QStringLiteral("board_picture")).isEmpty());
}

TEST_F(Snapshots, ArchitectureViewer)
{
    auto *avr = catalogue()->environments()->find_key(QStringLiteral("AVR"));
    Tfrm_listable_edit_base *viewer = open_viewer(avr, factory_of<Tfr_environment>());
    ASSERT_NE(viewer, nullptr);
    // The architecture viewer is captured on its second tab.
    child<QTabWidget>(*viewer, "PageControl1")->setCurrentIndex(1);
    EXPECT_FALSE(save_window_png(*viewer, QStringLiteral("architecture_viewer")).isEmpty());
}

} // namespace
