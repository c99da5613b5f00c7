// Libraries against the stand-in: a user's own libraries and a server's public ones, read,
// edited and unregistered through the server's service calls.
#include "fake_account.h"

#include "server/client_installed_data_class.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/libraries/client_library.h"
#include "model/libraries/library_containers.h"
#include "model/libraries/library_lists.h"
#include "protocol/soap_records.h"

#include "fake_ui_services.h"
#include "service/service_fixture.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace {

// Display names in list order, for comparing a whole list in one expectation.
QStringList names_of(const t_list_of_nodes &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.item(i)->name());
    return names;
}

class LibraryStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        create_configurations("quorbix_ide_V3x");
        ASSERT_TRUE(standin.register_member("alice", "Secret_pw_1")); // the administrator
        ASSERT_TRUE(standin.register_member("bob", "Secret_pw_2"));
        alice_session = standin.login("alice", "Secret_pw_1");
        ASSERT_FALSE(alice_session.isEmpty());

        auto server = std::make_unique<t_server>(t_log_callback(), &client);
        server->set_address("127.0.0.1", standin.service->port(), true);
        // The server list takes ownership; the fixture keeps only a raw pointer.
        this->server = client.get_servers()->add_item(std::move(server));
        alice = FakeAccount::log_in(*this->server, "alice", &journal);
        auto session = std::make_unique<t_soap_session>();
        session->name = alice_session;
        alice->set_session(std::move(session));
        install_user_libraries(*alice);
    }

    // Registers a library for the session's member directly on the server.
    QString register_library(const QString &session, const QString &name, bool is_public)
    {
        // Returns the key the server filled in. EXPECT lets a refused registration report the
        // server's message while the test goes on with whatever key came back.
        t_soap_project_message message;
        message.name = session;
        t_soap_system_library library;
        library.name = name;
        library.filename = name + ".a";
        library.is_public = is_public;
        EXPECT_TRUE(standin.proxy()->exec_register_library(message, library)) << message.error_message.toStdString();
        return library.key;
    }

    QStringList server_side_names()
    {
        t_soap_session session;
        session.name = alice_session;
        t_soap_array_system_library libraries;
        standin.proxy()->exec_get_user_array_system_library(session, libraries, t_soap_group_account_info());
        QStringList names;
        for (int i = 0; i < libraries.length(); ++i)
            names.append(libraries.get_item(i).name + (libraries.get_item(i).is_public ? "+public" : ""));
        return names;
    }

    t_list_of_nodes &user_libraries() { return *alice->user_libraries(); }

    TempHome home;
    FakeUiServices ui;
    StandinServiceFixture standin;
    t_klient client{[](const QString &) {}};
    t_server *server = nullptr;
    FakeAccount *alice = nullptr;
    QStringList journal;
    QString alice_session;
};

} // namespace

// read_subs fills the list on its first call only; reset_and_refresh reads it again from the
// server.
TEST_F(LibraryStore, AUsersLibrariesAreReadOnceUntilARefresh)
{
    EXPECT_EQ(alice->subs()->item(0)->name(), "my_libraries");
    // The container's image index is pinned to the value it reports.
    EXPECT_EQ(alice->library_container()->image_index(), 440);
    register_library(alice_session, "util", true);
    alice->library_container()->read_subs();
    EXPECT_EQ(names_of(user_libraries()), QStringList{"util"});
    // The QPointer would turn null if the library object were destroyed, so the final identity
    // check also shows that the refresh reused the object.
    QPointer<t_list_able> util = user_libraries().item(0);
    EXPECT_EQ(util->control_list(), &user_libraries());

    register_library(alice_session, "extra", false);
    alice->library_container()->read_subs();
    EXPECT_EQ(names_of(user_libraries()), QStringList{"util"}) << "read once";
    alice->library_container()->reset_and_refresh();
    EXPECT_EQ(names_of(user_libraries()), (QStringList{"util", "extra"}));
    EXPECT_EQ(user_libraries().item(0), util.data()) << "a library that stays keeps its object";
}

TEST_F(LibraryStore, AUserEditsAndUnregistersHisLibraries)
{
    register_library(alice_session, "util", true);
    alice->library_container()->read_subs();
    t_list_of_nodes &list = user_libraries();
    ASSERT_EQ(list.count(), 1);
    t_list_able *util = list.item(0);
    EXPECT_TRUE(list.can_edit(util));
    // The rename is sent by save_item, and server_side_names shows that the public flag survived
    // it.
    util->set_name("util2");
    EXPECT_TRUE(list.save_item(util));
    EXPECT_EQ(server_side_names(), QStringList{"util2+public"}) << "the edit keeps the library public";

    // new_item creates nothing here; it only shows where libraries are made.
    list.new_item();
    EXPECT_EQ(ui.texts("information").last(), "Use the \"New Project\" option on a \"User\" to create a new library");
    // Editing opens an editor request instead of changing the library directly.
    list.edit_item(util);
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    EXPECT_EQ(ui.editor_requests[0].frame_class, "Tfr_library_edit");

    // The queued false refuses the first unregister confirmation, so the library stays.
    ui.confirm_answers = {false};
    list.delete_item(util);
    EXPECT_EQ(ui.texts("confirm").last(), "Unregister Library : util2");
    EXPECT_EQ(list.count(), 1) << "cancelled";
    list.delete_item(util);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(server_side_names().isEmpty());
}

TEST_F(LibraryStore, AFailedUnregisterKeepsTheLibraryAndSaysWhy)
{
    const QString key = register_library(alice_session, "util", true);
    // Bob's list holds alice's library, which the server does not let him remove or change.
    FakeAccount *bob = FakeAccount::log_in(*server, "bob", &journal);
    auto session = std::make_unique<t_soap_session>();
    session->name = standin.login("bob", "Secret_pw_2");
    bob->set_session(std::move(session));
    install_user_libraries(*bob);
    t_soap_array_system_library answer;
    // Bob's list is filled from a hand-built answer that carries alice's key, so his delete and
    // rename reach the server for a library he did not register.
    t_soap_system_library &record = answer.append();
    record.key = key;
    record.name = "util";
    t_list_of_nodes &bobs = *bob->user_libraries();
    fill_library_list_from_soap(bobs, answer);
    ASSERT_EQ(bobs.count(), 1);

    bobs.delete_item(bobs.item(0));
    EXPECT_EQ(bobs.count(), 1);
    EXPECT_EQ(ui.texts("information").last(),
              "Could not unregister library : util\r\nOnly the member who registered the library can remove it.");
    // The local rename stays on the item after the server refuses it, which is why the later error
    // message names "taken".
    bobs.item(0)->set_name("taken");
    EXPECT_FALSE(bobs.save_item(bobs.item(0)));
    EXPECT_EQ(ui.texts("information").last(), "Only the member who registered the library can change it.")
        << "a refused edit says why";
    EXPECT_EQ(server_side_names(), QStringList{"util+public"});

    // With the service gone the unregister call fails, and the item is kept with a message that
    // starts with its current name.
    standin.service.reset(); // the server is gone
    bobs.delete_item(bobs.item(0));
    EXPECT_EQ(bobs.count(), 1);
    EXPECT_TRUE(ui.texts("information").last().startsWith("Could not unregister library : taken\r\n"));
}

TEST_F(LibraryStore, PublicLibrariesStayWhenTheServerCannotBeAsked)
{
    register_library(alice_session, "shared", true);
    register_library(alice_session, "mine", false);
    // The catalogue's first sub is the public-libraries node, and it lists only the public
    // library, not alice's private one.
    t_client_installed_data_class catalogue{t_log_callback()};
    catalogue.set_server(server);
    t_library_container_public *node = catalogue.system_libraries_node();
    ASSERT_EQ(catalogue.subs()->item(0), node);
    EXPECT_EQ(node->name(), "system_libraries");
    EXPECT_EQ(node->description(), "Archives (libraries) available to all users.");
    node->read_subs();
    EXPECT_EQ(names_of(*catalogue.public_libraries()), QStringList{"shared"});

    // With the service gone the refresh cannot read the list, and the previously read public
    // libraries stay in place.
    standin.service.reset(); // the server is gone
    node->reset_and_refresh();
    EXPECT_EQ(names_of(*catalogue.public_libraries()), QStringList{"shared"});
}
