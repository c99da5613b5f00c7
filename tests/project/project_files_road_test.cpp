// The open project's source files against the stand-in on loopback: reading them once,
// saving new files through the save-as dialog, what saving all modified files takes, new files
// from templates whose text cannot be saved, importing, closing and removing.
#include "project_road.h"

#include "protocol/nuvel.h"
#include "server/root_account_class.h"

namespace {

// Adds put_on_server to the hello-project fixture, for tests that need server files the project's
// list does not hold.
class FilesRoad : public HelloProjectRoad
{
protected:
    // A file on the server, named from the project's folder, that the project does not list.
    void put_on_server(const QString &name, const QString &text)
    {
        t_soap_project_file_message message;
        message.name = alice->session()->name;
        t_soap_source file;
        file.name = name;
        file.text = text;
        ASSERT_TRUE(standin.proxy()->exec_save_file(message, *project->project_header, file,
                                                    *alice->group_account_info()));
    }
};

} // namespace

TEST_F(FilesRoad, AFileIsReadOnceAndAReadTheServerRefusesIsReported)
{
    QStringList reads;
    // Every file name sent with exec_read_file is collected in reads, which shows whether
    // fetch_source went to the server.
    record_file_names("exec_read_file", reads);
    t_soap_source &main_file = file_named(*project, "main.c");
    ASSERT_TRUE(main_file.is_loaded);
    EXPECT_TRUE(project->fetch_source(main_file));
    EXPECT_TRUE(reads.isEmpty()) << "a loaded file sends nothing";

    put_on_server("util.c", "int util;\n");
    // util.c is appended by name only and is not loaded, so fetch_source must read it and mark it
    // loaded.
    t_soap_source &util = project->array_source->append();
    util.name = QStringLiteral("util.c");
    EXPECT_TRUE(project->fetch_source(util));
    EXPECT_TRUE(util.is_loaded);
    EXPECT_EQ(util.text, "int util;\n");

    t_soap_source &ghost = project->array_source->append();
    ghost.name = QStringLiteral("ghost.c");
    // ghost.c is nowhere on the server. fetch_source returns false, leaves it unloaded and shows
    // "Error reading file".
    EXPECT_FALSE(project->fetch_source(ghost));
    EXPECT_FALSE(ghost.is_loaded);
    EXPECT_EQ(ui.texts("error"), QStringList{"Error reading file"});

    // A SOAP fault is shown as its code followed by its quoted string.
    standin.service->server().faults().add("exec_read_file", standin::t_fault::fault("Server", "gone"));
    EXPECT_FALSE(project->fetch_source(ghost));
    EXPECT_EQ(ui.texts("error").last(), "Server : \"gone\"");
}

TEST_F(FilesRoad, ANewFileIsSavedThroughTheSaveAsDialogOnce)
{
    t_soap_source &fresh = project->array_source->append();
    fresh.name = QStringLiteral("fresh.c");
    fresh.text = QStringLiteral("int fresh;\n");
    fresh.is_new = true;
    fresh.is_modified = true;
    fresh.is_loaded = true;

    // No save-as answer is set yet, so the dialog counts as cancelled. The file keeps its name and
    // its new mark.
    EXPECT_FALSE(project->save_source(fresh)) << "cancelled";
    EXPECT_TRUE(fresh.is_new);
    EXPECT_EQ(fresh.name, "fresh.c");

    QStringList saved;
    record_file_names("exec_save_file", saved);
    // The dialog is offered the project folder plus the old name, "hello\\fresh.c". The answer
    // "hello\\renamed.c" is stored relative to that folder, as "renamed.c".
    save_as("hello\\renamed.c");
    ui.clear();
    EXPECT_TRUE(project->save_source(fresh));
    EXPECT_EQ(ui.texts("save_as_dialog"), QStringList{"hello\\fresh.c"});
    EXPECT_EQ(ui.count("refresh_folder"), 1);
    EXPECT_EQ(saved, QStringList{"renamed.c"});
    EXPECT_EQ(fresh.name, "renamed.c");
    EXPECT_FALSE(fresh.is_new);
    EXPECT_FALSE(fresh.is_modified);
    // The rename changes the project's file list, so the project is modified even though the file
    // is not.
    EXPECT_TRUE(project->is_modified());
    EXPECT_EQ(window->texts("refresh_file_caption"), QStringList{"renamed.c"});

    // The dialog refuses a name one of the project's files has.
    ui.save_as_answer = [](const QString &, const std::function<bool(const QString &)> &name_is_new, QString &) {
        // name_is_new ignores letter case, so "MAIN.C" collides with main.c.
        EXPECT_FALSE(name_is_new("MAIN.C"));
        EXPECT_TRUE(name_is_new("other.c"));
        return false;
    };
    EXPECT_FALSE(project->save_file_as(fresh));
}

TEST_F(FilesRoad, SavingAllTakesOnlyModifiedLoadedLiveFiles)
{
    struct t_file_state
    {
        const char *name;
        bool modified;
        bool loaded;
        bool deleted;
    };
    // Only edited.c is modified, loaded and not deleted. unread.c has no text in memory, dropped.c
    // is marked deleted and clean.c has no change, so none of those three is sent.
    const t_file_state states[] = {
        {"edited.c", true, true, false},
        {"unread.c", true, false, false},
        {"dropped.c", true, true, true},
        {"clean.c", false, true, false},
    };
    for (const t_file_state &state : states) {
        t_soap_source &file = project->array_source->append();
        file.name = QString::fromLatin1(state.name);
        file.is_modified = state.modified;
        file.is_loaded = state.loaded;
        file.is_deleted = state.deleted;
    }
    QStringList saved;
    record_file_names("exec_save_file", saved);
    EXPECT_TRUE(project->save_modified_files());
    EXPECT_EQ(saved, QStringList{"edited.c"});
    EXPECT_EQ(window->count("save_window_files"), 1) << "then the window's own files";

    // The result also depends on the window saving its own files, so a refusal there makes the
    // whole save false.
    window->window_files_saved = false;
    EXPECT_FALSE(project->save_modified_files());
}

TEST_F(FilesRoad, ATemplatesTextThatCannotBeSavedIsReported)
{
    // Two faults are queued on exec_save_file. The checks below expect the empty file to be made
    // and the template's text to be refused with "disk full".
    standin.service->server().faults().add("exec_save_file", standin::t_fault::of(standin::t_fault_kind::delay, 0));
    standin.service->server().faults().add("exec_save_file", standin::t_fault::fault("Server", "disk full"));
    choose({"C_HEADER"});
    save_as("hello\\file1.h");
    t_soap_source *added = project->new_file_from_template();
    // A refused text save still returns the added file, reports it once and opens its page.
    ASSERT_NE(added, nullptr) << "the empty file is on the server";
    EXPECT_EQ(added->name, "file1.h");
    EXPECT_EQ(ui.texts("information"), QStringList{"Could not save file : file1.h"});
    EXPECT_EQ(window->texts("open_new_file_page"), QStringList{"file1.h"});

    // Cancelled in the chooser or the dialog, nothing is added.
    const int files = project->array_source->length();
    // Clearing the save-as answer cancels the dialog, and clearing the chooser answer cancels the
    // template choice. Neither adds a file.
    ui.save_as_answer = {};
    EXPECT_EQ(project->new_file_from_template(), nullptr);
    ui.chooser_answer = {};
    EXPECT_EQ(project->new_file_from_template(), nullptr);
    EXPECT_EQ(project->array_source->length(), files);
}

TEST_F(FilesRoad, ImportAddsTheChosenFilesTheProjectLacks)
{
    put_on_server("x.c", "int x;\n");
    // y.c lies one level above the project folder, so its name is "..\\y.c".
    put_on_server("..\\y.c", "int y;\n");
    ui.select_file_answer = [](const QString &, QStringList &names) {
        // hello\\main.c is already listed and is skipped. hello\\x.c becomes "x.c", and the
        // top-level y.c becomes "..\\y.c".
        names = QStringList{"hello\\main.c", "hello\\x.c", "y.c"};
        return true;
    };
    t_soap_source *last = project->import_files();
    EXPECT_EQ(ui.texts("select_file_dialog"), QStringList{"hello\\"});
    ASSERT_NE(last, nullptr);
    // The file added last is returned. The list grows from main.c alone to three files.
    EXPECT_EQ(last->name, "..\\y.c");
    ASSERT_EQ(project->array_source->length(), 3);
    EXPECT_EQ(project->array_source->get_item(1).name, "x.c");
    EXPECT_EQ(window->texts("open_new_file_page"), (QStringList{"x.c", "..\\y.c"}));
    EXPECT_EQ(last->text, "int y;\n") << "its page read it";
    EXPECT_TRUE(project->is_modified());

    ui.select_file_answer = {};
    EXPECT_EQ(project->import_files(), nullptr);
}

TEST_F(FilesRoad, AFileClosedWithoutSavingDropsItsEditsAndTheirMark)
{
    t_soap_source &main_file = file_named(*project, "main.c");
    project->open_file_page(main_file);
    main_file.text += QStringLiteral("// not wanted\n");
    main_file.is_modified = true;
    // Answer 1 drops the edit: close_file succeeds, clears the mark and unloads the text.
    ui.question_answers = {1}; // No: drop the changes
    EXPECT_TRUE(project->close_file(main_file));
    EXPECT_FALSE(main_file.is_modified);
    EXPECT_FALSE(main_file.is_loaded) << "the text is read again when it opens again";
    EXPECT_FALSE(project->any_file_modified());

    // Neither a save nor the close asks about it again.
    project->set_modified(true);
    QStringList saved;
    record_file_names("exec_save_file", saved);
    ASSERT_TRUE(project->save_project());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(project->can_close());
    EXPECT_EQ(ui.texts("question"), QStringList{"File Modified|Save changes to file : main.c"});
    // Reading main.c again shows that the server never got the dropped line.
    ASSERT_TRUE(project->fetch_source(main_file));
    EXPECT_FALSE(main_file.text.contains(QStringLiteral("not wanted")));
}

TEST_F(FilesRoad, RemovingAFileAsksTwiceAndKeepsItOnTheServer)
{
    t_soap_source &main_file = file_named(*project, "main.c");
    project->open_file_page(main_file);
    main_file.is_modified = true;

    // Removing first asks to confirm, then shows the modified file's save prompt. Cancel there,
    // answer 2, keeps the file.
    ui.question_answers = {2}; // Cancel in the file's save prompt
    project->remove_file(&main_file);
    EXPECT_FALSE(main_file.is_deleted);
    EXPECT_EQ(ui.texts("confirm"), QStringList{"Remove file : main.c"});
    EXPECT_EQ(ui.texts("question"), QStringList{"File Modified|Save changes to file : main.c"});

    ui.question_answers = {1}; // No: drop the changes
    project->remove_file(&main_file);
    EXPECT_TRUE(main_file.is_deleted);
    EXPECT_FALSE(main_file.is_loaded) << "read again when it opens again";
    EXPECT_TRUE(window->pages.empty());
    // The window is told in this order: the page closes, the file is reported removed, then its
    // tree node goes.
    EXPECT_EQ(window->journal({"close_file_page", "file_removed", "remove_item_node"}),
              (QStringList{"close_file_page main.c", "file_removed main.c", "remove_item_node main.c"}));
    // The removal is recorded only in the project, which becomes modified. The document stays on
    // the server.
    EXPECT_TRUE(project->is_modified());
    EXPECT_NE(document_at("hello", "main.c"), nullptr);

    // A null file is passed to show that the call tolerates it.
    project->remove_file(nullptr);
}
