// Targets built on the stand-in server, uploaded as the targets panel does it: a program for
// this PC written out and run, an AVR program through avrdude (a fake one here) and its EEPROM
// through the bootloader library.
#include "fake_upload_host.h"
#include "pulled_catalogue.h"
#include "service/service_fixture.h"

#include "project/bootloader_library.h"
#include "project/programmer_upload.h"
#include "project/upload_class.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"
#include "tables/byte_list.h"

#include "fake_tool.h"
#include "fake_ui_services.h"

#include <QDir>
#include <QFile>

#include <tuple>

namespace {

// The password both registers alice and logs her in, and SetUp fails the test if either step
// fails.
const QString password = QStringLiteral("Secret_pw_1");

// Collects the std-error lines of every execution the server recorded for the target, joined one
// per line for failure messages.
QString error_text(const t_soap_target &target)
{
    QStringList lines;
    for (int i = 0; i < target.array_execution->length(); ++i)
        lines.append(target.array_execution->get_item(i).array_std_error->items());
    return lines.join(QLatin1Char('\n'));
}

class UploadRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.register_member(QStringLiteral("alice"), password));
        m_session.name = m_server.login(QStringLiteral("alice"), password);
        ASSERT_FALSE(m_session.name.isEmpty());
        QString error;
        ASSERT_TRUE(pull_catalogue_into(*m_server.proxy(), m_session, m_scratch.filePath(QStringLiteral("cache")), error))
            << error.toStdString();
        m_catalogue.create_lists(m_scratch.filePath(QStringLiteral("cache")));
        ASSERT_TRUE(m_catalogue.load_all(error)) << error.toStdString();
        // The host's tools folder, upload file and catalogue are set only after the catalogue has
        // loaded, so every path the host gives lies inside the scratch folder.
        m_host.tools = m_scratch.filePath(QStringLiteral("tools"));
        m_host.upload_file = m_scratch.filePath(QStringLiteral("output.bin"));
        m_host.installed = &m_catalogue;
    }

    // A project made from the template, compiled file by file and linked on the server.
    std::unique_ptr<t_soap_target> build(const QString &name, const QString &project_template, const QString &board,
                                         const QString &compiler)
    {
        auto target = std::make_unique<t_soap_target>();
        // The server's folder name begins with a backslash, and the same text is used in the cache
        // key at the end.
        const QString folder = QLatin1Char('\\') + name;
        EXPECT_TRUE(m_server.proxy()->exec_create_nuvel_folder(m_session, folder, m_info));
        const QString document = m_server.proxy()->exec_create_project_from_template(m_session, m_info, name, name,
                                                                                     project_template);
        t_soap_project_base project;
        project.project_header->name = document;
        EXPECT_TRUE(m_server.proxy()->exec_open_project(m_session, project, m_info)) << m_session.error_message.toStdString();
        t_soap_compile_base_data base;
        base.session->name = m_session.name;
        base.project_header->assign(*project.project_header);
        target->object_field_board->key = board;
        target->object_field_compiler->key = compiler;
        // The board's build options, as a new target gets them.
        const auto *catalogue_board = static_cast<const t_board *>(m_catalogue.boards()->find_key(board));
        const auto *catalogue_compiler = static_cast<const t_compiler *>(m_catalogue.compilers()->find_key(compiler));
        // When the board has build data for this compiler, those options fill the target's defined
        // build; otherwise the defined build is left as constructed.
        if (t_file_flag_define *options = find_board_build_data(*catalogue_board, catalogue_compiler))
            options->fill_defined_build(*target->defined_build, *catalogue_board);
        TArrayOfStringRemotable names;
        // Every source of the opened project is compiled one at a time, and its name is collected
        // so the link step gets the same list.
        for (int i = 0; i < project.array_source->length(); ++i) {
            const QString file = project.array_source->get_item(i).name;
            EXPECT_TRUE(m_server.proxy()->exec_compile_file(base, *target, file)) << error_text(*target).toStdString();
            names.append(file);
        }
        // is_built_ok is set from the link result, so each test can assert on it before uploading.
        target->is_built_ok = m_server.proxy()->exec_link_target(base, *target, names);
        EXPECT_TRUE(target->is_built_ok) << error_text(*target).toStdString();
        // The host's key is replaced on every build, so the key names the project built last: the
        // local server and its port, alice, the folder and the project file.
        m_host.key = t_project_cache_key{QStringLiteral("127.0.0.1_%1").arg(m_server.service->port()),
                                         QStringLiteral("alice"), folder, name + QStringLiteral(".project")};
        return target;
    }

    const t_programmer &programmer(const QString &key) const
    {
        return *static_cast<const t_programmer *>(m_catalogue.programmers()->find_key(key));
    }
    // Returns the programmer's settings row for one memory type, chosen by the architecture of the
    // target's board; the row found is dereferenced directly, so it must exist.
    const t_programmer_flags &row(const QString &key, int memory, const t_soap_target &target) const
    {
        const auto *board = static_cast<const t_board *>(m_catalogue.boards()->find_key(target.object_field_board->key));
        return *programmer(key).settings()->find_by_memory_type(memory, board->architecture());
    }

    // Returns the server's output for one memory as text, or an empty array when the target has
    // none for it; the uploaded files are compared against it.
    QByteArray output_bytes(const t_soap_target &target, int memory) const
    {
        for (int i = 0; i < target.array_target_output_content->length(); ++i) {
            const t_soap_target_output_content &output = target.array_target_output_content->get_item(i);
            if (output.output_memory == memory)
                return byte_list_to_text(output.content);
        }
        return QByteArray();
    }

    StandinServiceFixture m_server;
    QTemporaryDir m_scratch;
    t_soap_session m_session;
    t_soap_group_account_info m_info;
    // The catalogue takes a callback, which here ignores the text it receives.
    t_installed_data m_catalogue{[](const QString &) {}};
    FakeUiServices m_ui;
    FakeUploadHost m_host;
    // m_upload is built from m_host, so m_host must stay declared above it, because members are
    // constructed in declaration order.
    t_programmer_upload m_upload{m_host};
};

} // namespace

TEST_F(UploadRoad, AProgramBuiltForThisPcRunsAndItsOutputIsShown)
{
    std::unique_ptr<t_soap_target> hello =
        build(QStringLiteral("hello"), QStringLiteral("C_PC_HELLO"), QStringLiteral("PC_HOST"), QStringLiteral("GCC_PC"));
    ASSERT_TRUE(hello->is_built_ok);

    // A PC target goes through the console programmer's row for program memory.
    m_upload.upload_with_programmer(*hello, programmer(QStringLiteral("IDE_CONSOLE_KEY")),
                                    row(QStringLiteral("IDE_CONSOLE_KEY"), om_program, *hello));

    // The events kept by the "line: " filter must be exactly the program's output line followed by
    // its exit code.
    EXPECT_EQ(m_host.filtered(QStringLiteral("line: ")), (QStringList{"Hello from the build server", "Exit code: 0"}));
    // The program written to the cache holds exactly the bytes the server produced for program
    // memory.
    EXPECT_EQ(file_bytes(cache_file_path(m_host)), output_bytes(*hello, om_program));
    // The fake UI services recorded no call.
    EXPECT_TRUE(m_ui.calls.empty());
}

TEST_F(UploadRoad, AnAvrProgramReachesAvrdudeAndItsEepromTheBootloaderLibrary)
{
    std::unique_ptr<t_soap_target> blink =
        build(QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"), QStringLiteral("UNO_LIKE"), QStringLiteral("AVR_GCC"));
    ASSERT_TRUE(blink->is_built_ok);
    // The port is given without /dev/, yet the logged -P argument and the serial touch both show
    // /dev/ttyACM0.
    blink->upload_port = QStringLiteral("ttyACM0");
    const QString folder = m_host.tools + QStringLiteral("/programmers/avrdude");
    const QString log = m_scratch.filePath(QStringLiteral("arguments.log"));
    // The fake avrdude writes its arguments to the log and prints one line, and that line must
    // come back as a host event.
    write_logging_tool(folder, QStringLiteral("avrdude"), log, "echo 'avrdude: 1 bytes of flash written'");
    std::vector<QString> touched;
    // Three callables are passed: the first records the port it is given and returns done, the
    // second is null, and the third only returns done.
    m_upload.set_serial_touches(t_serial_touches{[&touched](const QString &port) {
                                                     touched.push_back(port);
                                                     return t_touch_result::done;
                                                 },
                                                 nullptr, [](const QString &) { return t_touch_result::done; }});

    // Run in the targets panel: the program memory through the programmer tool.
    m_upload.upload_with_programmer(*blink, programmer(QStringLiteral("WIRING_KEY")),
                                    row(QStringLiteral("WIRING_KEY"), om_program, *blink));
    const QString cache_file = cache_file_path(m_host);
    // The logged command line is the programmer's template filled with the folder, the port and
    // the cache file, in the template's order.
    EXPECT_EQ(logged_arguments(log),
              (QStringList{"-C" + folder + "/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P/dev/ttyACM0", "-b115200",
                           "-D", "-Uflash:w:" + cache_file + ":i"}));
    EXPECT_TRUE(file_bytes(cache_file).startsWith(':')) << "the Intel hex the server made";
    EXPECT_EQ(file_bytes(cache_file), output_bytes(*blink, om_program));
    // The first callable ran exactly once, for the target's port.
    EXPECT_EQ(touched, std::vector<QString>{QStringLiteral("/dev/ttyACM0")});
    EXPECT_TRUE(m_host.events.contains(QStringLiteral("line: avrdude: 1 bytes of flash written")));

    // Upload "EEPROM": the EEPROM through the bootloader library.
    bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
    // The log is removed so that only this upload's arguments are read.
    QFile::remove(log);
    // Unlike the program upload, this one writes the EEPROM from the host's upload_file, and the
    // test expects a result of 0.
    EXPECT_EQ(upload_memory(m_host, *blink, QStringLiteral("EEPROM")), 0);
    EXPECT_EQ(logged_arguments(log),
              (QStringList{"-C" + folder + "/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P/dev/ttyACM0", "-b115200",
                           "-D", "-Ueeprom:w:" + m_host.upload_file + ":i"}));
    EXPECT_EQ(file_bytes(m_host.upload_file), output_bytes(*blink, om_eeprom));
    EXPECT_FALSE(output_bytes(*blink, om_eeprom).isEmpty());
    EXPECT_TRUE(m_ui.calls.empty());
}

TEST_F(UploadRoad, TheBreadboardsMemoriesReachItsUsbaspThroughTheLibraryWithTheDevicesPart)
{
    // The board's own programmer names the part by its device's field value.
    std::unique_ptr<t_soap_target> blink = build(QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"),
                                                 QStringLiteral("BREADBOARD_328P"), QStringLiteral("AVR_GCC"));
    ASSERT_TRUE(blink->is_built_ok);
    // The library file is set before the loop because both memories go through it.
    bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
    const QString folder = m_host.tools + QStringLiteral("/programmers/avrdude");
    const QString log = m_scratch.filePath(QStringLiteral("arguments.log"));
    write_logging_tool(folder, QStringLiteral("avrdude"), log);

    // Each pass pairs a memory with the name used to upload it and the word that avrdude's -U
    // writes to.
    for (const auto &[memory, name, written] : {std::tuple{om_program, "PROGRAM", "flash"}, std::tuple{om_eeprom, "EEPROM", "eeprom"}}) {
        SCOPED_TRACE(name);
        // The log is removed first so that each memory's arguments are read on their own.
        QFile::remove(log);
        EXPECT_EQ(upload_memory(m_host, *blink, QString::fromLatin1(name)), 0) << m_host.events.join('\n').toStdString();
        // This board's programmer row gives no -v, port, baud rate or -D; it gives only the
        // configuration, the part named by its device's value, and the programmer.
        EXPECT_EQ(logged_arguments(log), (QStringList{"-C" + folder + "/avrdude.conf", "-pm328p", "-cusbasp",
                                                      QStringLiteral("-U%1:w:%2:i").arg(QLatin1String(written), m_host.upload_file)}));
        EXPECT_EQ(file_bytes(m_host.upload_file), output_bytes(*blink, memory));
    }
    EXPECT_TRUE(m_ui.calls.empty());
}
