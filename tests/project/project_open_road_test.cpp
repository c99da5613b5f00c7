// Opening, creating, saving and closing projects against the stand-in on loopback: the
// server's hand-off to the project and its window, the new-project road and where it stops,
// a saved project read again, a save reply taken in without freeing what the window holds,
// and a server without a catalogue.
#include "project_road.h"

#include "server/klient_class.h"
#include "server/root_account_class.h"
#include "standin/storage/backup_channel.h"

#include "copy_folder.h"

#include <QTemporaryDir>

#include <atomic>

namespace {

class OpenRoad : public ProjectRoad
{
protected:
    // Makes a project on the server as another client would; its document, read afresh.
    t_document *make_project(const QString &title)
    {
        const QString path = standin.proxy()->exec_create_project_from_template(
            *alice->session(), t_soap_group_account_info(), QString(), title, "C_PC_HELLO");
        EXPECT_EQ(path, title + ".project") << alice->session()->error_message.toStdString();
        return document_at(QString(), title + ".project");
    }

    // The document of that name in the top folder of the account's folders, read afresh.
    static t_document *top_document(t_root_account &account, const QString &name)
    {
        account.my_folders()->reset_and_refresh();
        return qobject_cast<t_document *>(account.my_folders()->list()->find_by_name(name));
    }

    // Opens the document through the entry; while that open is under way (events processed),
    // the user opens `meanwhile` through `meanwhile_entry`, whose answer is `opened_meanwhile`.
    // The project the first open made; none.
    t_project_client *open_twice_at_once(t_server &entry, t_document *document, t_server &meanwhile_entry,
                                         t_document *meanwhile, t_soap_project_base *&opened_meanwhile)
    {
        bool opened_again = false;
        ui.while_busy = [&] {
            if (opened_again)
                return;
            opened_again = true;
            QString error;
            opened_meanwhile = meanwhile_entry.open_project(error, meanwhile);
        };
        QString error;
        auto *project = dynamic_cast<t_project_client *>(entry.open_project(error, document));
        ui.while_busy = nullptr;
        EXPECT_NE(project, nullptr) << error.toStdString();
        EXPECT_TRUE(opened_again) << "no events were processed while the project opened";
        return project;
    }

    // Counts the opens the stand-in serves (on its own thread).
    void count_opens(std::atomic<int> &opens)
    {
        dispatcher().set_handler("exec_open_project",
                                 [original = dispatcher().handler("exec_open_project"), &opens](const standin::t_call &call) {
                                     ++opens;
                                     return original(call);
                                 });
    }
};

} // namespace

TEST_F(OpenRoad, AProjectDocumentOpensInItsWindowAndClosesWithIt)
{
    t_document *document = make_project("blink");
    ASSERT_NE(document, nullptr);
    QString error;
    auto *project = dynamic_cast<t_project_client *>(server->open_project(error, document));
    ASSERT_NE(project, nullptr) << error.toStdString();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(&windows[0]->project(), project);
    EXPECT_EQ(project->window(), windows[0].get());
    EXPECT_EQ(alice->opened().count(), 1);
    EXPECT_TRUE(document->is_open);
    EXPECT_EQ(ui.busy_count, 0);
    EXPECT_EQ(project->project_header->name, "\\blink.project");
    EXPECT_EQ(project->owner_document(), document);
    EXPECT_EQ(project->project_message().name, alice->session()->name);
    ASSERT_EQ(project->array_source->length(), 1);
    EXPECT_TRUE(project->array_source->get_item(0).is_loaded) << "the stand-in sends the texts along";
    ASSERT_NE(project->language(), nullptr);
    EXPECT_EQ(project->language()->key(), "C");

    windows.clear(); // the user closes the window
    EXPECT_EQ(alice->opened().count(), 0);
    EXPECT_FALSE(document->is_open);
    QString reason;
    EXPECT_TRUE(alice->logout(reason)) << reason.toStdString();
}

// Two windows of one project would each save the same server files, the later save throwing
// away what the other saved: a project open already (from this document, from the same document
// read by another login of the member, or being opened while events are processed) comes to the
// front instead. Once its window closed, it opens in a new one.
TEST_F(OpenRoad, AProjectOpenAlreadyComesToTheFrontAndOpensInOneWindowOnly)
{
    t_document *document = make_project("blink");
    ASSERT_NE(document, nullptr);
    std::atomic<int> opens{0};
    count_opens(opens);
    // The user opens it again while the first open is under way.
    t_soap_project_base *opened_meanwhile = nullptr;
    t_project_client *project = open_twice_at_once(*server, document, *server, document, opened_meanwhile);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(opened_meanwhile, nullptr) << "the open under way shows the window";
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 0);

    QString error;
    EXPECT_EQ(server->open_project(error, document), project);
    t_root_account *again = log_in("alice");
    ASSERT_NE(again, nullptr);
    t_document *same = top_document(*again, QStringLiteral("blink.project"));
    ASSERT_NE(same, nullptr);
    ASSERT_NE(same, document);
    EXPECT_EQ(server->open_project(error, same), project) << "the member's other login";
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 2);
    EXPECT_EQ(opens, 1) << "read from the server once";
    EXPECT_EQ(alice->opened().count(), 1);
    EXPECT_EQ(again->opened().count(), 0);
    EXPECT_EQ(ui.busy_count, 0);

    windows.clear(); // the user closes the window
    EXPECT_FALSE(document->is_open);
    auto *reopened = dynamic_cast<t_project_client *>(server->open_project(error, same));
    ASSERT_NE(reopened, nullptr) << error.toStdString();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 0) << "a window of its own";
    EXPECT_EQ(opens, 2);
    windows.clear();
    QString reason;
    EXPECT_TRUE(again->logout(reason)) << reason.toStdString();
}

// The same server registered twice, as "127.0.0.1" and as "localhost", with the member logged in
// through both (the second time in other letter case, as the server takes member names): the
// project opens in one window through either entry, also while the other entry is opening it,
// and a new project of its name made through the other entry brings it forward.
TEST_F(OpenRoad, AProjectOpensInOneWindowWhicheverEntryOfItsServerOpensIt)
{
    t_document *document = make_project("blink");
    ASSERT_NE(document, nullptr);
    std::atomic<int> opens{0};
    count_opens(opens);
    t_server &by_name = add_server(client, standin.service->port(), true);
    by_name.set_address(QStringLiteral("localhost"), standin.service->port(), true);
    t_root_account *other = log_in(by_name, QStringLiteral("Alice"), password_of("alice"));
    ASSERT_NE(other, nullptr) << ui.texts("information").join('\n').toStdString();
    t_document *same = top_document(*other, QStringLiteral("blink.project"));
    ASSERT_NE(same, nullptr);

    t_soap_project_base *opened_meanwhile = nullptr;
    t_project_client *project = open_twice_at_once(*server, document, by_name, same, opened_meanwhile);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(opened_meanwhile, nullptr) << "the open under way through the first entry shows it";
    QString error;
    EXPECT_EQ(by_name.open_project(error, same), project);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(alice->opened().count(), 1);
    EXPECT_EQ(other->opened().count(), 0);
    EXPECT_FALSE(same->is_open) << "the other entry's document did not open";

    // The other way round: opened through "localhost" first, "127.0.0.1" brings it forward.
    windows.clear();
    auto *through_name = dynamic_cast<t_project_client *>(by_name.open_project(error, same));
    ASSERT_NE(through_name, nullptr) << error.toStdString();
    EXPECT_EQ(server->open_project(error, document), through_name);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 1);
    EXPECT_EQ(other->opened().count(), 1);
    EXPECT_EQ(alice->opened().count(), 0);
    EXPECT_EQ(opens, 2);
    windows.clear();

    // A new project through "localhost" named as the one open through "127.0.0.1".
    FakeProjectWindow *hello = new_project("C_PC_HELLO", "hello");
    ASSERT_NE(hello, nullptr);
    choose({"C_PC_HELLO"});
    ui.title_answer = [](t_project_title_request &request) {
        request.title = QStringLiteral("Hello");
        return true;
    };
    other->new_project();
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(hello->count("bring_to_front"), 1);
    windows.clear();
    QString reason;
    EXPECT_TRUE(other->logout(reason)) << reason.toStdString();
}

// Two servers (one copy of the other's data on another port, so the member has the same key
// there and the same project at the same path): each server's project opens in a window of its
// own, and each again brings its own window forward.
TEST_F(OpenRoad, TheSameProjectOnTwoServersOpensInTwoWindows)
{
    t_document *document = make_project("blink");
    ASSERT_NE(document, nullptr);
    QTemporaryDir twin_folder;
    ASSERT_TRUE(twin_folder.isValid());
    const QString twin_data = twin_folder.filePath(QStringLiteral("data"));
    QString message;
    ASSERT_TRUE(copy_folder(standin.data_folder() + QStringLiteral("/members"), twin_data + QStringLiteral("/members")));
    ASSERT_TRUE(standin::request_backup(standin.data_folder(), twin_data + QStringLiteral("/standin.sqlite"), message))
        << message.toStdString();
    StandinServiceFixture twin(false, [&twin_data](standin::t_standin_options &options) {
        options.data_folder = twin_data.toStdString();
    });
    ASSERT_NE(twin.service->port(), standin.service->port());
    t_server &twin_entry = add_server(client, twin.service->port(), true);
    t_root_account *there = log_in(twin_entry, QStringLiteral("alice"), password_of("alice"));
    ASSERT_NE(there, nullptr) << ui.texts("information").join('\n').toStdString();
    ASSERT_EQ(there->login_reply()->member->key, alice->login_reply()->member->key) << "the same member";
    t_document *twin_document = top_document(*there, QStringLiteral("blink.project"));
    ASSERT_NE(twin_document, nullptr);

    QString error;
    t_soap_project_base *here = server->open_project(error, document);
    ASSERT_NE(here, nullptr) << error.toStdString();
    t_soap_project_base *on_twin = twin_entry.open_project(error, twin_document);
    ASSERT_NE(on_twin, nullptr) << error.toStdString();
    EXPECT_NE(on_twin, here);
    EXPECT_EQ(on_twin->project_header->name, here->project_header->name);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(server->open_project(error, document), here);
    EXPECT_EQ(twin_entry.open_project(error, twin_document), on_twin);
    EXPECT_EQ(windows[0]->count("bring_to_front"), 1);
    EXPECT_EQ(windows[1]->count("bring_to_front"), 1);
    windows.clear(); // the windows close before the twin server stops
    QString reason;
    EXPECT_TRUE(there->logout(reason)) << reason.toStdString();
}

// A new project made from a template with the name of an open one brings the open one to the
// front: nothing is made over it and no second window opens.
TEST_F(OpenRoad, ANewProjectNamedAsAnOpenOneBringsTheOpenOneForward)
{
    FakeProjectWindow *hello = new_project("C_PC_HELLO", "hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->project().project_header->name, "hello\\hello.project");
    QStringList made;
    const standin::t_operation_handler original = dispatcher().handler("exec_create_nuvel_folder");
    dispatcher().set_handler("exec_create_nuvel_folder", [original, &made](const standin::t_call &call) {
        made.append(standin::text_param(call, "a_pathname"));
        return original(call);
    });
    EXPECT_EQ(new_project("C_PC_HELLO", "HELLO"), nullptr);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(hello->count("bring_to_front"), 1);
    EXPECT_TRUE(made.isEmpty()) << made.join(',').toStdString();
    EXPECT_EQ(ui.texts("information"), QStringList());

    windows.clear();
    ASSERT_NE(new_project("C_PC_HELLO", "second"), nullptr) << "another title makes its project";
    EXPECT_EQ(made, QStringList{"\\second"});
}

TEST_F(OpenRoad, WithoutAProjectWindowOpeningSaysSoAndLeavesTheDocumentClosed)
{
    set_project_window_factory({});
    t_document *document = make_project("blink");
    ASSERT_NE(document, nullptr);
    QString error;
    EXPECT_EQ(server->open_project(error, document), nullptr);
    const QString seam = "Internal Error: the project window is not built yet";
    EXPECT_EQ(ui.texts("error"), QStringList{seam});
    EXPECT_TRUE(log.contains(seam)) << log.join('\n').toStdString();
    EXPECT_FALSE(document->is_open);
    EXPECT_EQ(alice->opened().count(), 0);
    EXPECT_EQ(ui.busy_count, 0);
}

TEST_F(OpenRoad, ALanguageTheCatalogueLacksLeavesNoneQuietly)
{
    dispatcher().set_handler("exec_open_project", [original = dispatcher().handler("exec_open_project")](
                                                      const standin::t_call &call) {
        standin::t_reply reply = original(call);
        standin::t_wire_node *header = reply.value("a_project_base")->child("project_header");
        header->child("object_field_computer_language")->set_text_field("key", "KLINGON");
        return reply;
    });
    QString error;
    auto *project = dynamic_cast<t_project_client *>(server->open_project(error, make_project("blink")));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->language(), nullptr);
    EXPECT_TRUE(ui.texts("information").isEmpty());
    EXPECT_TRUE(ui.texts("error").isEmpty());
}

TEST_F(OpenRoad, ANewProjectIsMadeFromTheChosenTemplateInAFolderOfItsTitle)
{
    FakeProjectWindow *window = new_project("C_PC_HELLO", "hello");
    ASSERT_NE(window, nullptr) << ui.texts("error").join('\n').toStdString();
    EXPECT_EQ(ui.texts("chooser"), QStringList{"project_templates"});
    EXPECT_EQ(ui.texts("project_title_dialog"), QStringList{"project1"}) << "the server's proposed title";
    t_directory *folder = qobject_cast<t_directory *>(alice->my_folders()->list()->find_by_name("hello"));
    ASSERT_NE(folder, nullptr);
    auto *document = qobject_cast<t_document *>(folder->list()->find_by_name("hello.project"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(window->project().owner_document(), document);
    EXPECT_TRUE(document->is_open);
    EXPECT_EQ(window->project().array_source->get_item(0).name, "main.c");

    // Cancelled at the chooser or at the title, nothing is made.
    ui.chooser_answer = {};
    alice->new_project();
    choose({"C_PC_HELLO"});
    ui.title_answer = {};
    alice->new_project();
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(names_of(alice->my_folders()->list()), QStringList{"hello"});
}

TEST_F(OpenRoad, ACreationTheServerRefusesEndsTheRoadWithoutADocumentOrExceptionWindow)
{
    struct t_refusal
    {
        const char *name;
        std::function<void()> arrange;
        const char *shown;
    };
    const t_refusal refusals[] = {
        {"a failed call",
         [this] {
             standin.service->server().faults().add("exec_create_project_from_template",
                                                    standin::t_fault::fault("Server", "no space"));
         },
         "Server : \"no space\""},
        {"a refusal in the session",
         [this] {
             dispatcher().set_handler("exec_create_project_from_template", [](const standin::t_call &call) {
                 standin::t_wire_node session = standin::record_or_blank(call.param("a_session"), "t_soap_session",
                                                                         "a_session");
                 session.set_int32_field("error_number", 7);
                 standin::set_text_field(session, "error_message", "Templates are switched off.");
                 standin::t_reply reply;
                 reply.values.push_back(standin::t_wire_node::text("result", ""));
                 reply.values.push_back(std::move(session));
                 return reply;
             });
         },
         "Templates are switched off."},
    };
    int n = 0;
    for (const t_refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        refusal.arrange();
        ui.clear();
        const QString title = QStringLiteral("refused%1").arg(++n);
        EXPECT_EQ(new_project("C_PC_HELLO", title), nullptr);
        EXPECT_EQ(ui.texts("information"), QStringList{refusal.shown});
        EXPECT_EQ(ui.count("exception"), 0);
        auto *folder = qobject_cast<t_directory *>(alice->my_folders()->list()->find_by_name(title));
        ASSERT_NE(folder, nullptr) << "the folder was made before";
        EXPECT_EQ(folder->list()->count(), 0) << "no phantom document";
    }
}

TEST_F(OpenRoad, ASavedProjectOpensAgainWithItsTargetsAndFiles)
{
    FakeProjectWindow *window = new_project("C_PC_HELLO", "hello");
    ASSERT_NE(window, nullptr);
    t_project_client &project = window->project();
    add_target(project, "PC_HOST");
    t_soap_target &uno = add_target(project, "UNO_LIKE");
    ui.confirm_answers = {true};
    project.delete_target(uno);
    write_file(project, "util.c", "int util(void) { return 1; }\n");
    EXPECT_TRUE(project.is_modified());
    ui.question_answers = {0}; // Yes: save
    EXPECT_TRUE(project.can_close());
    EXPECT_FALSE(project.is_modified());
    windows.clear();

    QString error;
    auto *again = dynamic_cast<t_project_client *>(server->open_project(error, document_at("hello", "hello.project")));
    ASSERT_NE(again, nullptr) << error.toStdString();
    ASSERT_EQ(again->array_target->length(), 2);
    EXPECT_EQ(again->array_target->get_item(0).object_field_board->key, "PC_HOST");
    EXPECT_EQ(again->array_target->get_item(1).object_field_board->key, "UNO_LIKE");
    EXPECT_TRUE(again->array_target->get_item(1).is_deleted) << "saved marked deleted";
    EXPECT_EQ(again->count_targets(), 1);
    ASSERT_EQ(again->array_source->length(), 2);
    EXPECT_EQ(again->array_source->get_item(1).name, "util.c");
    EXPECT_EQ(again->array_source->get_item(1).text, "int util(void) { return 1; }\n");
    EXPECT_FALSE(again->is_modified());
}

TEST_F(OpenRoad, ASaveReplyIsTakenInWithoutFreeingWhatTheWindowHolds)
{
    FakeProjectWindow *window = new_project("C_PC_HELLO", "hello");
    ASSERT_NE(window, nullptr);
    t_project_client &project = window->project();
    t_soap_target *pc = &add_target(project, "PC_HOST");
    write_file(project, "a.c", "int a;\n");
    write_file(project, "b.c", "int b;\n");
    std::vector<t_soap_source *> held;
    for (int i = 0; i < project.array_source->length(); ++i) {
        project.open_file_page(project.array_source->get_item(i));
        held.push_back(&project.array_source->get_item(i));
    }
    ASSERT_EQ(window->pages, held);

    // The server answers with the files turned round, a.c left out, and no targets at all.
    dispatcher().set_handler("exec_save_project", [original = dispatcher().handler("exec_save_project")](
                                                      const standin::t_call &call) {
        standin::t_reply reply = original(call);
        standin::t_wire_node *base = reply.value("a_project_base");
        std::vector<standin::t_wire_node> &files = base->child("array_source")->children;
        std::reverse(files.begin(), files.end());
        files.erase(files.begin() + 1);
        std::erase_if(base->children, [](const standin::t_wire_node &part) { return part.name == "array_target"; });
        return reply;
    });
    project.set_modified(true);
    window->calls.clear();
    ASSERT_TRUE(project.save_project());

    ASSERT_EQ(project.array_source->length(), 2);
    EXPECT_EQ(&project.array_source->get_item(0), held[2]) << "b.c, updated in place";
    EXPECT_EQ(&project.array_source->get_item(1), held[0]) << "main.c, updated in place";
    EXPECT_EQ(project.array_target->length(), 0);
    // What the window held is still there to read, and it was told what left.
    EXPECT_EQ(held[1]->name, "a.c");
    EXPECT_EQ(pc->object_field_board->name, "This PC");
    EXPECT_EQ(window->journal({"close_file_page", "remove_item_node"}),
              (QStringList{"close_file_page a.c", "remove_item_node a.c", "remove_item_node This PC"}));
    EXPECT_EQ(window->pages, (std::vector<t_soap_source *>{held[0], held[2]}));
}

namespace {

// A user whose server's catalogue could not be pulled.
class WithoutCatalogue : public ProjectRoad
{
protected:
    void SetUp() override
    {
        standin.service->server().faults().add("exec_pull_system_data", standin::t_fault::fault("Server", "busy"), 0);
        add_member("alice");
        alice = log_in("alice");
        ASSERT_NE(alice, nullptr);
        ASSERT_EQ(server->catalogue(), nullptr);
    }
};

} // namespace

TEST_F(WithoutCatalogue, EveryStepThatNeedsTheCatalogueSaysSoInsteadOfFailingWorse)
{
    const QString missing = "known bug : project is missing internal data , caused by dual server logins";
    alice->new_project();
    EXPECT_EQ(ui.texts("information"), QStringList{missing});

    standin.proxy()->exec_create_project_from_template(*alice->session(), t_soap_group_account_info(), QString(),
                                                       "hello", "C_PC_HELLO");
    QString error;
    auto *project = dynamic_cast<t_project_client *>(server->open_project(error, document_at(QString(), "hello.project")));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->language(), nullptr);

    t_soap_target target;
    target.object_field_board->key = QStringLiteral("PC_HOST");
    target.object_field_board->name = QStringLiteral("This PC");
    QStringList linked;
    record_file_names("exec_link_target", linked);
    ui.clear();
    EXPECT_FALSE(project->add_targets());
    EXPECT_EQ(project->new_file_from_template(), nullptr);
    project->show_board_info(target);
    EXPECT_FALSE(project->link_target(target));
    EXPECT_EQ(project->get_compilable_file_names(), nullptr);
    EXPECT_EQ(ui.texts("information"), QStringList(5, missing));
    EXPECT_EQ(ui.count("chooser"), 0);
    EXPECT_TRUE(linked.isEmpty()) << "nothing is linked without knowing the files";
    windows.back()->calls.clear();
    project->compile_file(project->array_source->get_item(0), target);
    EXPECT_EQ(windows.back()->texts("task_begin"), QStringList{"Compile File : This PC , main.c|1"});
}
