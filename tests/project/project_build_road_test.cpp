// Compile, link and build against the stand-in on loopback: a PC project made from its
// template, edited and built, its program run; an AVR project built into Intel hex; the
// console program built for every board of the catalogue (or its missing compiler named); the
// build loop's stops, its step counts, what it sends, its time-out repeats, and the busy
// project refusing a second operation.
#include "project_road.h"
#include "run_program.h"

#include "test_time_outs.h"
#include "server/klient_class.h"
#include "server/root_account_class.h"

#include "model/catalogue/hardware_lists.h"

#include "target_outputs.h"

#include <QStandardPaths>

#include <map>

namespace {

// Source whose call breaks off at the open parenthesis, so the compiler rejects it. It is used as
// the failing file in several tests, and as the content of a deleted file to show that deleted
// files never reach the compiler.
const QString broken_text = QStringLiteral("void greet(void) { undeclared_call(; }\n");

// Fixture built on the hello project with a PC_HOST target selected in the window. Window calls
// are cleared last, so each test's journal and text checks see only its own steps.
class BuildRoad : public HelloProjectRoad
{
protected:
    void SetUp() override
    {
        HelloProjectRoad::SetUp();
        // The PC_HOST board is the one captions show as "This PC", as the expected task and
        // subtask texts below confirm.
        target = &add_target(*project, "PC_HOST");
        window->selected_target = target;
        // Without this, calls made while adding the target would show up in the first journal
        // assertion.
        window->calls.clear();
    }

    // Three C files: main.c from the template, then two more (the second one broken when
    // asked).
    void three_files(bool second_broken)
    {
        // Written after the template's main.c, so main.c, a.c, b.c is the order later tests expect
        // for compiling and linking.
        write_file(*project, "a.c", second_broken ? broken_text : QStringLiteral("int a(void) { return 1; }\n"));
        write_file(*project, "b.c", QStringLiteral("int b(void) { return 2; }\n"));
    }

    // Kept as a pointer because add_target returns a reference into the project's own target list.
    t_soap_target *target = nullptr;
};

} // namespace

TEST_F(BuildRoad, APcProjectIsMadeEditedCompiledLinkedBuiltAndItsProgramRuns)
{
    // The project header name uses backslash separators, as do the save paths below.
    EXPECT_EQ(project->project_header->name, "hello\\hello.project");
    ASSERT_NE(project->language(), nullptr);
    EXPECT_EQ(project->language()->key(), "C");
    EXPECT_EQ(alice->opened().count(), 1);
    // Opening raises the busy indicator and must lower it again; a non-zero count means a raise
    // without its matching lower.
    EXPECT_EQ(ui.busy_count, 0) << "the window lowered what opening raised";
    QString reason;
    // Logout is refused while the account still has this project open, and it returns false.
    EXPECT_FALSE(alice->logout(reason)) << "an account with an open project stays";

    // A new file from the C template, saved where the user chose; its page reads it back.
    choose({"C_FILE"});
    save_as("hello\\greet.c");
    t_soap_source *greet = project->new_file_from_template();
    ASSERT_NE(greet, nullptr);
    EXPECT_EQ(greet->name, "greet.c");
    EXPECT_EQ(ui.texts("save_as_dialog"), QStringList{"hello\\file1.c"});
    EXPECT_TRUE(greet->is_loaded);
    EXPECT_TRUE(greet->text.startsWith("/*\n * greet.c\n * Created ")) << greet->text.toStdString();
    EXPECT_TRUE(project->is_modified());

    // Edited and saved, then main.c calls it and is compiled, which saves it first.
    greet->text = QStringLiteral("#include <stdio.h>\nvoid greet(void) { printf(\"greetings from greet.c\\n\"); }\n");
    greet->is_modified = true;
    // A successful save clears the source's modified flag, while the project stays marked modified
    // from the new file.
    EXPECT_TRUE(project->save_source(*greet));
    EXPECT_FALSE(greet->is_modified);
    t_soap_source &main_file = file_named(*project, "main.c");
    project->open_file_page(main_file);
    ASSERT_TRUE(main_file.is_loaded);
    main_file.text.replace("    return 0;", "    greet();\n    return 0;");
    main_file.text.prepend("void greet(void);\n");
    main_file.is_modified = true;
    // compile_file saves a modified source before sending it, which is why the flag is false
    // afterwards. The journal shows one task and one subtask, each with a step count of 1.
    EXPECT_TRUE(project->compile_file(main_file, *target));
    EXPECT_FALSE(main_file.is_modified);
    EXPECT_EQ(window->journal({"task_begin", "subtask_begin", "task_result", "task_end"}),
              (QStringList{"task_begin Compile File : This PC , main.c|1", "subtask_begin This PC|1", "task_result ok",
                           "task_end"}));

    // A broken file: the compiler's error comes back in the target's records.
    greet->text = broken_text;
    greet->is_modified = true;
    window->calls.clear();
    // The compile fails, and the server's diagnostics reach the window through show_target_result
    // rather than through a message box.
    EXPECT_FALSE(project->compile_file(*greet, *target));
    const QString listed = window->texts("show_target_result").join('\n');
    EXPECT_TRUE(listed.contains("greet.c") && listed.contains("error")) << listed.toStdString();
    EXPECT_EQ(window->texts("task_result"), QStringList{"failed"});

    // Mended, linked, then everything built: the program prints both lines.
    greet->text = QStringLiteral("#include <stdio.h>\nvoid greet(void) { printf(\"greetings from greet.c\\n\"); }\n");
    greet->is_modified = true;
    EXPECT_TRUE(project->compile_file(*greet, *target));
    // A separate link answers true, yet is_built_ok stays false: only a build sets that mark.
    EXPECT_TRUE(project->link_target(*target));
    EXPECT_FALSE(target->is_built_ok) << "a link alone leaves the built mark";
    EXPECT_TRUE(project->build_all_targets(true));
    EXPECT_TRUE(target->is_built_ok);
    // The program output comes back as the executable's bytes. The first printed line comes from
    // the template's main, the second from greet.c.
    const QByteArray program = output_of(*target, om_program);
    ASSERT_FALSE(program.isEmpty());
    EXPECT_EQ(run_program(program), "Hello from the build server\ngreetings from greet.c\n");
}

TEST_F(ProjectRoad, AnAvrProjectBuildsIntoIntelHex)
{
    // The AVR toolchain is optional on the test machine, so the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("avr-gcc")).isEmpty())
        GTEST_SKIP() << "avr-gcc is not installed";
    FakeProjectWindow *window = new_project("C_AVR_BLINK", "blink");
    ASSERT_NE(window, nullptr);
    t_soap_target &uno = add_target(window->project(), "UNO_LIKE");
    // Choosing the board also fixes the compiler field, here AVR_GCC for UNO_LIKE.
    EXPECT_EQ(uno.object_field_compiler->key, "AVR_GCC");
    EXPECT_TRUE(window->project().build_target(uno)) << window->texts("show_target_result").join('\n').toStdString();
    EXPECT_TRUE(uno.is_built_ok);
    const QString hex = QString::fromLatin1(output_of(uno, om_program)).trimmed();
    EXPECT_TRUE(hex.startsWith(':')) << hex.left(40).toStdString();
    // ":00000001FF" is the Intel HEX end-of-file record, and every other record also begins with a
    // colon.
    EXPECT_TRUE(hex.endsWith(":00000001FF")) << hex.right(40).toStdString();
    // The build produces a second output, the EEPROM image, alongside the flash program.
    EXPECT_FALSE(output_of(uno, om_eeprom).isEmpty()) << "the blink count is kept in EEPROM";
}

TEST_F(HelloProjectRoad, EveryBoardOfTheCatalogueBuildsTheConsoleProgramOrNamesTheMissingCompiler)
{
    // The program each architecture's compiler runs; a board builds where it is installed.
    const std::map<QString, QString> compiler_programs{{"GCC_PC", "gcc"},
                                                       {"AVR_GCC", "avr-gcc"},
                                                       {"ARM_GCC", "arm-none-eabi-gcc"},
                                                       {"MSP430_GCC", "msp430-gcc"}};
    const t_list_board *boards = catalogue().boards();
    // The catalogue must list at least eight boards, so an emptied catalogue cannot pass by
    // looping zero times.
    ASSERT_GE(boards->count(), 8);
    for (int i = 0; i < boards->count(); ++i) {
        const QString key = boards->item(i)->key();
        SCOPED_TRACE(key.toStdString());
        t_soap_target &target = add_target(*project, key);
        const auto program = compiler_programs.find(target.object_field_compiler->key);
        // A board whose compiler key is absent from the map stops the test here instead of being
        // skipped silently.
        ASSERT_NE(program, compiler_programs.end()) << target.object_field_compiler->key.toStdString();
        window->calls.clear();
        const bool built = project->build_target(target);
        const QString shown = window->texts("show_target_result").join('\n');
        // The program is looked up on this machine's PATH. If it is absent, the build must fail
        // and name that exact program; otherwise it must succeed with a non-empty program.
        if (QStandardPaths::findExecutable(program->second).isEmpty()) {
            EXPECT_FALSE(built);
            EXPECT_TRUE(shown.contains("compiler " + program->second + " is not installed on the server"))
                << shown.toStdString();
        } else {
            EXPECT_TRUE(built) << shown.toStdString();
            EXPECT_FALSE(output_of(target, om_program).isEmpty());
        }
    }
}

// Stopping takes effect between files. The file in progress still finishes, and the link still
// runs over all three files.
TEST_F(BuildRoad, StopDuringTheFirstOfThreeFilesFinishesItAndLinks)
{
    three_files(false);
    QStringList compiled;
    QStringList linked;
    record_file_names("exec_compile_file", compiled);
    record_file_names("exec_link_target", linked);
    // after_listing runs after each target listing. Here it fires after main.c's listing, so a.c
    // and b.c are never sent for compiling.
    window->after_listing = [this](t_soap_target &) { project->set_do_continue(false); }; // Esc
    EXPECT_TRUE(project->build_target(*target));
    EXPECT_EQ(compiled, QStringList{"main.c"});
    // The link request carries every linkable file name, comma-joined in project order, even the
    // ones this build skipped.
    EXPECT_EQ(linked, QStringList{"main.c,a.c,b.c"});
    // The build's result comes from the link's answer, not from the interrupted compile loop.
    EXPECT_TRUE(target->is_built_ok) << "the link's answer";
}

TEST_F(BuildRoad, TheSecondOfThreeFilesFailingEndsTheBuildWithoutALink)
{
    three_files(true);
    QStringList compiled;
    QStringList linked;
    record_file_names("exec_compile_file", compiled);
    record_file_names("exec_link_target", linked);
    // Set beforehand to show that a failing build clears the mark.
    target->is_built_ok = true;
    EXPECT_FALSE(project->build_target(*target));
    EXPECT_EQ(compiled, (QStringList{"main.c", "a.c"}));
    EXPECT_TRUE(linked.isEmpty());
    EXPECT_FALSE(target->is_built_ok);
    const QStringList listings = window->texts("show_target_result");
    // Exactly two listings, main.c's then a.c's; b.c is never reached.
    ASSERT_EQ(listings.size(), 2);
    EXPECT_TRUE(listings.last().contains("a.c") && listings.last().contains("error")) << listings.last().toStdString();
    EXPECT_EQ(window->texts("task_result"), (QStringList{"failed", "failed"})) << "the build's item, then the task's";
}

TEST_F(BuildRoad, DeletedFilesCountInTheStepsButAreNeitherCompiledNorLinked)
{
    write_file(*project, "notes.txt", QStringLiteral("not a source\n"));
    // The deleted gone.c holds broken text, so compiling it would fail the build.
    write_file(*project, "gone.c", broken_text).is_deleted = true;
    write_file(*project, "util.c", QStringLiteral("int util(void) { return 3; }\n"));
    QStringList compiled;
    QStringList linked;
    record_file_names("exec_compile_file", compiled);
    record_file_names("exec_link_target", linked);
    EXPECT_TRUE(project->build_all_targets(true));
    // The project has four files here: main.c, notes.txt, the deleted gone.c and util.c. With one
    // target, the task's step count is (1+1)×(4+1)=10.
    EXPECT_EQ(window->texts("task_begin"), QStringList{"Build Project|10"}) << "(1 target + 1) x (4 files + 1)";
    EXPECT_EQ(window->texts("subtask_begin"), QStringList{"This PC|4"});
    // notes.txt is still sent to the compiler; only the deleted gone.c is skipped.
    EXPECT_EQ(compiled, (QStringList{"main.c", "notes.txt", "util.c"}));
    // notes.txt is left out of the link because it is not of a catalogue file type.
    EXPECT_EQ(linked, QStringList{"main.c,util.c"}) << "only files of a catalogue file type are linked";
}

TEST_F(BuildRoad, AProjectWithoutALiveFileIsNeitherCompiledNorLinked)
{
    QStringList requests;
    record_file_names("exec_compile_file", requests);
    record_file_names("exec_link_target", requests);
    // With main.c deleted, the project has no live file left.
    file_named(*project, "main.c").is_deleted = true;
    target->is_built_ok = true;
    EXPECT_FALSE(project->build_target(*target));
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(target->is_built_ok);
    // The failure is recorded twice, once for the build's item and once for the whole task, and no
    // request is sent.
    EXPECT_EQ(window->journal({"task_begin", "subtask_begin", "task_result", "task_end"}),
              (QStringList{"task_begin Build Target : This PC|1", "subtask_begin This PC|1", "task_result failed",
                           "task_result failed", "task_end"}));
}

TEST_F(BuildRoad, TheCaptionShowsTheArchitectureAndBoardFieldsButTheServerGetsTheNameAsItIs)
{
    QStringList sent;
    record_file_names("exec_syntax_check_file", sent);
    record_file_names("exec_preprocess_file", sent);
    t_soap_source &file = project->array_source->append();
    // Upper- and lower-case architecture placeholders both expand to "pc", and the board
    // placeholder expands to PC_HOST, giving pc_pc_PC_HOST.c in captions.
    file.name = QStringLiteral("$(ARCHITECTURE_ID)_$(architecture_id)_$(_BOARD_build_board).c");
    project->syntax_check_file(file, *target);
    project->preprocess_file(file, *target);
    // Preprocessing reuses the "Compile File" caption.
    EXPECT_EQ(window->texts("task_begin"), (QStringList{"Syntax Check File : This PC , pc_pc_PC_HOST.c|1",
                                                        "Compile File : This PC , pc_pc_PC_HOST.c|1"}));
    // The server receives the unexpanded name both times.
    EXPECT_EQ(sent, (QStringList{file.name, file.name}));

    // A target whose board the catalogue lacks keeps the name.
    t_soap_target unknown;
    // A default-built target whose board name the catalogue does not know. Its name appears as it
    // is, and the file name stays unexpanded.
    unknown.object_field_board->name = QStringLiteral("Gone");
    window->calls.clear();
    project->syntax_check_file(file, unknown);
    EXPECT_EQ(window->texts("task_begin"), QStringList{"Syntax Check File : Gone , " + file.name + "|1"});
}

TEST_F(BuildRoad, ACompileThatTimesOutIsTriedThreeTimesWithBeepsAndSaysSo)
{
    // Six requests go unanswered: three attempts, each repeated once by the call routine.
    standin.service->server().faults().add("exec_compile_file", standin::t_fault::of(standin::t_fault_kind::never_answer),
                                           6);
    // 150 ms is shown as "0.15 seconds" in the advice text.
    client.set_service_time_out(150);
    t_soap_source &main_file = file_named(*project, "main.c");
    ui.clear();
    log.clear();
    EXPECT_FALSE(project->compile_file(main_file, *target));
    // The call routine beeps six times after each of its two tries, the project six times
    // after each attempt.
    EXPECT_EQ(ui.count("beep"), 3 * (6 + 6 + 6));
    EXPECT_EQ(ui.count("information"), 0) << "a time-out shows no window";
    const QString advice = "The server did not answer in time: the request was sent 6 times (3 attempts, each sent "
                           "twice); the service time-out is 0.15 seconds (Help > Default Timout).";
    EXPECT_EQ(window->texts("show_target_result"),
              QStringList{"Compile file.: Communication error.\nRead timed out.\n" + advice});
    // The log line adds the file name after the record text and folds the message onto one line.
    EXPECT_EQ(log, QStringList{"Compile file. main.c : Read timed out. " + advice});
    EXPECT_EQ(window->texts("task_result"), QStringList{"failed"});
    // The busy state is released even when every attempt timed out.
    EXPECT_FALSE(project->is_busy());

    // All six were used: the next compile is answered at once.
    client.set_service_time_out(generous_service_time_out_ms);
    ui.clear();
    EXPECT_TRUE(project->compile_file(main_file, *target));
    EXPECT_EQ(ui.count("beep"), 0);
}

TEST_F(BuildRoad, EveryStepThatTimesOutNamesTheTextTheAttemptsAndTheTimeOut)
{
    // Each case names the faulted operation, the project step to call, the record prefix, the
    // number of project attempts and the expected wording of the send count.
    struct Case
    {
        const char *operation;
        bool (t_project_client::*step)(t_soap_source &, t_soap_target &);
        const char *record;
        int attempts;
        const char *sent;
    };
    const Case cases[] = {
        {"exec_syntax_check_file", &t_project_client::syntax_check_file, "Syntax check file.", 3,
         "the request was sent 6 times (3 attempts, each sent twice)"},
        {"exec_preprocess_file", &t_project_client::preprocess_file, "Preprocess file.", 3,
         "the request was sent 6 times (3 attempts, each sent twice)"},
        {"exec_link_target", nullptr, "Link Target", 1, "the request was sent twice"},
    };
    // 100 ms is shown as "0.1 seconds" in the advice.
    client.set_service_time_out(100);
    t_soap_source &main_file = file_named(*project, "main.c");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        // Exactly 2×attempts faults per case, so no unused fault carries over to the next
        // operation.
        standin.service->server().faults().add(c.operation, standin::t_fault::of(standin::t_fault_kind::never_answer),
                                               2 * c.attempts);
        window->calls.clear();
        log.clear();
        EXPECT_FALSE(c.step ? (project->*c.step)(main_file, *target) : project->link_target(*target));
        const QString advice = QStringLiteral("The server did not answer in time: %1; the service time-out is 0.1 "
                                              "seconds (Help > Default Timout).")
                                   .arg(QString::fromLatin1(c.sent));
        EXPECT_EQ(window->texts("show_target_result"),
                  QStringList{QString::fromLatin1(c.record) + ": Communication error.\nRead timed out.\n" + advice});
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().startsWith(QString::fromLatin1(c.record) + " ")) << log.first().toStdString();
        // Only the start and end of the log line are checked; the middle holds the file or target
        // name.
        EXPECT_TRUE(log.first().endsWith(" : Read timed out. " + advice)) << log.first().toStdString();
        EXPECT_EQ(window->texts("task_result"), QStringList{"failed"});
    }
    client.set_service_time_out(generous_service_time_out_ms);
}

TEST_F(BuildRoad, AnyOtherFailureBecomesTheTargetsCommunicationErrorRecord)
{
    // The fault text holds a CR-LF pair. The record shows each of those two characters as a space:
    // "disk  full".
    standin.service->server().faults().add("exec_compile_file",
                                           standin::t_fault::fault("Server", "disk\r\nfull"), 1);
    standin.service->server().faults().add("exec_link_target", standin::t_fault::fault("Server", "no linker"), 1);
    t_soap_source &main_file = file_named(*project, "main.c");
    EXPECT_FALSE(project->compile_file(main_file, *target));
    EXPECT_EQ(execution_lines(*target), (QStringList{"Compile file.: Communication error.", "Server : \"disk  full\""}));
    EXPECT_EQ(window->count("show_target_result"), 1);

    window->calls.clear();
    EXPECT_FALSE(project->link_target(*target));
    EXPECT_EQ(execution_lines(*target), (QStringList{"Link Target: Communication error.", "Server : \"no linker\""}));
    EXPECT_EQ(window->count("show_target_result"), 0) << "listed with the next listing";
}

TEST_F(BuildRoad, WhileABuildRunsNoOtherServerWorkStarts)
{
    three_files(false);
    QStringList compiled;
    record_file_names("exec_compile_file", compiled);
    t_soap_source &main_file = file_named(*project, "main.c");
    main_file.is_modified = true;
    QList<bool> nested;
    // Runs in the middle of the build. The guard lets only the first listing try the nested calls,
    // so each is attempted once.
    window->after_listing = [&](t_soap_target &) {
        if (!nested.isEmpty())
            return;
        // Keys pressed while the output panel processes window messages.
        nested << project->build_target(*target) << project->compile_file(main_file, *target)
               << project->save_project() << project->save_source(main_file) << project->register_library();
        // The project stays busy after refusing, so refusals do not end the running build.
        EXPECT_TRUE(project->is_busy());
    };
    EXPECT_TRUE(project->build_all_targets(true));
    EXPECT_EQ(nested, (QList<bool>{false, false, false, false, false}));
    EXPECT_EQ(compiled, (QStringList{"main.c", "a.c", "b.c"})) << "one build, no nested compile";
    // Each of the five refused calls shows its own information message.
    EXPECT_EQ(ui.count("information"), 5);
    EXPECT_EQ(ui.texts("information").first(),
              "The project is busy - wait until the running step ends, or press \"escape key\" to stop it.");
    EXPECT_FALSE(project->is_busy());

    // Closing while busy: the prompt first, then the refusal.
    window->after_listing = [&](t_soap_target &) {
        ui.question_answers = {1}; // No: discard
        EXPECT_FALSE(project->can_close());
    };
    // Without the modified mark, can_close would not ask the question this check counts.
    project->set_modified(true);
    ui.clear();
    project->compile_file(main_file, *target);
    EXPECT_EQ(ui.count("question"), 1);
}

TEST_F(BuildRoad, BuildAllWithoutTargetsAsksToAddOne)
{
    // Deleting the only target and clearing the selection leaves no target to build.
    target->is_deleted = true;
    window->selected_target = nullptr;
    // Declining the offer to add a target ends the call before any task starts.
    ui.confirm_answers = {false};
    EXPECT_FALSE(project->build_all_targets(true));
    EXPECT_EQ(ui.texts("confirm"), QStringList{"No targets defined for this project..\r\n\r\nAdd target now?"});
    EXPECT_EQ(window->count("task_begin"), 0);

    // The add-target dialog will pick PC_HOST. The build then adds that target and builds it, and
    // the deleted target is not counted.
    choose({"PC_HOST"});
    EXPECT_TRUE(project->build_all_targets(true));
    ASSERT_EQ(project->count_targets(), 1);
    EXPECT_TRUE(project->array_target->get_item(1).is_built_ok);

    ui.clear();
    // Adding a target during the build did not select it, so a compile with the selected target is
    // refused with a message.
    EXPECT_FALSE(project->compile_with_selected_target(file_named(*project, "main.c")));
    EXPECT_EQ(ui.texts("information"), QStringList{"You need to select/create a target before attempting to compile."});
}
