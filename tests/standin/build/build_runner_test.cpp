/*
 * Drives the build runner's compile, syntax-check, preprocess and link steps with real compilers
 * in a temporary work folder, checking both their outputs and the rules they enforce on requests.
 * Each test starts from a PC host request whose toolchain and option set come from the fixture
 * catalogue, writes sources into the work folder and passes the request to one step. Results carry
 * the tool runs with their command lines, the output and error lines, the expanded text and the
 * outputs named by memory. Tests that need gcc or avr-gcc skip themselves when it is not on the
 * path.
 */
#include "standin/build/build_runner.h"
#include "standin/build/source_path.h"
#include "standin/catalogue/fixture_catalogue.h"

#include "../local_sandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

// Parent folders are created first so nested names such as include/config.h can be written. The
// ASSERT inside this void helper returns only from the helper, so a failed open is reported while
// the calling test carries on.
void write_file(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Matches by substring so compiler messages can be checked without knowing their full wording or
// prefixes; an empty list gives false.
bool any_line_contains(const QStringList &lines, const QString &text)
{
    for (const QString &line : lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// The build options a client copies into a new target from the architecture's option set.
t_build_options options_of_set(const t_fixture_catalogue &catalogue, const QString &set_key)
{
    // Each catalogue table is filtered to the rows whose FILE_FLAG_DEFINE_KEY equals the set key,
    // in the order rows() returns them. A key with no rows gives empty option lists rather than an
    // error.
    t_build_options options;
    const auto of_set = [&](const QString &table) {
        QList<QMap<QString, QString>> rows;
        for (const auto &row : catalogue.rows(table)) {
            if (row.value(QStringLiteral("FILE_FLAG_DEFINE_KEY")) == set_key)
                rows.append(row);
        }
        return rows;
    };
    // File options keep their file type key next to the option text, so a compile can pick options
    // by kind of source. Each of the other tables gives one NAME per row.
    for (const auto &row : of_set(QStringLiteral("defined_file_flag_list.xml")))
        options.file_options.append({row.value(QStringLiteral("FILE_TYPE_KEY")), row.value(QStringLiteral("OPTIONS"))});
    for (const auto &row : of_set(QStringLiteral("defined_hashdef.xml")))
        options.defines.append(row.value(QStringLiteral("NAME")));
    for (const auto &row : of_set(QStringLiteral("defined_compile_include.xml")))
        options.compiler_includes.append(row.value(QStringLiteral("NAME")));
    for (const auto &row : of_set(QStringLiteral("defined_link_include.xml")))
        options.link_includes.append(row.value(QStringLiteral("NAME")));
    for (const auto &row : of_set(QStringLiteral("defined_link_flags.xml")))
        options.link_options.append(row.value(QStringLiteral("NAME")));
    return options;
}

class BuildRunner : public ::testing::Test
{
protected:
    // A fatal ASSERT in SetUp stops the test before its body runs, so no test starts without a
    // valid work folder and a PC host toolchain.
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        QString error;
        ASSERT_TRUE(m_catalogue.toolchain_for(QStringLiteral("PC_HOST"), QString(), m_pc.toolchain, error));
        m_pc.work_folder = m_work.path();
        m_pc.options = options_of_set(m_catalogue, QStringLiteral("PC_GCC_SET"));
        // Sixty seconds is the usual limit here; only the hanging-compiler test lowers it.
        m_pc.time_limit_ms = 60000;
        // Every request built from m_pc, including the copies tests make, carries this sandbox.
        m_pc.sandbox = local_build_sandbox();
    }

    // Tests write files by absolute path under the work folder, while the request's file names
    // stay relative to it.
    QString path(const QString &name) const { return QDir(m_work.path()).filePath(name); }

    QTemporaryDir m_work;
    t_fixture_catalogue m_catalogue;
    // Google Test makes a new fixture for each test, so changes a test makes to m_pc or the work
    // folder never reach the next test.
    t_build_request m_pc;
};

} // namespace

TEST_F(BuildRunner, PcProgramCompilesLinksAndRuns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    // main.c needs GREETING from the header, ANSWER from the defines and twice from the C++ file.
    // The printed line therefore proves each one reached the build.
    write_file(path(QStringLiteral("main.c")),
               "#include <stdio.h>\n#include \"config.h\"\nint twice(int);\n"
               "int main(void) { printf(\"%s %d\\n\", GREETING, twice(ANSWER)); return 0; }\n");
    write_file(path(QStringLiteral("include/config.h")), "#define GREETING \"built on the server\"\n");
    write_file(path(QStringLiteral("src/twice.cpp")), "extern \"C\" int twice(int x) { return 2 * x; }\n");
    // ANSWER is 21 and twice doubles it, so the program must print 42.
    m_pc.options.defines.append(QStringLiteral("ANSWER=21"));
    // The header and source names use backslashes, and every compile must still succeed on them as
    // project-relative names.
    const QStringList files = {QStringLiteral("main.c"), QStringLiteral("include\\config.h"), QStringLiteral("src\\twice.cpp")};

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        m_pc.file_name = file;
        const t_build_result compiled = compile_file(m_pc);
        EXPECT_TRUE(compiled.ok) << compiled.std_error().join(QLatin1Char('\n')).toStdString();
        // Each single-file compile records exactly one tool run. For a header that run's command
        // is empty; otherwise the compiler follows the extension, gcc for .c and g++ for .cpp.
        ASSERT_EQ(compiled.runs.size(), 1);
        if (file.endsWith(QLatin1String(".h")))
            EXPECT_TRUE(compiled.runs.first().command.isEmpty()); // a header is not compiled
        else
            EXPECT_TRUE(compiled.runs.first().command.startsWith(file.endsWith(QLatin1String(".c")) ? "gcc " : "g++ "));
    }

    m_pc.file_names = files;
    // Linking takes the whole file list. On the PC it must give an ELF program and an ELF output
    // but no EEPROM output.
    const t_build_result linked = link_target(m_pc);
    ASSERT_TRUE(linked.ok) << linked.std_error().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(linked.outputs.contains(memory_program));
    EXPECT_TRUE(linked.outputs.value(memory_program).startsWith("\x7f" "ELF"));
    EXPECT_TRUE(linked.outputs.contains(memory_elf));
    EXPECT_FALSE(linked.outputs.contains(memory_eeprom));

    // What the client writes out and runs on the PC.
    const QString program = path(QStringLiteral("downloaded_program"));
    // The program bytes are written out as an executable and run, proving they form a working
    // program and not just an ELF header.
    write_file(program, linked.outputs.value(memory_program), true);
    QProcess run;
    run.start(program, {});
    // The ten-second wait bounds a hung program, so it fails the test instead of stalling it.
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.readAllStandardOutput(), QByteArray("built on the server 42\n"));
}

TEST_F(BuildRunner, ErrorsInTheSourceComeBackAsTheCompilersMessages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    write_file(path(QStringLiteral("bad.c")), "int main(void)\n{\n    return undeclared_name;\n}\n");
    m_pc.file_name = QStringLiteral("bad.c");
    m_pc.file_names = {QStringLiteral("bad.c")};

    // The same failing source goes through three steps. Each must fail, pass on the compiler's
    // message with its file and line, and give no outputs.
    const QList<std::pair<const char *, std::function<t_build_result(const t_build_request &)>>> steps = {
        {"compile", compile_file}, {"syntax check", syntax_check_file}, {"link", link_target}};
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        const t_build_result result = step(m_pc);
        EXPECT_FALSE(result.ok);
        // bad.c:3 is the file and line where undeclared_name is used, so the compiler's location
        // reaches the result unchanged.
        EXPECT_TRUE(any_line_contains(result.std_error(), QStringLiteral("bad.c:3")));
        EXPECT_TRUE(any_line_contains(result.std_error(), QStringLiteral("undeclared_name")));
        EXPECT_TRUE(result.outputs.isEmpty());
    }
}

TEST_F(BuildRunner, PreprocessGivesTheExpandedText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    write_file(path(QStringLiteral("p.c")), "#define TWICE(x) ((x) + (x))\nint value = TWICE(BOARD);\n");
    // The define's value holds a $(...) placeholder, and the expected text shows it replaced by
    // the board key PC_HOST before the compiler saw it.
    m_pc.options.defines.append(QStringLiteral("BOARD=$(_BOARD_build_board)"));
    m_pc.file_name = QStringLiteral("p.c");
    const t_build_result result = preprocess_file(m_pc);
    ASSERT_TRUE(result.ok) << result.std_error().join(QLatin1Char('\n')).toStdString();
    // The expanded code must appear both in the result's text and among its output lines.
    EXPECT_TRUE(result.text.contains(QStringLiteral("int value = ((PC_HOST) + (PC_HOST));")));
    EXPECT_TRUE(any_line_contains(result.std_out(), QStringLiteral("int value = ((PC_HOST) + (PC_HOST));")));
}

TEST_F(BuildRunner, MissingCompilerIsReportedClearly)
{
    write_file(path(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
    // Both tool names are changed to ones that are not on the path. Compiling must then give just
    // one error line, naming only the missing compiler.
    m_pc.toolchain.compile_actions.first().executable = QStringLiteral("avr-gcc-not-here");
    m_pc.toolchain.linker_exe = QStringLiteral("avr-ld-not-here");
    m_pc.file_name = QStringLiteral("main.c");
    const t_build_result compiled = compile_file(m_pc);
    EXPECT_FALSE(compiled.ok);
    EXPECT_EQ(compiled.std_error(), QStringList{QStringLiteral("compiler avr-gcc-not-here is not installed on the server")});

    // The compile actions are reduced to one for .c files naming true. The link must then report
    // the missing linker among its error lines.
    m_pc.toolchain.compile_actions.clear();
    m_pc.toolchain.compile_actions.append({QStringLiteral("C_SOURCE"), {QStringLiteral(".c")}, QStringLiteral("true")});
    m_pc.file_names = {QStringLiteral("main.c")};
    const t_build_result linked = link_target(m_pc);
    EXPECT_FALSE(linked.ok);
    EXPECT_TRUE(any_line_contains(linked.std_error(), QStringLiteral("compiler avr-ld-not-here is not installed on the server")));
}

TEST_F(BuildRunner, HangingCompilerIsKilledAtTheTimeLimit)
{
    // A "compiler" that starts a child and never ends: both must go when the limit passes.
    const QString tools = path(QStringLiteral("tools"));
    // The script sleeps 30 s before it echoes, so seeing the echo would mean the runner waited far
    // past its limit.
    write_file(QDir(tools).filePath(QStringLiteral("hanging-cc")), "#!/bin/sh\nsleep 30\necho never\n", true);
    write_file(path(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
    // The toolchain root is set to the tools folder holding the script, and the action names the
    // script by its bare name.
    m_pc.toolchain.root = tools;
    m_pc.toolchain.compile_actions.first().executable = QStringLiteral("hanging-cc");
    // A limit of 300 ms must show in the message as 0.3 s.
    m_pc.time_limit_ms = 300;
    m_pc.file_name = QStringLiteral("main.c");
    const t_build_result result = compile_file(m_pc);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(any_line_contains(result.std_error(), QStringLiteral("stopped after the time limit of 0.3 s")));
    // No never in the output shows the script was stopped before it reached its end.
    EXPECT_FALSE(any_line_contains(result.std_out(), QStringLiteral("never")));
}

TEST_F(BuildRunner, RequestValuesNeverBecomeOptionsOrLeaveTheWorkFolder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    // A file whose name looks like an option is compiled as a file.
    write_file(path(QStringLiteral("-v.c")), "int f(void) { return 1; }\n");
    // A leading dash would make the name read as a compiler option, so the command must pass it as
    // ./-v.c.
    m_pc.file_name = QStringLiteral("-v.c");
    const t_build_result dashed = compile_file(m_pc);
    EXPECT_TRUE(dashed.ok) << dashed.std_error().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dashed.runs.first().command.contains(QStringLiteral(" ./-v.c ")));

    write_file(path(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
    struct t_case
    {
        const char *what;
        QString file_name;
        QString file_options;
        QString link_option;
        const char *message;
    };
    // Each case either names a file outside the project or adds one option. Cases with a link
    // option go through link_target, the rest through compile_file, and each must be refused with
    // its message.
    const QList<t_case> cases = {
        {"parent folder", QStringLiteral("..\\outside.c"), {}, {}, "is not a file name of the project"},
        {"absolute path", QStringLiteral("/etc/passwd.c"), {}, {}, "is not a file name of the project"},
        {"drive", QStringLiteral("C:\\x.c"), {}, {}, "is not a file name of the project"},
        {"output elsewhere", QStringLiteral("main.c"), QStringLiteral("-O2 -o /tmp/stolen.o"), {}, "\"-o\" is not allowed"},
        {"wrapper program", QStringLiteral("main.c"), QStringLiteral("-wrapper /bin/sh"), {}, "\"-wrapper\" is not allowed"},
        {"plugin", QStringLiteral("main.c"), QStringLiteral("-fplugin=/tmp/x.so"), {}, "is not allowed"},
        {"response file", QStringLiteral("main.c"), QStringLiteral("@/etc/passwd"), {}, "is not allowed"},
        {"linker output", QStringLiteral("main.c"), {}, QStringLiteral("-Wl,-o,/tmp/x"), "is not allowed"},
        {"linker plugin", QStringLiteral("main.c"), {}, QStringLiteral("-Xlinker --plugin"), "is not allowed"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Copying m_pc keeps each case's changes out of the next one.
        t_build_request request = m_pc;
        request.file_name = c.file_name;
        request.file_names = {c.file_name};
        request.options.file_options.append({QStringLiteral("C_SOURCE"), c.file_options});
        // Compile cases still append an empty link option; only whether it is empty chooses the
        // step.
        request.options.link_options.append(c.link_option);
        const t_build_result result = c.link_option.isEmpty() ? compile_file(request) : link_target(request);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(any_line_contains(result.std_error(), QString::fromLatin1(c.message)))
            << result.std_error().join(QLatin1Char('\n')).toStdString();
        // Checked after every case, so a -o that got through would be caught even when the result
        // still reports failure.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/stolen.o")));
    }
}

TEST_F(BuildRunner, AvrProgramGivesIntelHexForProgramAndEeprom)
{
    if (QStandardPaths::findExecutable(QStringLiteral("avr-gcc")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("avr-objcopy")).isEmpty())
        GTEST_SKIP() << "avr-gcc is not installed";
    // The AVR request is built from scratch, not from m_pc, with the UNO_LIKE toolchain and the
    // AVR option set.
    t_build_request avr;
    QString error;
    ASSERT_TRUE(m_catalogue.toolchain_for(QStringLiteral("UNO_LIKE"), QString(), avr.toolchain, error));
    avr.work_folder = m_work.path();
    avr.options = options_of_set(m_catalogue, QStringLiteral("AVR_GCC_SET"));
    avr.sandbox = local_build_sandbox();
    t_fixture_project_template blink;
    ASSERT_TRUE(m_catalogue.project_template(QStringLiteral("C_AVR_BLINK"), blink));
    // Every file of the blink template is written and listed in file_names, so the link covers the
    // whole project.
    for (const t_fixture_file &file : blink.files) {
        write_file(path(file.name), file.text.toUtf8());
        avr.file_names.append(file.name);
    }

    // Linking compiles what is not compiled yet.
    const t_build_result linked = link_target(avr);
    ASSERT_TRUE(linked.ok) << linked.std_error().join(QLatin1Char('\n')).toStdString();
    // The first run's command must carry the MCU option and the clock define from the catalogue's
    // AVR option set.
    EXPECT_TRUE(linked.runs.first().command.contains(QStringLiteral("-mmcu=atmega328p")));
    EXPECT_TRUE(linked.runs.first().command.contains(QStringLiteral("-DF_CPU=16000000L")));
    EXPECT_TRUE(linked.outputs.value(memory_program).startsWith(":"));
    // An Intel HEX file ends with its end-of-file record, so the program output must be complete.
    EXPECT_TRUE(linked.outputs.value(memory_program).trimmed().endsWith(":00000001FF"));
    EXPECT_TRUE(linked.outputs.value(memory_eeprom).startsWith(":01000000")); // one EEPROM byte at 0
    EXPECT_TRUE(linked.outputs.value(memory_elf).startsWith("\x7f" "ELF"));

    // A program without EEPROM data has no EEPROM output.
    write_file(path(QStringLiteral("main.c")), "int main(void) { for (;;) {} }\n");
    // main.c has just been written with code that has no EEPROM data, and the same request is
    // linked again.
    const t_build_result plain = link_target(avr);
    ASSERT_TRUE(plain.ok) << plain.std_error().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(plain.outputs.contains(memory_program));
    EXPECT_FALSE(plain.outputs.contains(memory_eeprom));
}

TEST_F(BuildRunner, CommandsAndMessagesNameFilesRelativeToTheProject)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    write_file(path(QStringLiteral("include/broken.h")), "int broken(void) { return missing_name; }\n");
    write_file(path(QStringLiteral("src/main.c")), "#include \"broken.h\"\nint main(void) { return 0; }\n");
    write_file(path(QStringLiteral("src/lonely.c")), "int undefined_elsewhere(void);\n"
                                                     "int main(void) { return undefined_elsewhere(); }\n");
    // Both the work path and its canonical form are searched, since the temporary folder may sit
    // behind a symbolic link and either spelling could show up.
    const QStringList server_folders{m_work.path(), QFileInfo(m_work.path()).canonicalFilePath()};
    // True if either spelling of the work folder appears in any output line, error line, expanded
    // text or command of the result.
    const auto shows_server_folder = [&](const t_build_result &result) {
        QStringList texts = result.std_out() + result.std_error();
        texts.append(result.text);
        for (const t_tool_run &run : result.runs)
            texts.append(run.command);
        for (const QString &text : texts) {
            for (const QString &folder : server_folders) {
                if (text.contains(folder))
                    return true;
            }
        }
        return false;
    };

    m_pc.file_name = QStringLiteral("src/main.c");
    const t_build_result compiled = compile_file(m_pc);
    EXPECT_FALSE(compiled.ok);
    // The error is in the header that src/main.c includes, and must be named include/broken.h:1
    // rather than by its server path.
    EXPECT_TRUE(any_line_contains(compiled.std_error(), QStringLiteral("include/broken.h:1")));
    // The command uses the relative source name and an object path under .build/PC_HOST/obj that
    // mirrors the source path.
    EXPECT_TRUE(compiled.runs.first().command.contains(QStringLiteral(" -c src/main.c -o .build/PC_HOST/obj/src/main.c")));
    EXPECT_FALSE(shows_server_folder(compiled));

    m_pc.file_name = QStringLiteral("src/lonely.c");
    m_pc.file_names = {QStringLiteral("src/lonely.c")};
    // lonely.c calls a function that is defined nowhere, so the failure comes from the linker.
    const t_build_result linked = link_target(m_pc);
    EXPECT_FALSE(linked.ok);
    EXPECT_TRUE(any_line_contains(linked.std_error(), QStringLiteral("undefined_elsewhere")));
    EXPECT_FALSE(shows_server_folder(linked));

    const t_build_result preprocessed = preprocess_file(m_pc);
    EXPECT_TRUE(preprocessed.ok);
    // Line markers in the expanded text must name the source as src/lonely.c.
    EXPECT_TRUE(preprocessed.text.contains(QStringLiteral("\"src/lonely.c\"")));
    EXPECT_FALSE(shows_server_folder(preprocessed));
}

TEST_F(BuildRunner, BuildOptionsCannotMakeTheServerRunAMembersProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    // The chain: a member's program linked to <project>/tools/as, then a compile told to take
    // its programs from tools/, which would run that "as".
    write_file(path(QStringLiteral("as.c")), "#include <stdio.h>\n"
                                            "int main(void) { FILE *f = fopen(\"ran.txt\", \"w\"); return f ? 0 : 1; }\n");
    write_file(path(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tools"))));

    t_build_request link = m_pc;
    link.file_names = {QStringLiteral("as.c")};
    // With a -Wl,-o path inside the project, the linked program would land where a later compile
    // could run it as a tool. The option must be refused before anything is written.
    link.options.link_options.append(QStringLiteral("-Wl,-otools/as"));
    const t_build_result linked = link_target(link);
    EXPECT_TRUE(any_line_contains(linked.std_error(), QStringLiteral("\"-Wl,-otools/as\" is not allowed")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("tools/as"))));

    // Both options would make gcc look in tools/ for its own programs, so each must be refused.
    for (const QString &option : {QStringLiteral("--prefix=tools/"), QStringLiteral("-Btools/")}) {
        SCOPED_TRACE(option.toStdString());
        t_build_request compile = m_pc;
        compile.file_name = QStringLiteral("main.c");
        compile.options.file_options.append({QStringLiteral("C_SOURCE"), option});
        const t_build_result compiled = compile_file(compile);
        EXPECT_FALSE(compiled.ok);
        EXPECT_TRUE(any_line_contains(compiled.std_error(), QStringLiteral("\"%1\" is not allowed").arg(option)));
    }
    // ran.txt can exist only if the program linked from as.c was ever run.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ran.txt"))));
}

TEST_F(BuildRunner, ASourceCannotReadFilesOutsideItsProject)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    // Outside files are shut out only when the sandbox is really made, so the test skips where
    // bubblewrap cannot make it.
    if (local_build_sandbox().kind() != t_build_sandbox::t_kind::sandboxed)
        GTEST_SKIP() << "bubblewrap cannot make its sandbox on this machine";
    QTemporaryDir outside;
    write_file(QDir(outside.path()).filePath(QStringLiteral("secret.h")), "#define SECRET 4242\n");
    // The include names the outside header by its absolute path.
    write_file(path(QStringLiteral("peek.c")),
               "#include \"" + QDir(outside.path()).filePath(QStringLiteral("secret.h")).toUtf8() + "\"\n"
               "int value = SECRET;\n");
    m_pc.file_name = QStringLiteral("peek.c");
    const t_build_result result = preprocess_file(m_pc);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.text.contains(QStringLiteral("4242")));
    // The compiler reports the header as missing, so the outside folder is not visible to the
    // compiler at all.
    EXPECT_TRUE(any_line_contains(result.std_error(), QStringLiteral("No such file or directory")))
        << result.std_error().join(QLatin1Char('\n')).toStdString();
}

TEST_F(BuildRunner, SymbolicLinksInsideTheProjectAreNotFollowed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        GTEST_SKIP() << "gcc is not installed";
    // Each case makes one symbolic link in a fresh project that points outside: to a source file,
    // a source folder, the build folder, or a folder inside the build folder.
    const struct
    {
        const char *what;
        const char *link;   // made in the project, to the outside folder or its file
        const char *target; // in the outside folder; empty: the folder itself
        const char *file;   // the file compiled
    } cases[] = {
        {"a linked source", "linked.c", "secret.c", "linked.c"},
        {"a linked folder of sources", "src", "", "src/secret.c"},
        {"a linked build folder", ".build", "", "main.c"},
        {"a link inside the build folder", ".build/PC_HOST/obj", "", "main.c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own project and outside folder, so a link made in one case cannot
        // affect another.
        QTemporaryDir work;
        QTemporaryDir outside;
        const QDir project(work.path());
        write_file(QDir(outside.path()).filePath(QStringLiteral("secret.c")), "int secret = 4242;\n");
        write_file(project.filePath(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
        const QString link = project.filePath(QLatin1String(c.link));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath(QLatin1String(c.target)), link));

        t_build_request request = m_pc;
        request.work_folder = work.path();
        request.file_name = QLatin1String(c.file);
        // Every case must fail with a message that names a symbolic link.
        const t_build_result result = compile_file(request);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(any_line_contains(result.std_error(), QStringLiteral("symbolic link")))
            << result.std_error().join(QLatin1Char('\n')).toStdString();
        // The outside folder must still hold only secret.c, so no object or other file was written
        // through a linked build folder.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("secret.c")});
    }
}
