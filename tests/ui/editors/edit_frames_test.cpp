// The edit frames of servers, accounts, folders, documents and libraries, and the generic one.
#include "fake_account.h"
#include "test_folders.h"

#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_directory_edit.h"
#include "ui/editors/frame_generic_edit.h"
#include "ui/editors/frame_library_edit.h"
#include "ui/editors/frame_server_edit.h"

#include "model/app_settings.h"
#include "model/libraries/client_library.h"
#include "model/libraries/library_containers.h"
#include "model/libraries/library_lists.h"
#include "protocol/soap_records.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"
#include "temp_home.h"
#include "user_input.h"
#include "window_script.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// True when the given colour role is pure red. The generic frame marks a bad name in Text, the
// folder frame in Base.
bool shows_red(const QLineEdit *edit, QPalette::ColorRole role)
{
    return edit->palette().color(role) == QColor(Qt::red);
}

TEST(GenericFrame, TheNameMustBeAnIdentifier)
{
    // A name to type, whether the frame should call it valid, and whether the field should turn
    // red.
    struct Case
    {
        const char *name;
        bool valid;
        bool red;
    };
    // Valid names use letters, digits and underscore with no leading digit. "café" fails although
    // it is made of letters. The empty name is invalid but not marked red.
    const Case cases[] = {
        {"blink", true, false},  {"_private", true, false}, {"Blink2", true, false}, {"2blink", false, true},
        {"a b", false, true},    {"café", false, true},     {"", false, false},
    };
    FakeUiServices ui;
    t_list_able item{t_log_callback()};
    item.set_name(QStringLiteral("start"));
    Tfr_generic_edit frame;
    frame.set_item(&item);
    frame.unlock();
    auto *name = child<QLineEdit>(frame, "e_name");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        name->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(frame.is_valid(), c.valid);
        EXPECT_EQ(shows_red(name, QPalette::Text), c.red);
        // After every change, including one to an invalid name, the frame counts as modified.
        EXPECT_TRUE(frame.modified());
    }
    // Saving writes the last text typed, the empty name, even though it was invalid.
    frame.save_item();
    EXPECT_EQ(item.name(), "");
}

class ServerFrame : public ::testing::Test
{
protected:
    // Creates the configurations under the temporary home before any test builds servers.
    void SetUp() override { create_configurations("quorbix_ide_V3x"); }

    // Builds a server for the fixture's client with the in-process flag, the address and port and
    // the implementation "server1". It adds the server to the client's list and returns the
    // pointer the list gives back.
    t_server *add(const QString &address, int port, bool in_process = false)
    {
        auto server = std::make_unique<t_server>(t_log_callback(), &client);
        server->set_auto_local(in_process);
        server->set_address(address, port, true);
        server->set_implementation_name(QStringLiteral("server1"));
        return client.get_servers()->add_item(std::move(server));
    }

    TempHome home;
    FakeUiServices ui;
    t_klient client{t_log_callback()};
};

TEST_F(ServerFrame, ConnectionFieldsAreReadOnlyWhileConnected)
{
    struct Case
    {
        bool connected;
        bool unlocked;
        bool connection_editable; // address, port, implementation name, transport, hosting
        bool description_editable;
        bool show_editable;
        bool hint;
    };
    // Connection fields are editable only when unlocked and not connected, and the description
    // follows them. Show-packages needs only unlocking. The hint appears only when a connected
    // server is unlocked.
    const Case cases[] = {
        {false, false, false, false, false, false},
        {false, true, true, true, true, false},
        {true, false, false, false, false, false},
        {true, true, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << ", unlocked " << c.unlocked);
        // A new message recorder for each case, so the hint is counted for that case alone.
        FakeUiServices script;
        // Port 5000 plus the case index (&c - cases, 0 to 3) gives each case's server its own
        // address and port.
        t_server *server = add(QStringLiteral("10.0.0.1"), 5000 + int(&c - cases));
        QStringList journal;
        if (c.connected)
            FakeAccount::log_in(*server, QStringLiteral("ann"), &journal);
        Tfr_server_edit frame;
        frame.set_list(client.get_servers());
        frame.set_item(server);
        if (c.unlocked)
            frame.unlock();
        EXPECT_EQ(script.texts("information"),
                  c.hint ? QStringList{"Hint: Connection info cannot be modified while connected."} : QStringList{});
        EXPECT_EQ(child<QCheckBox>(frame, "cb_is_active")->isChecked(), c.connected);
        EXPECT_FALSE(child<QCheckBox>(frame, "cb_is_active")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(frame, "e_name")->isReadOnly());
        EXPECT_EQ(!child<QLineEdit>(frame, "e_address")->isReadOnly(), c.connection_editable);
        EXPECT_EQ(!child<QSpinBox>(frame, "se_port")->isReadOnly(), c.connection_editable);
        EXPECT_EQ(!child<QLineEdit>(frame, "e_implementation_name")->isReadOnly(), c.connection_editable);
        EXPECT_EQ(child<QComboBox>(frame, "cb_transport")->isEnabled(), c.connection_editable);
        EXPECT_EQ(child<QGroupBox>(frame, "RadioGroup1")->isEnabled(), c.connection_editable);
        EXPECT_EQ(!child<QPlainTextEdit>(frame, "m_description")->isReadOnly(), c.description_editable);
        EXPECT_EQ(child<QCheckBox>(frame, "cb_show_packages")->isEnabled(), c.show_editable);
        EXPECT_FALSE(frame.modified()) << "a loaded server starts unchanged";
        // Drops the logins this case added before the next case.
        if (c.connected)
            server->logins()->remove_all();
    }
}

TEST_F(ServerFrame, NoSecondInProcessServerAndNoSecondAddressAndPort)
{
    t_server *public_server = add(QStringLiteral("10.0.0.1"), 5000);
    t_server *inside = add(QStringLiteral("127.0.0.1"), 55544, true);
    // A server that is not in the client's list, edited as a new one.
    t_server fresh(t_log_callback(), &client);
    fresh.set_address(QStringLiteral("10.0.0.9"), 80, true);
    struct Case
    {
        const char *what;
        t_server *edited;
        bool internal;
        const char *address;
        int port;
        bool valid;
    };
    // A duplicate address and port, an empty address or a second in-process server make the frame
    // invalid. The same address on another port is valid. So is the in-process server itself, or a
    // server keeping its own address and port, so a server is not compared with itself.
    const Case cases[] = {
        {"the address and port of another", &fresh, false, "10.0.0.1", 5000, false},
        {"the same address on another port", &fresh, false, "10.0.0.1", 5001, true},
        {"no address", &fresh, false, "", 5001, false},
        {"a second in-process server", &fresh, true, "10.0.0.9", 80, false},
        {"the in-process server itself", inside, true, "127.0.0.1", 55544, true},
        {"a server keeping its own address", public_server, false, "10.0.0.1", 5000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tfr_server_edit frame;
        frame.set_list(client.get_servers());
        frame.set_item(c.edited);
        frame.unlock();
        child<QLineEdit>(frame, "e_address")->setText(QString::fromLatin1(c.address));
        child<QSpinBox>(frame, "se_port")->setValue(c.port);
        // The first radio button picks an external server, the second the in-process one.
        frame.findChildren<QRadioButton *>().at(c.internal ? 1 : 0)->click();
        EXPECT_EQ(frame.is_valid(), c.valid);
    }
}

TEST_F(ServerFrame, TheNameFollowsTheAddressAndSavingMovesTheServer)
{
    t_server *server = add(QStringLiteral("10.0.0.1"), 5000);
    Tfr_server_edit frame;
    frame.set_list(client.get_servers());
    frame.set_item(server);
    frame.unlock();
    auto *name = child<QLineEdit>(frame, "e_name");
    // The name is transport:address:port.
    EXPECT_EQ(name->text(), "tcp:10.0.0.1:5000");
    child<QComboBox>(frame, "cb_transport")->setCurrentIndex(1);
    child<QSpinBox>(frame, "se_port")->setValue(8080);
    EXPECT_EQ(name->text(), "http:10.0.0.1:8080");
    EXPECT_TRUE(frame.modified());

    frame.findChildren<QRadioButton *>().at(1)->click(); // "Internal Library"
    EXPECT_EQ(name->text(), "tcp:127.0.0.1:55544");
    child<QPlainTextEdit>(frame, "m_description")->setPlainText(QStringLiteral("inside"));
    child<QCheckBox>(frame, "cb_show_packages")->setChecked(false);
    frame.save_item();
    EXPECT_EQ(server->ip_address(), "127.0.0.1");
    EXPECT_EQ(server->port(), 55544);
    EXPECT_TRUE(server->is_tcp());
    EXPECT_TRUE(server->auto_local());
    EXPECT_EQ(server->name(), "tcp:127.0.0.1:55544") << "setting the address renames the server";
    EXPECT_EQ(server->description(), "inside");
    EXPECT_FALSE(server->show_data());

    // The snapshot taken before a save puts the server back where it was, name included.
    Tfr_server_edit again;
    again.set_list(client.get_servers());
    again.set_item(server);
    // snapshot_item returns a function that puts the server back as it was at this call.
    const std::function<void()> restore = again.snapshot_item();
    again.unlock();
    again.findChildren<QRadioButton *>().at(0)->click();
    child<QLineEdit>(again, "e_address")->setText(QStringLiteral("10.1.1.1"));
    again.save_item();
    EXPECT_EQ(server->name(), "tcp:10.1.1.1:55544");
    restore();
    EXPECT_EQ(server->name(), "tcp:127.0.0.1:55544");
    EXPECT_EQ(server->ip_address(), "127.0.0.1");
    EXPECT_TRUE(server->auto_local());
}

TEST_F(ServerFrame, AFailedSaveGivesBackEveryFieldTheFrameWrote)
{
    t_server *server = add(QStringLiteral("10.0.0.1"), 5000);
    server->set_description(QStringLiteral("outside"));
    server->set_show_data(true);
    // The registered servers cannot be written: a folder holds the file's place.
    ASSERT_TRUE(QDir().mkpath(app_configurations().get_data_dir() + QLatin1Char('/') + registered_server_file));

    // Opens the server list's editor window, then takes the visible list editor among the
    // top-level windows.
    open_item_editor_window({client.get_servers(), server, QStringLiteral("Tfr_server_edit"),
                             &t_list_of_nodes::save_item_operation, &t_list_of_nodes::can_edit_operation,
                             default_editor_rect},
                            [](QWidget *parent) -> Tfr_listable_edit_base * { return new Tfr_server_edit(parent); });
    QWidget *viewer = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<Tfrm_listable_edit_base *>(window) && window->isVisible())
            viewer = window;
    }
    ASSERT_TRUE(viewer);
    ui.confirm_answers = {true}; // "Lose changes?"
    WindowScript windows;
    // The script changes hosting, implementation name, description and show-packages, then presses
    // Save and Close. After the refused save, it cancels; the confirm answer accepts losing the
    // changes.
    windows.then<Tfrm_listable_edit_base>([&](Tfrm_listable_edit_base &editor) {
        click_button(editor.findChildren<QRadioButton *>().at(1)); // "Internal Library"
        retype(child<QLineEdit>(editor, "e_implementation_name"), QStringLiteral("inside_one"));
        retype(child<QPlainTextEdit>(editor, "m_description"), QStringLiteral("inside"));
        click_button(child<QCheckBox>(editor, "cb_show_packages"));
        click_button(child<QPushButton>(editor, "btn_save_and_close"));
        EXPECT_TRUE(editor.isVisible()) << "a refused save keeps the editor open";
        EXPECT_EQ(child<QLineEdit>(editor, "e_implementation_name")->text(), "inside_one") << "with the edits";
        click_button(child<QPushButton>(editor, "btn_cancel_changes"));
        return editor.result();
    });
    // Unlocking the viewer opens the editing window the script handles.
    click_button(child<QPushButton>(*viewer, "btn_unlock"));
    close_item_editor_windows();
    // Deletes the closed windows now, before the server is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // One information message reports the failed write, and every field the frame wrote is back to
    // its earlier value, including the name built from the address.
    ASSERT_EQ(ui.count("information"), 1);
    EXPECT_TRUE(ui.texts("information").first().startsWith("Could not save the registered servers:"));
    EXPECT_FALSE(server->auto_local());
    EXPECT_EQ(server->implementation_name(), "server1");
    EXPECT_EQ(server->ip_address(), "10.0.0.1");
    EXPECT_EQ(server->port(), 5000);
    EXPECT_TRUE(server->is_tcp());
    EXPECT_EQ(server->name(), "tcp:10.0.0.1:5000");
    EXPECT_EQ(server->description(), "outside");
    EXPECT_TRUE(server->show_data());
}

TEST_F(ServerFrame, TheDataVersionShowsBesideACaptionThatNamesIt)
{
    t_server *server = add(QStringLiteral("10.0.0.1"), 5000);
    Tfr_server_edit frame;
    frame.set_list(client.get_servers());
    frame.set_item(server);
    // The counter label shows the server's data_version.
    auto *counter = child<QLabel>(frame, "lbl_data_counter");
    EXPECT_EQ(counter->text(), QString::number(server->data_version()));
    QStringList captions;
    // Apart from the counter, the only non-empty direct-child label beside it must be the caption.
    for (QLabel *label : counter->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label != counter && !label->text().isEmpty())
            captions << label->text();
    }
    EXPECT_EQ(captions, QStringList{"Catalogue data version:"}) << "no bare number under the connected box";
    const QWidget *caption = child<QLabel>(frame, "lbl_data_counter_caption");
    // Sizing and showing the frame gives real geometry. The caption and counter must share a
    // vertical centre, with the caption ending left of the counter.
    frame.resize(frame.sizeHint());
    frame.show();
    EXPECT_EQ(caption->geometry().center().y(), counter->geometry().center().y()) << "on one row";
    EXPECT_LT(caption->geometry().right(), counter->geometry().left());
}

TEST(FolderFrames, FolderNamesAreIdentifiersAndDocumentNamesMustBeFree)
{
    FakeUiServices ui;
    // A tree top/projects/demo, where demo holds main.c and blink.h.
    std::unique_ptr<t_directory> top = make_top_folder();
    t_directory *demo = add_folder(*add_folder(*top, QStringLiteral("projects")), QStringLiteral("demo"));
    t_document *main_c = add_document(*demo, QStringLiteral("main.c"));
    add_document(*demo, QStringLiteral("blink.h"));

    Tfr_directory_edit folder;
    folder.set_item(demo);
    // The path is the chain of folders below the top, joined with a backslash.
    EXPECT_EQ(child<QLineEdit>(folder, "e_path")->text(), "projects\\demo");
    folder.unlock();
    auto *folder_name = child<QLineEdit>(folder, "e_name");
    folder_name->setText(QStringLiteral("2nd"));
    EXPECT_FALSE(folder.is_valid());
    // A leading digit makes the name invalid and turns the field's Base colour red.
    EXPECT_TRUE(shows_red(folder_name, QPalette::Base));
    folder_name->setText(QStringLiteral("second"));
    EXPECT_TRUE(folder.is_valid());
    EXPECT_FALSE(shows_red(folder_name, QPalette::Base));
    folder.save_item();
    // Saving records the new name as pending; the folder's name stays as it was.
    EXPECT_EQ(demo->new_name(), "second");
    EXPECT_EQ(demo->name(), "demo") << "the name changes only when the server accepts it";

    Tfr_document_edit document;
    document.set_item(main_c);
    EXPECT_EQ(child<QLineEdit>(document, "e_path")->text(), "projects\\demo");
    document.unlock();
    struct Case
    {
        const char *name;
        bool valid;
    };
    // A document name is refused when it matches any name in its folder, ignoring case, including
    // the document's own current name. A name with a space is refused too.
    for (const Case &c : {Case{"main.c", false}, Case{"MAIN.C", false}, Case{"Blink.H", false},
                          Case{"blink.c", true}, Case{"two words.c", false}}) {
        SCOPED_TRACE(c.name);
        child<QLineEdit>(document, "e_name")->setText(QString::fromLatin1(c.name));
        EXPECT_EQ(document.is_valid(), c.valid);
    }
}

TEST(LibraryFrame, OnlyAnAdministratorMakesTheirOwnLibrarySystemWide)
{
    FakeUiServices ui;
    struct Case
    {
        const char *what;
        bool own_list;
        bool admin;
        bool unlocked;
        bool enabled;
    };
    const Case cases[] = {
        {"an administrator's own library", true, true, true, true},
        {"not unlocked", true, true, false, false},
        {"a user who is no administrator", true, false, true, false},
        {"a public library", false, true, true, false},
    };
    // Each case has a new account whose login reply sets is_admin, with user libraries installed.
    // The library goes into the account's own list or into a separate public list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList journal;
        FakeAccount account(QStringLiteral("ann"), &journal);
        auto reply = std::make_unique<t_soap_login>();
        reply->member->is_admin = c.admin;
        account.set_login_reply(std::move(reply));
        install_user_libraries(account);
        t_list_client_library_public public_list(true, nullptr);
        t_list_of_nodes *libraries = c.own_list ? account.user_libraries() : &public_list;
        auto owned = std::make_unique<t_client_library>(t_log_callback());
        owned->set_name(QStringLiteral("servo"));
        owned->set_root(QStringLiteral("servo.project"));
        t_list_able *library = libraries->add_item(std::move(owned));

        Tfr_library_edit frame;
        frame.set_list(libraries);
        frame.set_item(library);
        if (c.unlocked)
            frame.unlock();
        // The system-wide box is enabled only for an administrator's own library in an unlocked
        // frame.
        EXPECT_EQ(child<QCheckBox>(frame, "cb_is_system")->isEnabled(), c.enabled);
        EXPECT_TRUE(child<QLineEdit>(frame, "e_name")->isReadOnly());
        EXPECT_TRUE(child<QLineEdit>(frame, "e_source_project_filename")->isReadOnly());
        // The name and project file stay read-only, and the header filename is editable exactly
        // when the frame is unlocked.
        EXPECT_EQ(!child<QLineEdit>(frame, "e_header_filename")->isReadOnly(), c.unlocked);
    }
}

} // namespace
