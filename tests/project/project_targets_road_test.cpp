// The open project's targets against the stand-in's catalogue: adding them for chosen boards,
// deleting them, the COM port, board information, the build options hand-off, and the
// project registered as a user library.
#include "project_road.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "protocol/nuvel.h"
#include "server/root_account_class.h"

namespace {

class TargetsRoad : public HelloProjectRoad
{
protected:
    // Deleted targets are listed too, tagged "(deleted)", so tests see both the entries kept in
    // the array and their positions.
    QStringList target_boards() const
    {
        QStringList boards;
        for (int i = 0; i < project->array_target->length(); ++i) {
            const t_soap_target &target = project->array_target->get_item(i);
            boards.append(target.object_field_board->key + (target.is_deleted ? "(deleted)" : ""));
        }
        return boards;
    }
};

} // namespace

TEST_F(TargetsRoad, ChosenBoardsBecomeTargetsWithTheirArchitecturesBuildOptions)
{
    // One target is appended per chosen board, in the order chosen. Each gets its architecture's
    // default compiler, no programmer or port, is not built, and has link options with the board's
    // values filled in. The window gets a node named after each board.
    choose({"UNO_LIKE", "PC_HOST"});
    EXPECT_TRUE(project->add_targets());
    EXPECT_EQ(ui.texts("chooser"), QStringList{"boards"});
    EXPECT_EQ(target_boards(), (QStringList{"UNO_LIKE", "PC_HOST"}));
    const t_soap_target &uno = project->array_target->get_item(0);
    EXPECT_EQ(uno.object_field_board->name, "Uno");
    EXPECT_EQ(uno.object_field_compiler->key, "AVR_GCC");
    EXPECT_EQ(uno.object_field_compiler->name, "avr-gcc");
    EXPECT_TRUE(uno.object_field_programmer->key.isEmpty());
    EXPECT_TRUE(uno.upload_port.isEmpty());
    EXPECT_FALSE(uno.is_built_ok);
    ASSERT_EQ(uno.defined_build->array_link_option->length(), 3);
    EXPECT_EQ(uno.defined_build->array_link_option->get_item(0).name, "-mmcu=atmega328p") << "the board's values filled in";
    EXPECT_EQ(window->texts("add_target_node"), (QStringList{"Uno", "This PC"}));
    EXPECT_TRUE(project->is_modified());

    // A board with a live target is skipped; one whose target was deleted gets a new one.
    project->array_target->get_item(1).is_deleted = true;
    // UNO_LIKE still has a live target and is skipped. PC_HOST's only target is deleted, so a
    // fresh one follows the deleted entry, and NANO_LIKE comes last.
    choose({"UNO_LIKE", "PC_HOST", "NANO_LIKE"});
    EXPECT_TRUE(project->add_targets());
    EXPECT_EQ(target_boards(), (QStringList{"UNO_LIKE", "PC_HOST(deleted)", "PC_HOST", "NANO_LIKE"}));

    // Confirmed with no row chosen: nothing, and still true. Cancelled: false.
    ui.chooser_answer = [](t_node_able *, t_chosen_items &) { return true; };
    EXPECT_TRUE(project->add_targets());
    ui.chooser_answer = {};
    EXPECT_FALSE(project->add_targets());
    // After the empty confirmation and the cancel, the array still holds the same four targets.
    EXPECT_EQ(project->array_target->length(), 4);
}

TEST_F(TargetsRoad, ABoardWithoutBuildDataGetsNoTargetAndTheOthersStillDo)
{
    auto *uno = qobject_cast<t_board *>(catalogue().boards()->find_key("UNO_LIKE"));
    ASSERT_NE(uno, nullptr);
    uno->set_device(nullptr); // its chain to an architecture is broken
    choose({"UNO_LIKE", "NANO_LIKE"});
    EXPECT_TRUE(project->add_targets());
    // The broken board is reported once and skipped, and the loop still adds NANO_LIKE. Asking for
    // that board directly yields null.
    EXPECT_EQ(ui.texts("information"), QStringList{"No build data defined"});
    EXPECT_EQ(target_boards(), QStringList{"NANO_LIKE"});
    EXPECT_EQ(project->add_target_for_board(*uno, nullptr), nullptr);
}

TEST_F(TargetsRoad, DeletingTargetsAsksAndKeepsThemMarkedInTheArray)
{
    choose({"UNO_LIKE", "NANO_LIKE", "PC_HOST"});
    project->add_targets();
    project->set_modified(false);
    // The first confirmation is answered false, so the target stays live and the project stays
    // unmodified.
    ui.confirm_answers = {false};
    project->delete_target(project->array_target->get_item(1));
    EXPECT_EQ(target_boards(), (QStringList{"UNO_LIKE", "NANO_LIKE", "PC_HOST"}));
    EXPECT_FALSE(project->is_modified());

    // This time the target is only marked deleted, not removed, so count_targets drops to 2 while
    // the array keeps three entries.
    project->delete_target(project->array_target->get_item(1));
    EXPECT_EQ(target_boards(), (QStringList{"UNO_LIKE", "NANO_LIKE(deleted)", "PC_HOST"}));
    EXPECT_EQ(project->count_targets(), 2);

    window->calls.clear();
    ui.clear();
    // A single confirmation covers the whole array, and every entry ends up marked deleted.
    project->delete_all_targets();
    EXPECT_EQ(ui.texts("confirm"), QStringList{"Remove all targets from project?"});
    EXPECT_EQ(window->texts("remove_item_node"), (QStringList{"This PC", "Nano", "Uno"})) << "last first, deleted too";
    EXPECT_EQ(target_boards(), (QStringList{"UNO_LIKE(deleted)", "NANO_LIKE(deleted)", "PC_HOST(deleted)"}));
    EXPECT_EQ(window->count("refresh_view"), 3) << "marked modified once per target";
}

TEST_F(TargetsRoad, TheComPortChangesOnlyWhenTheUserChoseAnotherOne)
{
    // The port is set directly and the modified flag cleared, so only select_com_port's own effect
    // is measured.
    t_soap_target &uno = add_target(*project, "UNO_LIKE");
    uno.upload_port = QStringLiteral("/dev/ttyACM0");
    project->set_modified(false);

    EXPECT_FALSE(project->select_com_port(uno)) << "cancelled";
    // Confirming the unchanged port still returns false and leaves the project unmodified. Only a
    // different port is stored and marks the project.
    ui.com_port_answer = [](QString &port) { return port == "/dev/ttyACM0"; }; // confirmed as it was
    EXPECT_FALSE(project->select_com_port(uno));
    EXPECT_FALSE(project->is_modified());
    ui.com_port_answer = [](QString &port) {
        port = QStringLiteral("/dev/ttyUSB1");
        return true;
    };
    EXPECT_TRUE(project->select_com_port(uno));
    EXPECT_EQ(uno.upload_port, "/dev/ttyUSB1");
    EXPECT_TRUE(project->is_modified());
    // Each of the three calls opened the dialog with the target's port as it stood before, hence
    // three copies of the old port.
    EXPECT_EQ(ui.texts("select_com_port"), (QStringList{"/dev/ttyACM0", "/dev/ttyACM0", "/dev/ttyACM0"}));
}

TEST_F(TargetsRoad, BoardInformationOpensTheBoardsEditorOrSaysItIsMissing)
{
    t_soap_target &pc = add_target(*project, "PC_HOST");
    project->show_board_info(pc);
    EXPECT_EQ(ui.texts("open_item_editor"), QStringList{"This PC"});
    // The board is looked up by key, so a key the catalogue lacks gives the information message
    // instead of the editor.
    pc.object_field_board->key = QStringLiteral("GONE");
    project->show_board_info(pc);
    EXPECT_EQ(ui.texts("information"), QStringList{"Cannot locate any board information"});
}

TEST_F(TargetsRoad, BuildOptionEditsMarkTheProjectAndTheTargetNotBuilt)
{
    t_soap_target &pc = add_target(*project, "PC_HOST");
    pc.is_built_ok = true;
    project->set_modified(false);
    std::vector<t_build_options_request> requests;
    // Calling on_changed stands in for an edit in the dialog. Afterwards the target must be
    // modified and not built, and the project modified.
    ui.build_options_answer = [&requests](const t_build_options_request &request) {
        requests.push_back(request);
        request.on_changed();
    };
    project->edit_target(pc);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defined_build, pc.defined_build.get());
    EXPECT_EQ(requests[0].target, &pc);
    EXPECT_EQ(requests[0].catalogue, &catalogue());
    EXPECT_EQ(requests[0].language, project->language());
    EXPECT_TRUE(pc.is_modified);
    EXPECT_FALSE(pc.is_built_ok);
    EXPECT_TRUE(project->is_modified());

    project->set_modified(false);
    // The project-wide edit passes the header's own build options and no target. The last check
    // counts both dialogs' texts together.
    project->edit_build_options();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].defined_build, project->project_header->defined_build.get());
    EXPECT_EQ(requests[1].target, nullptr);
    EXPECT_TRUE(project->is_modified());
    EXPECT_EQ(ui.texts("edit_target_dialog").size() + ui.texts("project_build_options_dialog").size(), 2);
}

TEST_F(ProjectRoad, ALibraryProjectRegistersOnceAndARefusalLeavesNothingBehind)
{
    FakeProjectWindow *window = new_project("C_LIBRARY", "mathlib");
    ASSERT_NE(window, nullptr);
    t_project_client &project = window->project();
    ASSERT_TRUE(project.project_header->is_library);
    EXPECT_EQ(project.find_registered_library(), nullptr);
    QStringList headers;
    record_file_names("exec_register_library", headers);

    // After success the library is found under the project's name, with the same text as its
    // description, and its editor opens. The account's library count is kept for the refused call
    // below.
    EXPECT_TRUE(project.register_library());
    t_list_able *library = project.find_registered_library();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->name(), "mathlib");
    EXPECT_EQ(library->description(), "mathlib");
    EXPECT_EQ(headers, QStringList{"mathlib.h"}) << "its first file is C";
    EXPECT_EQ(ui.texts("open_item_editor"), QStringList{"mathlib"});
    const int libraries = alice->user_libraries()->count();

    // The server refuses (as when another member holds the key): the account keeps its list.
    dispatcher().set_handler("exec_register_library", [](const standin::t_call &call) {
        standin::t_reply reply = standin::echo_reply(call);
        // The echoed reply has its result forced false and error number 5. register_library must
        // return false, report the number, and leave the count unchanged.
        reply.values.front() = standin::t_wire_node::boolean("result", false);
        reply.value("a_project_message")->set_int32_field("error_number", 5);
        return reply;
    });
    EXPECT_FALSE(project.register_library());
    EXPECT_EQ(ui.texts("error"), QStringList{"Server error code: 5"});
    EXPECT_EQ(alice->user_libraries()->count(), libraries);
}

TEST_F(ProjectRoad, TheLibrarysHeaderFileFollowsTheProjectsFirstFile)
{
    struct t_case
    {
        QStringList files;
        QStringList deleted;
        const char *header;
    };
    // Only the first entry of the file array decides: ".h" when it is a live C file, otherwise
    // ".bh". An empty array or a deleted first entry also gives ".bh", even when a live C file
    // follows.
    const t_case cases[] = {
        {{"main.bas", "util.c"}, {}, "lib.bh"},
        {{"util.c", "main.bas"}, {}, "lib.h"},
        {{}, {}, "lib.bh"},
        {{"util.c"}, {"util.c"}, "lib.bh"},        // no live file
        {{"main.bas", "util.c"}, {"main.bas"}, "lib.bh"}, // the first entry, deleted or not
    };
    FakeProjectWindow *window = new_project("C_LIBRARY", "lib");
    ASSERT_NE(window, nullptr);
    t_project_client &project = window->project();
    QStringList headers;
    record_file_names("exec_register_library", headers);
    for (const t_case &c : cases) {
        // Emptying the array before each case keeps the cases from building on each other; only
        // the last captured header is checked.
        project.array_source->set_length(0);
        for (const QString &name : c.files) {
            t_soap_source &file = project.array_source->append();
            file.name = name;
            file.is_deleted = c.deleted.contains(name);
        }
        project.register_library();
        EXPECT_EQ(headers.last(), QString::fromLatin1(c.header)) << c.files.join(',').toStdString();
    }
}
