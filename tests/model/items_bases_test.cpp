/*
 * Tests the abstract bases of the item model through small subclasses: a scripted server whose
 * service proxies record calls into a shared ServerScript, accounts with a preset session and
 * admin flag, folders and documents, and a generic list backed by a catalogue. They cover default
 * values, login state, choice of the admin session, child-list ownership and the order of removal
 * notices. They also cover saving catalogue items to the server, including refusals and rollback
 * of an edit, creating server records, delete confirmation and opening items. The ui member
 * captures every message shown, so tests check the exact text and the window it goes to.
 */
#include "items_fixtures.h"

#include "case_name.h"
#include "fake_nuvel.h"
#include "fake_ui_services.h"
#include "model/base_account.h"
#include "model/base_directory.h"
#include "model/base_document.h"
#include "model/base_installed_data.h"
#include "model/base_klient.h"
#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/open_item.h"
#include "protocol/soap_records.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QVariant>

namespace {

// ---- Minimal implementations of the abstract bases ----

struct ModifyCall
{
    // One recorded modify call: the session name and the record's fields as they were sent, so
    // tests can check what reached the server.
    QString session;
    QString key, name, description, class_name;
    t_soap_update_class update_class;
};

// What the scripted server saw and will answer; shared by the proxies it hands out.
struct ServerScript
{
    // Handed to each FakeNuvel, which records call names here; an empty journal proves nothing was
    // sent.
    std::vector<QString> journal;
    std::vector<ModifyCall> modify_calls;
    // Returned by every modify call, so tests can make the server refuse a save.
    bool modify_answer = true;
    // When false, get_service hands out no proxy and reports failure.
    bool proxy_available = true;
    // Documents passed to open_project, in the order they were opened.
    std::vector<t_base_document *> opened;
};

// Holds a reference to the script, which TestServer owns, so a proxy must not outlive its server.
class ScriptedNuvel : public FakeNuvel
{
public:
    explicit ScriptedNuvel(ServerScript &script)
        : FakeNuvel(&script.journal)
        , m_script(script)
    {}

    bool exec_modify_named_item(t_soap_session &session, t_soap_named_item &item, const QString &class_name,
                                t_soap_update_class update_class) override
    {
        record("exec_modify_named_item");
        // The record's fields are copied at call time, so later edits to the item do not change
        // what was recorded.
        m_script.modify_calls.push_back({session.name, item.key, item.name, item.description, class_name, update_class});
        return m_script.modify_answer;
    }

private:
    ServerScript &m_script;
};

// logout_all always succeeds, so no test depends on real logouts.
class TestLogins : public t_base_list_account
{
public:
    using t_base_list_account::t_base_list_account;
    bool logout_all(QString &) override { return true; }
};

class TestServer : public t_base_server
{
public:
    // Builds a "logins" container, gives the server a TestLogins list owned under that container,
    // makes the list the container's children, adds the container under the server and then hands
    // its ownership to the server. The server therefore starts with exactly one child.
    TestServer()
        : t_base_server(t_log_callback(), nullptr)
    {
        auto node = std::make_unique<t_container>(t_log_callback(), QStringLiteral("logins"));
        set_logins(std::make_unique<TestLogins>(node.get(), this));
        // logins() is only valid after set_logins, so this call must come after it.
        node->set_subs(logins());
        subs()->add_item(node.get());
        // The container is moved in last; node.get() is used above while the unique_ptr still owns
        // it.
        set_logins_node(std::move(node));
    }

    using t_base_server::set_installed_data;

    bool can_close(QString &) override { return true; }
    // service is replaced only when a proxy is available; callers rely on the return value.
    bool get_service(std::unique_ptr<INuvel> &service) override
    {
        if (script.proxy_available)
            service = std::make_unique<ScriptedNuvel>(script);
        return script.proxy_available;
    }
    bool recover_password() override { return false; }
    bool register_member(QString &, QString &) override { return false; }
    void login_dialog() override {}
    bool login(QString &, t_base_account *&, const QString &, const QString &) override { return false; }
    // Records the document and opens no project.
    t_soap_project_base *open_project(QString &, t_base_document *document) override
    {
        script.opened.push_back(document);
        return nullptr;
    }
    bool logout(QString &, t_base_account *) override { return true; }
    bool create_group_member(QString &, t_base_account *, std::unique_ptr<t_soap_member> &, const QString &) override
    {
        return false;
    }
    bool start_local_server(QString &) override { return false; }

    // Public so tests set the server's answers and read what it saw.
    ServerScript script;
};

class TestAccount : public t_base_root_account
{
public:
    // The session name is what admin lookups and modify calls report. is_admin on the login
    // reply's member decides whether this account counts as an administrator.
    TestAccount(const QString &name, const QString &session_id, bool is_admin)
        : t_base_root_account(t_log_callback())
    {
        set_name(name);
        auto session = std::make_unique<t_soap_session>();
        session->name = session_id;
        set_session(std::move(session));
        auto reply = std::make_unique<t_soap_login>();
        reply->member->is_admin = is_admin;
        set_login_reply(std::move(reply));
    }

    bool logout(QString &) override { return true; }
    void add_project_window(t_base_app *window) override { opened().add(window); }
    void remove_project_window(t_base_app *window) override { opened().remove(window); }
};

class TestFolder : public t_base_directory
{
public:
    explicit TestFolder(const QString &name)
        : t_base_directory(t_log_callback(), name)
    {
        // Gives the folder its own child list, which subs() then returns (checked in
        // DefaultsOfTheBases).
        set_sub_list(std::make_unique<t_base_list_directory>(true, this, this));
    }
};

class BoardItem : public t_list_able
{
public:
    // The update class is set so save_item accepts the item; items from make_item lack one and are
    // refused.
    BoardItem()
        : t_list_able(t_log_callback())
    {
        set_update_class(t_uc_board);
    }
};

class CatalogueList : public t_list_of_nodes
{
public:
    using t_list_of_nodes::t_list_of_nodes;
    // This name is sent to the server with each save and appears in the internal error messages.
    QString class_name() const override { return QStringLiteral("t_list_board"); }
};

class BasesTest : public ::testing::Test
{
protected:
    FakeUiServices ui;
};

// ---- Items ----

struct PictureCase
{
    const char *name;
    int picture;
};

// Lets gtest print a case by its name.
void PrintTo(const PictureCase &c, std::ostream *os)
{
    *os << c.name;
}

class DocumentPictureTest : public BasesTest, public ::testing::WithParamInterface<PictureCase>
{};

// Only a name ending in ".project" in exactly that case gets picture 19, even ".project" alone. A
// different case, a further suffix or a missing dot gives 857.
TEST_P(DocumentPictureTest, ProjectPictureOnlyForAnExactProjectExtension)
{
    t_base_document document{t_log_callback()};
    document.set_name(QLatin1String(GetParam().name));
    EXPECT_EQ(document.image_index(), GetParam().picture) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentPictureTest,
                         ::testing::Values(PictureCase{"blink.project", 19}, PictureCase{"Blink.PROJECT", 857},
                                           PictureCase{"a.project.bak", 857}, PictureCase{"project", 857},
                                           PictureCase{".project", 19}),
                         named_by(&PictureCase::name));

// Defaults of each base: a document's editor and closed state, a folder's openability and child
// list, the server's image and single child, and an account's owning child list and empty group
// info.
TEST_F(BasesTest, DefaultsOfTheBases)
{
    t_base_document document{t_log_callback()};
    EXPECT_EQ(document.editor_class(), QStringLiteral("Tfr_document_edit"));
    EXPECT_FALSE(document.is_open);
    EXPECT_FALSE(document.can_open());

    TestFolder folder(QStringLiteral("my_folders"));
    EXPECT_TRUE(folder.can_open());
    EXPECT_EQ(folder.subs(), folder.sub_list());

    TestServer server;
    EXPECT_EQ(server.image_index(), 1000);
    EXPECT_EQ(server.subs()->count(), 1); // the "logins" node

    TestAccount account(QStringLiteral("ann"), QStringLiteral("s1"), false);
    EXPECT_EQ(account.editor_class(), QStringLiteral("Tfr_user_edit"));
    EXPECT_TRUE(account.subs()->owns_items());
    EXPECT_TRUE(account.group_account_info()->key_group.isEmpty());
    EXPECT_TRUE(account.group_account_info()->key_user.isEmpty());
}

// Adding a login makes the server connected and sets the account's server and control list.
TEST_F(BasesTest, ServerIsConnectedWhileAnAccountIsLoggedIn)
{
    TestServer server;
    EXPECT_FALSE(server.is_connected());
    EXPECT_FALSE(server.property("is_connected").toBool());
    auto account = std::make_unique<TestAccount>(QStringLiteral("ann"), QStringLiteral("s1"), false);
    t_base_account *added = account.get();
    EXPECT_TRUE(server.logins()->add_login(std::move(account)));
    EXPECT_TRUE(server.is_connected());
    EXPECT_EQ(added->server(), &server);
    EXPECT_EQ(added->control_list(), server.logins());
}

// The admin session is that of the first administrator in the order of adding. The non-admin
// account is skipped, and the later administrator's s3 is not chosen.
TEST_F(BasesTest, AdminSessionIsTheFirstAdministratorsSession)
{
    TestServer server;
    EXPECT_EQ(server.logins()->get_admin_session(), nullptr);
    server.logins()->add_login(std::make_unique<TestAccount>(QStringLiteral("ann"), QStringLiteral("s1"), false));
    server.logins()->add_login(std::make_unique<TestAccount>(QStringLiteral("bob"), QStringLiteral("s2"), true));
    server.logins()->add_login(std::make_unique<TestAccount>(QStringLiteral("cy"), QStringLiteral("s3"), true));
    ASSERT_NE(server.logins()->get_admin_session(), nullptr);
    EXPECT_EQ(server.logins()->get_admin_session()->name, QStringLiteral("s2"));
}

// set_user_libraries puts the container first among the account's children and announces it as
// added. The list becomes the container's children, with the container as its owner node, and
// add_child puts items into that list.
TEST_F(BasesTest, AccountsLibrariesAreItsFirstChildAndGoBeforeTheirContainer)
{
    auto account = std::make_unique<TestAccount>(QStringLiteral("ann"), QStringLiteral("s1"), false);
    Recorder recorder;
    auto container = std::make_unique<t_container>(t_log_callback(), QStringLiteral("my_libraries"));
    account->set_user_libraries(std::move(container), std::make_unique<t_list_of_nodes>(true, nullptr));
    ASSERT_EQ(account->subs()->count(), 1);
    EXPECT_EQ(account->subs()->item(0)->name(), QStringLiteral("my_libraries"));
    EXPECT_EQ(recorder.names(t_change_kind::added), std::vector<QString>{"my_libraries"});
    EXPECT_EQ(account->library_container()->subs(), account->user_libraries());
    EXPECT_EQ(account->user_libraries()->owner_node(), account->library_container());

    t_list_able *library = account->add_child(make_item(QStringLiteral("L1"), QStringLiteral("lib")));
    EXPECT_EQ(library->control_list(), account->user_libraries());
    EXPECT_EQ(library->owner_list(), account->user_libraries());

    // Freeing the account announces the library while its list and container are whole.
    QStringList seen;
    t_frame_notifiable watcher([&](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) {
        if (kind == t_change_kind::removed)
            seen.append(item->name() + QLatin1Char('@') + list->owner_node()->name());
    });
    watcher.register_with(refresh_manager());
    account.reset();
    // The library is announced before its container, and each notice still finds its list's owner
    // node.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("lib@my_libraries"), QStringLiteral("my_libraries@ann")}));
}

// The catalogue container is both the server's installed data and one of its children, yet
// destroying the server announces it only once, through the server's child list.
TEST_F(BasesTest, DestroyingAServerAnnouncesItsCatalogueContainerOnce)
{
    auto server = std::make_unique<TestServer>();
    server->set_installed_data(std::make_unique<t_base_installed_data>(t_log_callback()));
    t_base_installed_data *catalogue = server->installed_data();
    EXPECT_EQ(catalogue->server(), server.get());
    server->subs()->add_item(catalogue);
    t_list_of_nodes *children = server->subs();

    Recorder recorder;
    server.reset();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, t_change_kind::removed);
    EXPECT_EQ(recorder.seen[0].item, catalogue);
    EXPECT_EQ(recorder.seen[0].list, children);
}

// A client root starts with a fixed name, a child list it does not own but is the owner node of,
// and a servers node.
TEST_F(BasesTest, ClientRootStartsNamedWithAReferringChildList)
{
    class TestKlient : public t_base_klient
    {
    public:
        TestKlient()
            : t_base_klient(t_log_callback())
        {}
        bool can_close(QString &) override { return true; }
    } klient;
    EXPECT_EQ(klient.name(), QStringLiteral("quorbix_ide"));
    EXPECT_FALSE(klient.subs()->owns_items());
    EXPECT_EQ(klient.subs()->owner_node(), &klient);
    EXPECT_NE(klient.servers_node(), nullptr);
}

// ---- The generic list against a catalogue ----

class CatalogueListTest : public BasesTest
{
protected:
    // Links the list to the server's catalogue through set_data_root and adds a board whose update
    // class is set. No administrator is logged in until log_in_admin is called.
    CatalogueListTest()
    {
        server.set_installed_data(std::make_unique<t_base_installed_data>(t_log_callback()));
        list.set_data_root(server.installed_data());
        board = list.add_item(std::make_unique<BoardItem>());
        board->set_key(QStringLiteral("B1"));
        board->set_name(QStringLiteral("uno"));
        board->set_description(QStringLiteral("d"));
    }

    void log_in_admin()
    {
        server.logins()->add_login(std::make_unique<TestAccount>(QStringLiteral("root"), QStringLiteral("s9"), true));
    }

    TestServer server;
    CatalogueList list{true, nullptr};
    t_list_able *board;
};

// save_item sends the item through the admin session, with the list's class name and the item's
// update class. Success announces one change; a refused save returns false and announces nothing.
TEST_F(CatalogueListTest, SaveItemSendsTheNamedRecordAndAnnouncesTheChange)
{
    log_in_admin();
    Recorder recorder;
    EXPECT_TRUE(list.save_item(board));
    ASSERT_EQ(server.script.modify_calls.size(), 1u);
    const ModifyCall &call = server.script.modify_calls[0];
    EXPECT_EQ(call.session, QStringLiteral("s9"));
    EXPECT_EQ(call.key, QStringLiteral("B1"));
    EXPECT_EQ(call.name, QStringLiteral("uno"));
    EXPECT_EQ(call.description, QStringLiteral("d"));
    EXPECT_EQ(call.class_name, QStringLiteral("t_list_board"));
    EXPECT_EQ(call.update_class, t_uc_board);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, t_change_kind::changed);

    server.script.modify_answer = false;
    EXPECT_FALSE(list.save_item(board));
    EXPECT_EQ(recorder.seen.size(), 1u); // a refused save announces nothing
}

// can_edit starts an edit that remembers the item's values. A refused save sends the edited values
// and then puts the remembered ones back, showing a fixed message rather than the session's
// earlier error. An accepted save ends the edit, so a later refusal has nothing to restore.
TEST_F(CatalogueListTest, RefusedSaveShowsItsOwnTextAndPutsTheEditBackUntilAccepted)
{
    log_in_admin();
    t_soap_session *session = list.admin_session();
    // Shows that the refusal text does not come from the session's stored error.
    session->error_message = QStringLiteral("An earlier call's failure.");
    ASSERT_TRUE(list.can_edit(board)); // the editor's Edit: the item's editing begins
    board->set_name(QStringLiteral("uno r3"));
    board->set_description(QStringLiteral("edited"));
    server.script.modify_answer = false;

    EXPECT_FALSE(list.save_item(board));
    EXPECT_EQ(board->name(), QStringLiteral("uno"));
    EXPECT_EQ(board->description(), QStringLiteral("d"));
    EXPECT_EQ(server.script.modify_calls.at(0).name, QStringLiteral("uno r3"));
    EXPECT_EQ(ui.texts(QStringLiteral("information")), QStringList{QStringLiteral("The server did not accept the change.")});

    // The editor stays open and tries again; once accepted, the edit stays for good.
    board->set_name(QStringLiteral("uno r3"));
    server.script.modify_answer = true;
    EXPECT_TRUE(list.save_item(board));
    EXPECT_EQ(board->name(), QStringLiteral("uno r3"));
    board->set_name(QStringLiteral("uno r4"));
    server.script.modify_answer = false;
    EXPECT_FALSE(list.save_item(board));
    EXPECT_EQ(board->name(), QStringLiteral("uno r4")) << "no editing began: nothing to go back to";
}

// Each case removes one condition a save needs. Every refusal returns false, sends nothing and
// shows one message in the named window.
struct SaveRefusal
{
    const char *what;
    bool plain_item;     // an item whose update class is not set
    bool no_catalogue;   // a list without a catalogue container
    bool admin;
    const char *kind;    // window the refusal goes to
    const char *text;
};

void PrintTo(const SaveRefusal &c, std::ostream *os)
{
    *os << c.what;
}

class SaveRefusalTest : public CatalogueListTest, public ::testing::WithParamInterface<SaveRefusal>
{};

TEST_P(SaveRefusalTest, RefusedSaveSendsNothing)
{
    const SaveRefusal &c = GetParam();
    if (c.admin)
        log_in_admin();
    if (c.no_catalogue)
        list.set_data_root(nullptr);
    t_list_able *item = c.plain_item ? list.add_item(make_item(QStringLiteral("k"), QStringLiteral("p"))) : board;
    EXPECT_FALSE(list.save_item(item)) << c.what;
    EXPECT_EQ(ui.texts(QLatin1String(c.kind)), QStringList{QLatin1String(c.text)}) << c.what;
    // The journal stays empty: not even a proxy was asked for.
    EXPECT_TRUE(server.script.journal.empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusalTest,
    ::testing::Values(
        SaveRefusal{"update class not set", true, false, true, "error",
                    "Internal Error: Update class not set for this item : t_list_board"},
        SaveRefusal{"no catalogue", false, true, true, "error",
                    "Internal Error: Installed Data Class not set for this list : t_list_board"},
        SaveRefusal{"administrator gone", false, false, false, "information",
                    "Cannot edit, you are not logged in as administrator."}),
    named_by(&SaveRefusal::what));

// Without an administrator, can_edit shows one message. With one it returns true and shows nothing
// more, so the call count stays at 1.
TEST_F(CatalogueListTest, CanEditNeedsAnAdministrator)
{
    EXPECT_FALSE(list.can_edit(board));
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Cannot edit, you are not logged in as administrator.")});
    log_in_admin();
    EXPECT_TRUE(list.can_edit(board));
    EXPECT_EQ(ui.calls.size(), 1u);
}

// new_soap_item needs an admin login, a record factory on the list, a proxy and a catalogue. A
// missing proxy fails silently; each other missing condition shows its own message.
TEST_F(CatalogueListTest, NewSoapItemChecksCatalogueProxyAdminAndRecordClass)
{
    std::unique_ptr<t_soap_named_item> record;
    t_soap_session *session = nullptr;
    std::unique_ptr<INuvel> service;

    EXPECT_FALSE(list.new_soap_item(record, session, service));
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Cannot add item, no admin login detected.")});

    log_in_admin();
    ui.clear();
    EXPECT_FALSE(list.new_soap_item(record, session, service));
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Internal Error: Soap class for this item is not set.")});

    // The factory decides the record type, so the created record is a t_soap_board.
    list.set_soap_class([] { return std::make_unique<t_soap_board>(); });
    EXPECT_TRUE(list.new_soap_item(record, session, service));
    EXPECT_NE(dynamic_cast<t_soap_board *>(record.get()), nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->name, QStringLiteral("s9"));
    EXPECT_NE(service, nullptr);

    ui.clear();
    server.script.proxy_available = false;
    EXPECT_FALSE(list.new_soap_item(record, session, service));
    EXPECT_TRUE(ui.calls.empty()); // no proxy: false without a message

    list.set_data_root(nullptr);
    EXPECT_FALSE(list.new_soap_item(record, session, service));
    EXPECT_EQ(ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Internal Error: Installed Data Class not set for this list : t_list_board")});
}

// Copies key, name and description from the server's record into the item and announces one
// change.
TEST_F(CatalogueListTest, SetKeyAndNotifyTakesTheServersKeyAndAnnounces)
{
    t_soap_named_item record;
    record.key = QStringLiteral("{NEW}");
    record.name = QStringLiteral("mega");
    record.description = QStringLiteral("x");
    Recorder recorder;
    list.set_key_and_notify(record, board);
    EXPECT_EQ(board->key(), QStringLiteral("{NEW}"));
    EXPECT_EQ(board->name(), QStringLiteral("mega"));
    EXPECT_EQ(board->description(), QStringLiteral("x"));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, t_change_kind::changed);
}

// Asks "Delete item : " followed by the item's name on every call and returns the user's answer.
TEST_F(BasesTest, ConfirmDeleteAsksWithTheItemsName)
{
    t_list_of_nodes list(true, nullptr);
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("blink")));
    ui.confirm_answers = {false, true};
    EXPECT_FALSE(list.confirm_delete(item));
    EXPECT_TRUE(list.confirm_delete(item));
    EXPECT_EQ(ui.texts(QStringLiteral("confirm")),
              (QStringList{QStringLiteral("Delete item : blink"), QStringLiteral("Delete item : blink")}));
}

// ---- Opening an item ----

// A document whose can_open answers as it is told.
class OpenableDocument : public t_base_document
{
public:
    explicit OpenableDocument(bool openable)
        : t_base_document(t_log_callback())
        , m_openable(openable)
    {}
    // Answers from the flag given at construction, not from the document's name.
    bool can_open() const override { return m_openable; }

private:
    bool m_openable;
};

// Opening a folder shows an explorer rooted at it. A document that can open is opened as a project
// through its folder's account's server; one that cannot opens nothing. A plain item opens
// nothing.
TEST_F(BasesTest, OpenExploresFoldersAndOpensDocumentsAsProjects)
{
    TestServer server;
    auto owned = std::make_unique<TestAccount>(QStringLiteral("ann"), QStringLiteral("s1"), false);
    t_base_account *account = owned.get();
    server.logins()->add_login(std::move(owned));
    auto folder = std::make_unique<TestFolder>(QStringLiteral("projects"));
    folder->set_account(account);
    auto document = std::make_unique<OpenableDocument>(true);
    document->set_name(QStringLiteral("notes.txt")); // the document's can_open decides, not this
    document->set_folder(folder.get());
    OpenableDocument closed(false);
    closed.set_folder(folder.get());

    folder->open();
    ASSERT_EQ(ui.explorer_roots.size(), 1u);
    EXPECT_EQ(ui.explorer_roots[0], folder.get());

    closed.open();
    EXPECT_TRUE(server.script.opened.empty()) << "a document that cannot be opened is not opened as a project";
    document->open();
    ASSERT_EQ(server.script.opened.size(), 1u);
    EXPECT_EQ(server.script.opened[0], document.get());

    auto plain = make_item(QString(), QStringLiteral("plain"));
    plain->open();
    folder.reset(); // a document whose folder is gone opens nothing
    document->open();
    EXPECT_EQ(server.script.opened.size(), 1u);
    EXPECT_EQ(ui.explorer_roots.size(), 1u);
}

} // namespace
