// Renaming a server document from the explorer through the IDE's real windows, against the
// stand-in on loopback: the document's row, its Properties from the row's popup, Edit, the new
// name typed, Save && Close. The server refuses to take a file away from the project that lists
// it, and its reason reaches the user in an information window; a file no project lists is
// renamed.
#include "account/account_windows_fixture.h"
#include "item_viewer.h"

#include "ui/common/window_placement.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/shell/item_windows.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"
#include "ui/views/node_fill.h"

#include "server/directory_class.h"

#include "user_input.h"

#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

namespace {

class DocumentRenameRoad : public AccountWindows
{
protected:
    void SetUp() override
    {
        register_item_windows(windows.services.frames());
        explorer_cascade().reset();
        add_member(QStringLiteral("alice"));
        alice = log_in(QStringLiteral("alice"));
        ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
    }
    void TearDown() override
    {
        close_item_editor_windows();
        close_explorers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QStringList row_names(const QTreeWidget &rows)
    {
        QStringList names;
        for (int i = 0; i < rows.topLevelItemCount(); ++i)
            names << rows.topLevelItem(i)->text(0);
        return names;
    }

    // The document's row in the explorer's list, its Properties, Edit, the new name and Save &&
    // Close; a refused save leaves the editor open with the typed name, and Cancel Changes (which
    // asks before it drops the typed name) then ends it.
    void rename_from_its_row(Tfrm_klient_explorer &explorer, const QString &name, const QString &new_name)
    {
        auto *rows = child<QTreeWidget>(*explorer.browser()->list(), "lv_class_list");
        QTreeWidgetItem *row = item_showing(*rows, name);
        ASSERT_NE(row, nullptr) << row_names(*rows).join(' ').toStdString();
        t_list_able *document = object_of(row);
        right_click_item(*rows, row);
        ASSERT_TRUE(click_menu_entry(*child<QMenu>(*explorer.browser()->list(), "pop_listable"),
                                     QStringLiteral("&Properties")));
        Tfrm_listable_edit_base *viewer = viewer_of(document);
        ASSERT_NE(viewer, nullptr) << "the document's viewer opened";
        script.then<Tfrm_listable_edit_base>([new_name](Tfrm_listable_edit_base &w) {
            retype(child<QLineEdit>(w, "e_name"), new_name);
            click_button(child<QPushButton>(w, "btn_save_and_close"));
            if (w.isVisible())
                click_button(child<QPushButton>(w, "btn_cancel_changes"));
            return w.result();
        });
        click_button(child<QPushButton>(*viewer, "btn_unlock"));
        ASSERT_TRUE(script.done());
        if (Tfrm_listable_edit_base *left = viewer_of(document))
            click_button(child<QPushButton>(*left, "btn_close"));
    }

    t_root_account *alice = nullptr;
};

TEST_F(DocumentRenameRoad, AFileItsProjectListsKeepsItsNameAndTheUserIsToldWhy)
{
    auto proxy = standin.proxy();
    ASSERT_TRUE(proxy->exec_create_nuvel_folder(*alice->session(), QStringLiteral("\\hello"), t_soap_group_account_info()));
    ASSERT_EQ(proxy->exec_create_project_from_template(*alice->session(), t_soap_group_account_info(),
                                                       QStringLiteral("hello"), QStringLiteral("hello"),
                                                       QStringLiteral("CPP_PC_HELLO")),
              QStringLiteral("hello\\hello.project"))
        << alice->session()->error_message.toStdString();
    t_soap_project_file_message message;
    message.name = alice->session()->name;
    t_soap_project_header header;
    header.name = QStringLiteral("hello\\hello.project");
    t_soap_source notes;
    notes.name = QStringLiteral("notes.txt");
    notes.text = QStringLiteral("not part of the project\n");
    ASSERT_TRUE(proxy->exec_save_file(message, header, notes, t_soap_group_account_info()));

    Tfrm_klient_explorer *explorer = create_explorer(&client);
    explorer->expand_first(true);
    ASSERT_TRUE(explorer->browser()->goto_path(QStringLiteral("\\nuvels\\") + server->name()
                                               + QStringLiteral("\\logins\\alice\\my_folders\\hello")));
    auto *rows = child<QTreeWidget>(*explorer->browser()->list(), "lv_class_list");

    rename_from_its_row(*explorer, QStringLiteral("greeting.h"), QStringLiteral("helpers.h"));
    EXPECT_EQ(script.messages, (QStringList{"greeting.h is a file of project hello; remove it from the project first",
                                            "Lose changes?"}))
        << "the refusal, then Cancel Changes over the typed name";
    EXPECT_TRUE(row_names(*rows).contains(QStringLiteral("greeting.h")));
    EXPECT_FALSE(row_names(*rows).contains(QStringLiteral("helpers.h")));

    script.messages.clear();
    rename_from_its_row(*explorer, QStringLiteral("notes.txt"), QStringLiteral("readme.txt"));
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('|').toStdString();
    EXPECT_TRUE(row_names(*rows).contains(QStringLiteral("readme.txt")));
    EXPECT_FALSE(row_names(*rows).contains(QStringLiteral("notes.txt")));

    // The server holds what the explorer shows.
    auto documents = proxy->exec_get_array_nuvel_document(*alice->session(), QStringLiteral("hello"), QString(),
                                                          t_soap_group_account_info());
    ASSERT_NE(documents, nullptr);
    QStringList names;
    for (int i = 0; i < documents->length(); ++i)
        names << documents->get_item(i).name;
    EXPECT_EQ(names, (QStringList{"greeting.h", "hello.project", "main.cpp", "readme.txt"}));
}

} // namespace
