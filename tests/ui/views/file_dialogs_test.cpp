// The server Save As and Select File dialogs over a folder tree built in memory.
#include "test_folders.h"

#include "ui/views/form_server_file_dialogs.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"
#include "user_input.h"
#include "window_script.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// my_folders (readme.txt) / projects (main.c, blink.h) / projects / demo
class FileDialogs : public ::testing::Test
{
protected:
    // Builds the folder tree shown above in memory. projects is kept so that tests can add to it
    // later, and every entry goes through the folder list's own operations.
    FileDialogs()
    {
        add_document(*top, QStringLiteral("readme.txt"));
        projects = add_folder(*top, QStringLiteral("projects"));
        add_document(*projects, QStringLiteral("main.c"));
        add_document(*projects, QStringLiteral("blink.h"));
        add_folder(*projects, QStringLiteral("demo"));
    }

    // The dialogs embed the list and tree frames; these helpers fetch the frames by object name.
    static QTreeWidget *rows(QWidget &dialog) { return child<QTreeWidget>(dialog, "lv_class_list"); }
    static QTreeWidget *folders(QWidget &dialog) { return child<QTreeWidget>(dialog, "tv_class"); }

    FakeUiServices ui;
    std::unique_ptr<t_directory> top = make_top_folder();
    t_directory *projects = nullptr;
};

// server_file_name drops the leading \my_folders part of the folder path and joins the rest to the
// name with a backslash. For the top folder itself, only the name is left.
TEST(ServerFileName, IsThePathBelowMyFoldersAndTheName)
{
    EXPECT_EQ(server_file_name(QStringLiteral("\\my_folders\\a"), QStringLiteral("b.c")), "a\\b.c");
    EXPECT_EQ(server_file_name(QStringLiteral("\\my_folders\\a\\deep"), QStringLiteral("b.c")), "a\\deep\\b.c");
    EXPECT_EQ(server_file_name(QStringLiteral("\\my_folders"), QStringLiteral("b.c")), "b.c");
}

TEST_F(FileDialogs, SaveAsTakesOnlyAFreeValidNameInAFolder)
{
    struct Case
    {
        const char *name;
        bool ok;
    };
    // OK needs a name that is not empty and has no blank. It must not be taken in the folder by a
    // document or a subfolder, compared without case (MAIN.C, demo), and project_name_is_new must
    // accept it.
    const Case cases[] = {
        {"new.c", true},   {"main.c", false}, {"MAIN.C", false}, {"demo", false},
        {"two words.c", false}, {"", false},  {"taken.c", false},
    };
    auto dialog = create_save_as_dlg(top.get());
    // Replaces the dialog's project-name check, so that only taken.c counts as used.
    dialog->project_name_is_new = [](const QString &name) { return name != QStringLiteral("taken.c"); };
    WindowScript windows;
    windows.then<Tfrm_save_as_dlg>([&](Tfrm_save_as_dlg &shown) {
        EXPECT_EQ(shown.windowTitle(), "Save As");
        auto *name = child<QLineEdit>(shown, "e_file_name");
        EXPECT_EQ(name->text(), "main.c") << "the dialog starts with the path's file name";
        EXPECT_EQ(dialog->browser()->get_path(), "\\my_folders\\projects");
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            type_into(name, QString::fromLatin1(c.name));
            EXPECT_EQ(child<QPushButton>(shown, "btnOk")->isEnabled(), c.ok);
        }
        type_into(name, QStringLiteral("new.c"));
        child<QPushButton>(shown, "btnOk")->click();
        return shown.result();
    });
    // The path given to execute selects its folder, projects, and fills the name field with
    // main.c. The answer joins that folder, below my_folders, with the typed name: projects\new.c.
    ASSERT_TRUE(dialog->execute(QStringLiteral("projects\\main.c")));
    EXPECT_EQ(dialog->get_filename(), "projects\\new.c");

    // A folder must be selected: a document row does not count, the tree's folder does; the
    // user clicks it.
    add_document(*projects, QStringLiteral("new.c"));
    // new.c now exists in projects, so typing it there disables OK. Choosing my_folders in the
    // tree gives a bare name, and clicking a document row afterwards keeps the tree's folder as
    // the target.
    windows.then<Tfrm_save_as_dlg>([&](Tfrm_save_as_dlg &shown) {
        click_item(*folders(shown), item_showing(*folders(shown), QStringLiteral("my_folders")));
        type_into(child<QLineEdit>(shown, "e_file_name"), QStringLiteral("notes.txt"));
        EXPECT_TRUE(shown.ok_enabled());
        EXPECT_EQ(shown.get_filename(), "notes.txt");
        click_item(*rows(shown), item_showing(*rows(shown), QStringLiteral("readme.txt")));
        EXPECT_TRUE(shown.ok_enabled()) << "the tree's folder still counts";
        click_item(*folders(shown), item_showing(*folders(shown), QStringLiteral("projects")));
        type_into(child<QLineEdit>(shown, "e_file_name"), QStringLiteral("new.c"));
        EXPECT_FALSE(shown.ok_enabled()) << "a file just saved is not free any more";
        child<QPushButton>(shown, "btnCancel")->click();
        return shown.result();
    });
    // Cancel makes execute answer false.
    EXPECT_FALSE(dialog->execute(QStringLiteral("projects\\main.c")));
}

// Select File answers document rows only. Clicking the folder demo (row 2) alone leaves OK
// disabled; Ctrl+clicking rows 1 and 0 adds blink.h and main.c to the selection.
TEST_F(FileDialogs, SelectFileAnswersDocumentsOnly)
{
    auto dialog = create_select_file_dlg(top.get());
    WindowScript windows;
    windows.then<Tfrm_select_file_dlg>([&](Tfrm_select_file_dlg &shown) {
        EXPECT_EQ(shown.windowTitle(), "Select File");
        auto *view = rows(shown);
        EXPECT_EQ(dialog->browser()->get_path(), "\\my_folders\\projects");
        auto *ok = child<QPushButton>(shown, "btnOk");
        click_item(*view, view->topLevelItem(2)); // the folder demo
        EXPECT_FALSE(ok->isEnabled()) << "a folder row keeps OK disabled";
        click_item(*view, view->topLevelItem(1), Qt::ControlModifier);
        click_item(*view, view->topLevelItem(0), Qt::ControlModifier);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        return shown.result();
    });
    ASSERT_TRUE(dialog->execute(QStringLiteral("projects\\main.c")));
    ASSERT_EQ(dialog->get_selected_count(), 2) << "the selected folder is not answered";
    EXPECT_EQ(dialog->get_selected_filename(0), "projects\\main.c");
    // Selected files come back in row order, not click order: row 1 was clicked before row 0.
    EXPECT_EQ(dialog->get_selected_filename(1), "projects\\blink.h");

    windows.then<Tfrm_select_file_dlg>([](Tfrm_select_file_dlg &shown) {
        double_click_item(*rows(shown), rows(shown)->topLevelItem(0));
        return shown.result();
    });
    // A path that starts with \my_folders is accepted as well. A double click on row 0,
    // readme.txt, accepts the dialog without OK.
    ASSERT_TRUE(dialog->execute(QStringLiteral("\\my_folders\\readme.txt")));
    EXPECT_EQ(dialog->get_selected_count(), 1);
    EXPECT_EQ(dialog->get_selected_filename(0), "readme.txt") << "a double click on a document accepts it";
}

} // namespace
