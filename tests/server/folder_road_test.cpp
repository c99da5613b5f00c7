// An account's server folders and documents against the stand-in on loopback: reading them
// lazily, creating and renaming them with the server's backslash paths, refreshing, the
// names the client refuses to take, and the hand-off of a ".project" document.
#include "server_roads.h"

#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/project_roads.h"

#include "model/refresh_mgr.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include "failure_text.h"

namespace {

// Each test starts with alice added and logged in, and root set to her folder root. If the login
// fails, the ASSERT in SetUp stops the test before root is read.
class FolderRoad : public ServerRoads
{
protected:
    void SetUp() override
    {
        add_member("alice");
        alice = log_in("alice");
        ASSERT_NE(alice, nullptr);
        root = alice->my_folders();
    }

    // Makes a project on the server, as the new-project road does; its document's path.
    QString make_project(const QString &folder_path, const QString &title)
    {
        const QString path = standin.proxy()->exec_create_project_from_template(
            *alice->session(), t_soap_group_account_info(), folder_path, title, "C_PC_HELLO");
        EXPECT_FALSE(path.isEmpty()) << alice->session()->error_message.toStdString();
        return path;
    }

    void rename_on_server(const QString &old_path, const QString &new_name, bool folder)
    {
        // The rename goes behind the client's back, so a later refresh must pick it up. A failing
        // ASSERT here ends only this helper, and the calling test carries on.
        const bool renamed = folder ? standin.proxy()->exec_rename_nuvel_folder(*alice->session(), old_path, new_name,
                                                                                t_soap_group_account_info())
                                    : standin.proxy()->exec_rename_document(*alice->session(), old_path, new_name,
                                                                            t_soap_group_account_info());
        ASSERT_TRUE(renamed) << alice->session()->error_message.toStdString();
    }

    QStringList server_folders(const QString &path)
    {
        // The server is asked directly, bypassing the client's cached lists. A reply without a
        // list gives an empty result, because the loop tests folders before it reads length.
        auto folders = standin.proxy()->exec_get_array_nuvel_folder(*alice->session(), path, t_soap_group_account_info());
        QStringList names;
        for (int i = 0; folders && i < folders->length(); ++i)
            names.append(folders->get_item(i).name);
        return names;
    }

    // A missing name and an entry of another kind both come back as nullptr, because qobject_cast
    // of null or of a mismatched type is null. The tests rely on this to tell folders from
    // documents.
    template <class T>
    T *entry(t_directory *folder, const QString &name)
    {
        return qobject_cast<T *>(folder->list()->find_by_name(name));
    }

    t_root_account *alice = nullptr;
    t_directory *root = nullptr;
};

TEST_F(FolderRoad, FoldersAreMadeAndRenamedWithTheServersBackslashPaths)
{
    EXPECT_EQ(root->name(), "my_folders");
    // The root's location is empty. The server accepts both "\\" and "" for the root, as the
    // listings in these tests show.
    EXPECT_EQ(root->location(), "");
    t_directory *projects = root->create_sub_directory("projects");
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(server_folders("\\"), QStringList{"projects"});
    t_directory *demo = projects->create_sub_directory("demo");
    ASSERT_NE(demo, nullptr);
    // A location joins folder names with backslashes and leaves out the root's own name.
    EXPECT_EQ(demo->location(), "projects\\demo");
    EXPECT_EQ(demo->root_account(), alice);
    EXPECT_EQ(server_folders("projects"), QStringList{"demo"});

    EXPECT_EQ(make_project("projects\\demo", "blink"), "projects\\demo\\blink.project");
    // A second project, placed directly in the root, checks the root-level form of a path.
    make_project("", "top");
    demo->read_subs();
    auto *blink = entry<t_document>(demo, "blink.project");
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->get_directory(), demo);
    EXPECT_EQ(blink->server_path(), "projects\\demo\\blink.project");
    root->read_subs();
    auto *top = entry<t_document>(root, "top.project");
    ASSERT_NE(top, nullptr);
    // A document in the root gets a leading backslash, unlike a nested one, because joining the
    // empty root location with "top.project" yields "\\top.project".
    EXPECT_EQ(top->server_path(), "\\top.project");
    // Entries already in the list keep their places at the front, and the read appends only the
    // names it did not already find.
    EXPECT_EQ(names_of(root->list()), (QStringList{"projects", "main.c", "top.project"}))
        << "projects, made here, is not added again";

    // The name differs from "projects" only in letter case, so the server refuses it. The message
    // shows the server's path, which has the root backslash in front.
    EXPECT_EQ(root->create_sub_directory("Projects"), nullptr);
    EXPECT_EQ(ui.texts("information"), QStringList{"Server refused to create directory : \\Projects"});

    // Renames: the name changes only once the server took it.
    QStringList changed;
    // This records every changed notification from the refresh manager, to check that each
    // accepted rename announces itself once.
    t_frame_notifiable tree([&](t_list_of_nodes *, t_list_able *item, t_change_kind kind) {
        if (kind == t_change_kind::changed)
            changed.append(item->name());
    });
    tree.register_with(refresh_manager());
    // set_new_name only stages the name. save_item sends it to the server and applies it only if
    // the server accepts; the refused case below keeps the old name.
    demo->set_new_name("examples");
    EXPECT_TRUE(projects->list()->save_item(demo));
    EXPECT_EQ(demo->name(), "examples");
    EXPECT_EQ(server_folders("projects"), QStringList{"examples"});
    // blink's path is derived from its folder chain, so renaming demo moves the path even though
    // blink itself was not touched.
    EXPECT_EQ(blink->server_path(), "projects\\examples\\blink.project");
    // A change of letter case alone still goes to the server and is announced.
    blink->set_new_name("Blink.project"); // letter case only
    EXPECT_TRUE(demo->list()->save_item(blink));
    EXPECT_EQ(changed, (QStringList{"examples", "Blink.project"}));

    ui.clear();
    // A colon makes this no plain name. The server refuses it, and its reason, which quotes the
    // name, reaches the information box.
    projects->set_new_name("no:good");
    EXPECT_FALSE(root->list()->save_item(projects));
    EXPECT_EQ(projects->name(), "projects");
    ASSERT_EQ(ui.count("information"), 1);
    EXPECT_TRUE(ui.texts("information").first().contains("no:good")) << "the server's reason";
}

TEST_F(FolderRoad, ARefreshKeepsTheEntriesThatAreStillOnTheServer)
{
    for (const char *name : {"alpha", "beta", "gamma"})
        ASSERT_NE(root->create_sub_directory(name), nullptr);
    make_project("", "blink");
    // reset_and_refresh reads from the server even on a root that was never read. This is the one
    // "Reading Directory" line counted below.
    root->reset_and_refresh();
    root->read_subs(); // already read: the server is not asked again
    EXPECT_EQ(log.filter("Reading Directory : ").size(), 1);
    EXPECT_EQ(names_of(root->list()), (QStringList{"alpha", "beta", "gamma", "blink.project", "main.c"}));
    // The objects are kept so the check after the second refresh can show they were reused rather
    // than rebuilt.
    t_list_able *alpha = entry<t_directory>(root, "alpha");
    t_list_able *gamma = entry<t_directory>(root, "gamma");
    ASSERT_TRUE(alpha && gamma);

    // Two entries change only in letter case and one new folder appears, all on the server alone.
    rename_on_server("beta", "Beta", true);
    rename_on_server("\\blink.project", "Blink.project", false);
    ASSERT_TRUE(standin.proxy()->exec_create_nuvel_folder(*alice->session(), "\\delta", t_soap_group_account_info()));
    root->reset_and_refresh();
    // Surviving entries keep their order. Renamed entries are dropped and added again at the end
    // along with new ones, folders before documents.
    EXPECT_EQ(names_of(root->list()), (QStringList{"alpha", "gamma", "main.c", "Beta", "delta", "Blink.project"}))
        << "a name whose letter case changed shows at once";
    EXPECT_EQ(entry<t_directory>(root, "alpha"), alpha);
    EXPECT_EQ(entry<t_directory>(root, "gamma"), gamma);
}

TEST_F(FolderRoad, NamesFromTheServerAreCheckedAndAReplyWithoutAListKeepsTheChildren)
{
    // The canned listings replace the server's replies. Of the six folder names only "good" is
    // plain; a parent reference, a backslash, a slash, a colon and an empty name are all refused.
    dispatcher().set_handler("exec_get_array_nuvel_folder",
                             listing("t_soap_nuvel_folder", {"..", "a\\b", "c/d", "e:", "", "good"}));
    dispatcher().set_handler("exec_get_array_nuvel_document",
                             listing("t_soap_nuvel_document", {"../escape.c", "main.c"}));
    root->read_subs();
    EXPECT_EQ(names_of(root->list()), (QStringList{"good", "main.c"}));
    // One line for each listing, naming what it left out.
    EXPECT_EQ(log.filter("no plain name").size(), 2) << log.join('\n').toStdString();
    // The five refused folders are gathered into one line with a count, and the single refused
    // document gets the single-entry wording.
    EXPECT_TRUE(log.contains("The server named 5 entries in \"my_folders\" that are no plain names; they are left "
                             "out: \"..\", \"a\\b\", \"c/d\", \"e:\", \"\".")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("The server named an entry \"../escape.c\" in \"my_folders\"; it is no plain name and "
                             "is left out.")) << log.join('\n').toStdString();

    // With false as the last argument, the listing replies with no list at all, which is the
    // failed-read case.
    dispatcher().set_handler("exec_get_array_nuvel_folder", listing("t_soap_nuvel_folder", {}, false));
    dispatcher().set_handler("exec_get_array_nuvel_document", listing("t_soap_nuvel_document", {}, false));
    root->reset_and_refresh();
    EXPECT_EQ(names_of(root->list()), (QStringList{"good", "main.c"})) << "a failed read leaves the children";
    // These lines name the root by its empty location, not by "my_folders" as the refusal lines
    // do.
    EXPECT_TRUE(log.contains("The server sent no folder list for \"\"."));
    EXPECT_TRUE(log.contains("The server sent no document list for \"\"."));
    // A reply without a list is only logged and never reaches the user.
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0);
}

TEST_F(FolderRoad, AListingOfManyRefusedNamesLogsOneLine)
{
    std::vector<QString> names;
    // There are 2000 refused names and one good one. The line quotes only the first five and
    // counts the rest: 2000 - 5 = 1995.
    for (int i = 0; i < 2000; ++i)
        names.push_back(QStringLiteral("../bad%1").arg(i));
    names.push_back("good");
    dispatcher().set_handler("exec_get_array_nuvel_folder", listing("t_soap_nuvel_folder", names));
    // The log is cleared so that the filter counts only the lines from this read.
    log.clear();
    root->read_subs();
    EXPECT_EQ(names_of(root->list()), QStringList{"good"});
    const QStringList refused = log.filter("no plain name");
    ASSERT_EQ(refused.size(), 1) << "one line, not one per name";
    EXPECT_EQ(refused.first(), "The server named 2000 entries in \"my_folders\" that are no plain names; they are "
                               "left out: \"../bad0\", \"../bad1\", \"../bad2\", \"../bad3\", \"../bad4\" and 1995 "
                               "more.");
}

TEST_F(FolderRoad, ADocumentInUseOutlivesRefreshesAndKeepsItsName)
{
    ASSERT_NE(root->create_sub_directory("work"), nullptr);
    make_project("work", "blink");
    t_directory *work = entry<t_directory>(root, "work");
    work->read_subs();
    t_document *blink = entry<t_document>(work, "blink.project");
    ASSERT_NE(blink, nullptr);
    // Setting is_open by hand stands in for an open project. It is what keeps blink, and the
    // folder holding it, through refreshes.
    blink->is_open = true; // as a project that uses it

    // After both renames, the server's listings no longer contain "work" or "blink.project".
    rename_on_server("work\\blink.project", "other.project", false);
    rename_on_server("work", "moved", true);
    // The parent is refreshed first and then the folder. work survives the root refresh because
    // blink is open, and blink survives work's own refresh.
    root->reset_and_refresh();
    work->reset_and_refresh();
    EXPECT_EQ(entry<t_directory>(root, "work"), work) << "the folder of a project in use stays";
    EXPECT_EQ(entry<t_document>(work, "blink.project"), blink);

    // The client refuses before asking the server, because the document is open.
    blink->set_new_name("renamed.project");
    EXPECT_FALSE(work->list()->save_item(blink));
    EXPECT_EQ(ui.texts("information"), QStringList{"The project \"blink.project\" is open; close it before renaming it."});
    EXPECT_EQ(blink->name(), "blink.project");

    blink->is_open = false; // the project closed
    // Once the document is closed, the refresh drops work together with its contents, and only the
    // server's "moved" remains.
    root->reset_and_refresh();
    EXPECT_EQ(names_of(root->list()), QStringList{"moved"});
}

// The project layer as far as the server's road needs it: it makes a plain project for the
// document and keeps what the server read.
class RecordingProjectRoads : public t_project_roads
{
public:
    // The object registers itself for its lifetime only, so tests that do not build one still see
    // the errors of the unbuilt project layer.
    RecordingProjectRoads() { set_project_roads(this); }
    ~RecordingProjectRoads() override { set_project_roads(nullptr); }

    // The project is named after the document's server path, so a test can tell which document it
    // came from.
    std::unique_ptr<t_soap_project_base> create_for_document(t_document &document) override
    {
        auto project = std::make_unique<t_soap_project_base>();
        project->project_header->name = document.server_path();
        return project;
    }
    t_soap_project_base *open_window(std::unique_ptr<t_soap_project_base> project) override
    {
        // Keeping every project here means the returned pointer stays valid for as long as this
        // object lives.
        windows.push_back(std::move(project));
        return windows.back().get();
    }
    void create_new_project(t_root_account &account) override { new_projects.append(account.name()); }

    std::vector<std::unique_ptr<t_soap_project_base>> windows;
    QStringList new_projects;
};

TEST_F(FolderRoad, AProjectDocumentOpensThroughTheProjectLayer)
{
    make_project("", "blink");
    root->read_subs();
    t_document *blink = entry<t_document>(root, "blink.project");
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->can_open());

    // Until the project layer is there, opening says so.
    blink->open();
    // The failed open logs the document's path and leaves the error as the last log line.
    // busy_count back at 0 shows that the busy indicator raised for the open was lowered again.
    const QString seam = "Internal Error: opening projects is not built yet";
    EXPECT_EQ(ui.texts("error"), QStringList{seam});
    EXPECT_TRUE(log.contains("opening project : \\blink.project"));
    EXPECT_EQ(log.last(), seam);
    EXPECT_FALSE(blink->is_open);
    EXPECT_EQ(ui.busy_count, 0);
    alice->new_project();
    EXPECT_EQ(ui.texts("error").last(), "Internal Error: creating projects is not built yet");

    // From here on, opening and creating projects reach this object instead of failing.
    RecordingProjectRoads roads;
    ui.clear();
    QString error;
    // windows growing to one shows that the project the server read was passed on to open_window.
    t_soap_project_base *project = server->open_project(error, blink);
    ASSERT_NE(project, nullptr) << error.toStdString();
    EXPECT_EQ(roads.windows.size(), 1u);
    EXPECT_EQ(project->array_source->length(), 1) << "the template's main.c";
    EXPECT_TRUE(blink->is_open);
    EXPECT_EQ(ui.busy_count, 0);
    alice->new_project();
    EXPECT_EQ(roads.new_projects, QStringList{"alice"});

    // A document the server cannot read as a project opens nothing.
    ASSERT_NE(root->list()->add_document("gone.project", root), nullptr);
    // gone.project exists only in the client's list, so the server has nothing to read. The
    // failure comes back as null and through error, with no message box.
    EXPECT_EQ(server->open_project(error, entry<t_document>(root, "gone.project")), nullptr);
    EXPECT_EQ(roads.windows.size(), 1u);
    EXPECT_FALSE(entry<t_document>(root, "gone.project")->is_open);
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(FolderRoad, TheItemWindowsCreateAndRenameAndNothingIsDeleted)
{
    // This scripts the new-item dialog: it names the staged item and saves it through the save
    // operation the dialog was given.
    ui.new_item_answer = [](const FakeUiServices::NewItemRequest &request) {
        request.item->set_new_name("fresh");
        return request.save_operation(request.item, request.list);
    };
    root->list()->new_item();
    ASSERT_EQ(ui.new_item_requests.size(), 1u);
    EXPECT_EQ(ui.new_item_requests.front().frame_class, "Tfr_directory_edit");
    // The dialog opened on the default name "untitled", and after the save the new folder is on
    // the server.
    EXPECT_EQ(ui.texts("new_item_dialog"), QStringList{"untitled"});
    t_directory *fresh = entry<t_directory>(root, "fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(server_folders(""), QStringList{"fresh"});

    // Deleting has no effect on server folders: the entry stays, and no prompt or message appears.
    root->list()->delete_item(fresh);
    EXPECT_EQ(entry<t_directory>(root, "fresh"), fresh);
    EXPECT_EQ(ui.count("information") + ui.count("confirm"), 0);

    root->list()->edit_item(fresh);
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    const FakeUiServices::EditorRequest &request = ui.editor_requests.front();
    EXPECT_EQ(request.frame_class, "Tfr_directory_edit");
    // The can_edit and save_operation callbacks are called directly, standing in for the user
    // editing the name and saving.
    EXPECT_TRUE(request.can_edit(fresh, request.list));
    fresh->set_new_name("renamed");
    EXPECT_TRUE(request.save_operation(fresh, request.list));
    EXPECT_EQ(server_folders(""), QStringList{"renamed"});
}

TEST(ServerFolders, LocationsNamesAndABrokenChain)
{
    // The directory is built without a server or account, to test the path and name rules on their
    // own. is_root marks where the location chain ends.
    t_directory root({}, "my_folders");
    root.is_root = true;
    t_directory *projects = root.list()->add_directory("projects", false, dt_folders);
    ASSERT_NE(projects, nullptr);
    // Sibling names are compared without regard to letter case.
    EXPECT_EQ(root.list()->add_directory("PROJECTS", false, dt_folders), nullptr) << "letter case aside, taken";
    t_directory *demo = projects->list()->add_directory("demo", false, dt_folders);
    EXPECT_EQ(demo->location(), "projects\\demo");
    EXPECT_EQ(t_directory::join_path(demo->location(), "main.c"), "projects\\demo\\main.c");
    // Joining with the root's empty location gives the leading backslash used in the server's
    // paths for root-level documents.
    EXPECT_EQ(t_directory::join_path(root.location(), "main.c"), "\\main.c");

    ASSERT_NE(root.list()->add_document("main.c", &root), nullptr);
    // These cases are checked next to the existing main.c: a taken name, several dots, a leading
    // digit and a trailing dot are all refused.
    const struct
    {
        const char *name;
        bool free;
    } names[] = {{"blink.c", true}, {"main.c", false}, {"a.b.c", false}, {"1st.c", false}, {"blink.", false}};
    for (const auto &n : names)
        EXPECT_EQ(root.name_is_free(QString::fromLatin1(n.name)), n.free) << n.name;

    // A directory with no parent that is not marked as root breaks the chain, so location() fails
    // with this text, which failure_text captures.
    t_directory orphan({}, "lost");
    EXPECT_EQ(failure_text([&] { orphan.location(); }), "internal directory error 1, lost -> lost\\");

    t_document upper({}, "Demo.PROJECT");
    // can_open goes by the .project extension whatever its letter case, and main.c cannot be
    // opened.
    EXPECT_TRUE(upper.can_open());
    EXPECT_EQ(upper.image_index(), 857);
    EXPECT_FALSE(t_document({}, "main.c").can_open());
}

} // namespace
