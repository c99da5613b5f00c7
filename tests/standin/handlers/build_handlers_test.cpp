// Compile, preprocess, syntax check and link through the client's proxy, with the real
// compilers of the server, in a member's project folder.
#include "handlers_fixture.h"

#include "../local_sandbox.h"

#include "target_outputs.h"
#include "standin/handlers/build_handlers.h"
#include "standin/handlers/session_guard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// main prints twice(ANSWER). ANSWER is defined only through the target's hash defines (ANSWER=21
// from pc_target), so the program prints 'answer 42' only if that define reached the compiler and
// the helper was linked in.
const QByteArray pc_main = "#include <stdio.h>\n"
                           "int twice(int value);\n"
                           "int main(void) { printf(\"answer %d\\n\", twice(ANSWER)); return 0; }\n";
// Compiled separately from main, so the link must combine both objects.
const QByteArray pc_helper = "int twice(int value) { return 2 * value; }\n";

// Wraps names into the client's remotable string array, which the link, build and clean calls
// take.
std::unique_ptr<TArrayOfStringRemotable> file_names(const QStringList &names)
{
    auto list = std::make_unique<TArrayOfStringRemotable>();
    for (const QString &name : names)
        list->append(name);
    return list;
}

// Plain substring search over every line; it stops at the first match.
bool any_line_contains(const QStringList &lines, const QString &text)
{
    for (const QString &line : lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

class StandinBuild : public StandinHandlers
{
protected:
    // The PC_HOST board with GCC_PC and PC_GCC_SET, plus the define ANSWER=21 that pc_main and
    // macros.c rely on.
    std::unique_ptr<t_soap_target> pc_target() const
    {
        auto result = target(QStringLiteral("PC_HOST"), QStringLiteral("GCC_PC"), QStringLiteral("PC_GCC_SET"));
        result->defined_build->array_hash_define->append().name = QStringLiteral("ANSWER=21");
        return result;
    }
};

TEST_F(StandinBuild, PcProgramCompilesLinksAndRuns)
{
    write_source(QStringLiteral("main.c"), pc_main);
    write_source(QStringLiteral("src/helper.c"), pc_helper);
    // notes.txt is named in the link list below, and the link must still succeed.
    write_source(QStringLiteral("notes.txt"), "not a source file\n");
    auto data = base_data();
    auto target = pc_target();
    target->is_built_ok = true; // the server leaves it as the client sent it

    // The second name uses a backslash, as the client sends paths, and must still reach
    // src/helper.c.
    for (const QString &file : {QStringLiteral("main.c"), QStringLiteral("src\\helper.c")}) {
        ASSERT_TRUE(service()->exec_compile_file(*data, *target, file)) << error_lines(*target).join(u'\n').toStdString();
        // Each compile yields exactly one execution record, and its command starts with 'gcc '.
        ASSERT_EQ(target->array_execution->length(), 1);
        EXPECT_TRUE(target->array_execution->get_item(0).execute.startsWith(QStringLiteral("gcc ")));
    }
    const auto names = file_names({QStringLiteral("main.c"), QStringLiteral("src\\helper.c"), QStringLiteral("notes.txt")});
    ASSERT_TRUE(service()->exec_link_target(*data, *target, *names)) << error_lines(*target).join(u'\n').toStdString();
    EXPECT_TRUE(target->is_built_ok);
    EXPECT_FALSE(target->array_execution->get_item(0).execute.isEmpty());

    // The linked program comes back as output content. This target also returns an ELF image but
    // no EEPROM image.
    const QByteArray program = output_of(*target, om_program);
    ASSERT_FALSE(program.isEmpty());
    EXPECT_FALSE(output_of(*target, om_elf).isEmpty());
    EXPECT_TRUE(output_of(*target, om_eeprom).isEmpty());

    // Writes the returned bytes to a file, marks it executable for the owner and runs it, so the
    // output proves the program really works.
    const QString path = QDir(folders.path()).filePath(QStringLiteral("downloaded_program"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(program), program.size());
        ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    QProcess run;
    run.start(path, QStringList());
    // Waits at most 10000 ms for the program to exit.
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput(), QByteArray("answer 42\n"));
}

TEST_F(StandinBuild, ASyntaxErrorComesBackInStandardErrorWithResultFalse)
{
    write_source(QStringLiteral("broken.c"), "int main(void) { return 0 }\n");
    auto data = base_data();
    auto compiled = pc_target();
    // A failed compile returns false, and the compiler's diagnostics come back as error lines.
    EXPECT_FALSE(service()->exec_compile_file(*data, *compiled, QStringLiteral("broken.c")));
    EXPECT_TRUE(any_line_contains(error_lines(*compiled), QStringLiteral("error")))
        << error_lines(*compiled).join(u'\n').toStdString();

    auto checked = pc_target();
    QString text;
    // The syntax check fails too, and its messages name the file.
    EXPECT_FALSE(service()->exec_syntax_check_file(*data, *checked, text, QStringLiteral("broken.c")));
    EXPECT_TRUE(any_line_contains(error_lines(*checked), QStringLiteral("broken.c")));

    write_source(QStringLiteral("main.c"), pc_main);
    auto linked = pc_target();
    const auto names = file_names({QStringLiteral("main.c"), QStringLiteral("broken.c")});
    // A link that includes a broken source returns false and yields no output content.
    EXPECT_FALSE(service()->exec_link_target(*data, *linked, *names));
    EXPECT_EQ(linked->array_target_output_content->length(), 0);
}

TEST_F(StandinBuild, PreprocessReturnsTheTextAndSyntaxCheckPassesGoodCode)
{
    write_source(QStringLiteral("macros.c"), "#define VALUE 1234\nint x = VALUE * ANSWER;\n");
    auto data = base_data();
    auto target = pc_target();
    QString text;
    ASSERT_TRUE(service()->exec_preprocess_file(*data, *target, text, QStringLiteral("macros.c")));
    // The target's ANSWER=21 is expanded in the returned text along with the file's own VALUE
    // macro.
    EXPECT_TRUE(text.contains(QStringLiteral("int x = 1234 * 21;"))) << text.toStdString();

    QString unused;
    EXPECT_TRUE(service()->exec_syntax_check_file(*data, *target, unused, QStringLiteral("macros.c")));
    // Code that passes leaves no error lines.
    EXPECT_TRUE(error_lines(*target).isEmpty());
}

TEST_F(StandinBuild, RequestsThatCannotRunComeBackAsExecutionRecords)
{
    write_source(QStringLiteral("main.c"), pc_main);
    struct t_case
    {
        const char *what;
        QString session;
        QString project;
        QString board;
        QString file;
        QString expected; // a part of the reason
    };
    // Each case breaks one precondition. Compile must return false with exactly one execution
    // record carrying exactly one error line. An empty expected text matches any line, so for the
    // two path cases only the line count is checked.
    const std::vector<t_case> cases = {
        {"unknown session", QStringLiteral("{NO-SUCH-SESSION}"), project_key, QStringLiteral("PC_HOST"),
         QStringLiteral("main.c"), standin::invalid_session_text},
        {"administrator without that project", admin_session_id, project_key, QStringLiteral("PC_HOST"),
         QStringLiteral("main.c"), QStringLiteral("not known")},
        {"unknown project", user_session_id, QStringLiteral("OTHER"), QStringLiteral("PC_HOST"), QStringLiteral("main.c"),
         QStringLiteral("not known")},
        {"unknown board", user_session_id, project_key, QStringLiteral("NO_SUCH_BOARD"), QStringLiteral("main.c"),
         QStringLiteral("NO_SUCH_BOARD")},
        {"file name that climbs out", user_session_id, project_key, QStringLiteral("PC_HOST"),
         QStringLiteral("..\\..\\main.c"), QString()},
        {"absolute file name", user_session_id, project_key, QStringLiteral("PC_HOST"), QStringLiteral("/etc/passwd"),
         QString()},
        {"missing file", user_session_id, project_key, QStringLiteral("PC_HOST"), QStringLiteral("gone.c"),
         QStringLiteral("gone.c")},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        auto data = base_data(c.session);
        // The project key is set after base_data, so it overrides the fixture's project for the
        // unknown-project case.
        data->project_header->key = c.project;
        auto target = this->target(c.board, QString(), QString());
        EXPECT_FALSE(service()->exec_compile_file(*data, *target, c.file));
        ASSERT_EQ(target->array_execution->length(), 1);
        const QStringList lines = error_lines(*target);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(c.expected)) << lines.first().toStdString();

        auto linked = this->target(c.board, QString(), QString());
        // Link refuses the same way: one error line and no output content.
        EXPECT_FALSE(service()->exec_link_target(*data, *linked, *file_names({c.file})));
        EXPECT_EQ(error_lines(*linked).size(), 1);
        EXPECT_EQ(linked->array_target_output_content->length(), 0);
    }
    // After every refused case, including the paths that climb out or are absolute, main.c is
    // still in the project folder.
    EXPECT_TRUE(QDir(project_path()).entryList(QDir::Files).contains(QStringLiteral("main.c")));
}

TEST_F(StandinBuild, ACompilerThatIsNotInstalledIsReported)
{
    // Skipped wherever msp430-gcc is on PATH, because this case needs it to be missing.
    if (!QStandardPaths::findExecutable(QStringLiteral("msp430-gcc")).isEmpty())
        GTEST_SKIP() << "msp430-gcc is installed here";
    write_source(QStringLiteral("main.c"), pc_main);
    auto data = base_data();
    auto target = this->target(QStringLiteral("LAUNCHPAD_G2"), QString(), QStringLiteral("MSP430_GCC_SET"));
    EXPECT_FALSE(service()->exec_compile_file(*data, *target, QStringLiteral("main.c")));
    EXPECT_TRUE(any_line_contains(error_lines(*target), QStringLiteral("not installed on the server")))
        << error_lines(*target).join(u'\n').toStdString();
}

TEST_F(StandinBuild, AToolThatOutlastsTheTimeLimitIsStoppedAndReported)
{
    // An administrator points the PC compiler at a folder whose gcc never finishes.
    const QString tools = QDir(folders.path()).filePath(QStringLiteral("slow_tools"));
    ASSERT_TRUE(QDir().mkpath(tools));
    {
        QFile script(QDir(tools).filePath(QStringLiteral("gcc")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 30\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    auto session = this->session(admin_session_id);
    t_soap_compiler compiler;
    const auto row =
        catalogue.find_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"), QStringLiteral("GCC_PC"));
    // Copies the GCC_PC row into an update and changes only root, pointing it at the folder that
    // holds the sleeping gcc script.
    compiler.key = QStringLiteral("GCC_PC");
    compiler.name = row.value(QStringLiteral("NAME"));
    compiler.base_compiler_key = row.value(QStringLiteral("BASE_COMPILER_KEY"));
    compiler.linker_exe = row.value(QStringLiteral("LINKER_EXE"));
    compiler.object_suffix = row.value(QStringLiteral("OBJECT_SUFFIX"));
    compiler.root = tools;
    ASSERT_TRUE(service()->exec_update_compiler(*session, compiler, ra_update)) << session->error_message.toStdString();

    // Reinstalls the build handlers with a time limit value of 300, which the 30-second sleep is
    // expected to exceed.
    standin::install_build_handlers(server->dispatcher(), catalogue, directory, local_build_sandbox(), 300);
    write_source(QStringLiteral("main.c"), pc_main);
    auto data = base_data();
    auto target = pc_target();
    EXPECT_FALSE(service()->exec_compile_file(*data, *target, QStringLiteral("main.c")));
    EXPECT_TRUE(any_line_contains(error_lines(*target), QStringLiteral("time limit")))
        << error_lines(*target).join(u'\n').toStdString();
}

TEST_F(StandinBuild, AvrTargetGivesProgramAndEepromImages)
{
    // Skips unless both avr-gcc and avr-objcopy are on PATH.
    for (const char *tool : {"avr-gcc", "avr-objcopy"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    // EEMEM places a byte in EEPROM, so the link produces an EEPROM image as well as the program
    // image.
    write_source(QStringLiteral("blink.c"), "#include <avr/io.h>\n#include <avr/eeprom.h>\n"
                                            "uint8_t EEMEM stored = 5;\n"
                                            "int main(void) { DDRB = eeprom_read_byte(&stored); for (;;) {} }\n");
    auto data = base_data();
    auto target = this->target(QStringLiteral("UNO_LIKE"), QStringLiteral("AVR_GCC"), QStringLiteral("AVR_GCC_SET"));
    ASSERT_TRUE(service()->exec_compile_file(*data, *target, QStringLiteral("blink.c")))
        << error_lines(*target).join(u'\n').toStdString();
    ASSERT_TRUE(service()->exec_link_target(*data, *target, *file_names({QStringLiteral("blink.c")})))
        << error_lines(*target).join(u'\n').toStdString();
    // The program and EEPROM images are Intel HEX text, whose records start with ':'; the ELF
    // image starts with the ELF magic.
    EXPECT_TRUE(output_of(*target, om_program).startsWith(':'));
    EXPECT_TRUE(output_of(*target, om_eeprom).startsWith(':'));
    EXPECT_TRUE(output_of(*target, om_elf).startsWith("\x7f" "ELF"));
    EXPECT_GE(target->array_execution->length(), 3); // link and one step per image
}

TEST_F(StandinBuild, TheArmBoardsBuildAndLinkWithTheirCrossCompiler)
{
    for (const char *tool : {"arm-none-eabi-gcc", "arm-none-eabi-objcopy"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs gcc-arm-none-eabi)";
    }
    // A C program that uses the C library, as the console template's does.
    write_source(QStringLiteral("main.c"), "#include <stdio.h>\n#include <stdlib.h>\n"
                                           "int main(void) { printf(\"%ld\\n\", F_CPU); exit(0); }\n");
    auto data = base_data();
    for (const QString &board : {QStringLiteral("DUE_LIKE"), QStringLiteral("MAPLE_LIKE")}) {
        SCOPED_TRACE(board.toStdString());
        auto target = this->target(board, QStringLiteral("ARM_GCC"), QStringLiteral("ARM_GCC_SET"));
        ASSERT_TRUE(service()->exec_compile_file(*data, *target, QStringLiteral("main.c")))
            << error_lines(*target).join(u'\n').toStdString();
        ASSERT_TRUE(service()->exec_link_target(*data, *target, *file_names({QStringLiteral("main.c")})))
            << error_lines(*target).join(u'\n').toStdString();
        EXPECT_FALSE(output_of(*target, om_program).isEmpty());
        const QByteArray elf = output_of(*target, om_elf);
        ASSERT_GE(elf.size(), 20);
        EXPECT_TRUE(elf.startsWith("\x7f" "ELF"));
        // Bytes 18 and 19 hold the ELF machine field in little-endian order; 40 is the value the
        // message calls an ARM program.
        EXPECT_EQ(uchar(elf.at(18)) | uchar(elf.at(19)) << 8, 40) << "an ARM program";
    }
}

TEST_F(StandinBuild, TheServersOwnBuildAndCleanWorkOnTheProject)
{
    write_source(QStringLiteral("main.c"), pc_main);
    write_source(QStringLiteral("helper.c"), pc_helper);
    auto data = base_data();
    t_soap_array_target targets;
    targets.append(pc_target());
    // The second target is marked deleted; build_project skips it, which leaves it with no
    // execution records.
    targets.append(pc_target()).is_deleted = true;
    const auto names = file_names({QStringLiteral("main.c"), QStringLiteral("helper.c")});
    // Builds both targets with the flag set to true; the products go under .build in the project
    // folder.
    ASSERT_TRUE(service()->exec_build_project(*data, targets, true, *names))
        << error_lines(targets.get_item(0)).join(u'\n').toStdString();
    EXPECT_FALSE(output_of(targets.get_item(0), om_program).isEmpty());
    EXPECT_EQ(targets.get_item(1).array_execution->length(), 0);
    EXPECT_TRUE(QDir(project_path(QStringLiteral(".build"))).exists());

    // Clean removes .build but keeps the sources.
    ASSERT_TRUE(service()->exec_clean_project(*data, targets, *names));
    EXPECT_FALSE(QDir(project_path(QStringLiteral(".build"))).exists());
    EXPECT_TRUE(QFile::exists(project_path(QStringLiteral("main.c"))));

    auto target = pc_target();
    // Building a single target still works after the clean.
    ASSERT_TRUE(service()->exec_build_target(*data, *target, true, *names));
    EXPECT_FALSE(output_of(*target, om_program).isEmpty());
}

TEST_F(StandinBuild, CleaningNeverFollowsALinkOutOfTheProject)
{
    QTemporaryDir outside;
    const QString kept = QDir(outside.path()).filePath(QStringLiteral("kept.txt"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    write_source(QStringLiteral("main.c"), pc_main);
    auto data = base_data();
    t_soap_array_target targets;
    const auto names = file_names({QStringLiteral("main.c")});
    // The products folder a link to the outside folder; then a target's folder inside it.
    for (const char *link : {".build", ".build/PC_HOST_GCC_PC"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(project_path(QLatin1String(link))).absolutePath()));
        ASSERT_TRUE(QFile::link(outside.path(), project_path(QLatin1String(link))));
        auto target = pc_target();
        // The build result is ignored; what matters is that neither the build nor the clean
        // deletes anything through the link.
        service()->exec_build_target(*data, *target, true, *names); // cleans the target's folder first
        service()->exec_clean_project(*data, targets, *names);
        EXPECT_TRUE(QFile::exists(kept));
        // The outside folder still holds only kept.txt, so nothing was added or removed there.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("kept.txt")});
        // .build is gone after each pass, link included, so the second pass starts without it.
        EXPECT_FALSE(QFileInfo::exists(project_path(QStringLiteral(".build"))));
    }
}

} // namespace
