// A board in a box: the Blink project made from its template and built for an Uno by the
// stand-in on loopback, uploaded from the real project window with F9 (Run, the programmer
// tool road) and F10 (Upload "EEPROM", the bootloader library road) by the real avrdude, with
// the command lines the catalogue's templates give, over a pseudo-terminal to our own small
// serial bootloader; what the bootloader received then runs on simavr's ATmega328P and the
// LED pin blinks as the program says. An edit after the build is built before it is uploaded,
// and a port where nothing answers ends with avrdude's own words and the error mark.
#include "project_window_fixture.h"

#include "intel_hex.h"
#include "simulated_avr.h"
#include "stk500_board.h"
#include "target_outputs.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"
#include "project/bootloader_library.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

// What the Blink template blinks: the LED on for 200 ms and off for 200 ms as often as the
// count in EEPROM says (3), then off for a second more.
constexpr double blink_seconds = 0.2;
constexpr double pause_seconds = 1.0;
constexpr int template_count = 3;

// Long enough for one round of blinks, its pause and the start of the next round.
constexpr double simulated_seconds = 2.5;

bool about(double seconds, double expected)
{
    return std::abs(seconds - expected) < expected * 0.01;
}

// The LED blinks `count` times `on` long, with `on` off between, then pauses, and again.
void expect_blinks(const QByteArray &flash, const QByteArray &eeprom, int count, double on)
{
    const t_simulation run = run_atmega328p(flash, eeprom, 'B', 5, simulated_seconds);
    ASSERT_TRUE(run.ran);
    EXPECT_FALSE(run.stopped);
    const t_pulses pulses = pulses_of(run.changes);
    ASSERT_GE(pulses.high.size(), size_t(count + 1)) << "the second round begins";
    ASSERT_GE(pulses.low.size(), size_t(count));
    for (int i = 0; i <= count; ++i)
        EXPECT_TRUE(about(pulses.high[i], on)) << "pulse " << i << ": " << pulses.high[i] << " s";
    for (int i = 0; i + 1 < count; ++i)
        EXPECT_TRUE(about(pulses.low[i], on)) << "gap " << i << ": " << pulses.low[i] << " s";
    EXPECT_TRUE(about(pulses.low[count - 1], on + pause_seconds)) << "the pause: " << pulses.low[count - 1] << " s";
}

class BoardInABox : public ProjectWindowRoad
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"avr-gcc", "avrdude"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(board.is_open());
        ProjectWindowRoad::SetUp();
        bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
        window = open_new(QStringLiteral("C_AVR_BLINK"), QStringLiteral("blink"));
        ASSERT_NE(window, nullptr);
        choose({QStringLiteral("UNO_LIKE")});
        uno = add_target_in(*window);
        ASSERT_NE(uno, nullptr);
        // Run asks for the port the first time: the user gives the board's.
        ui.com_port_answer = [this](QString &port) {
            port = board.port_path();
            return true;
        };
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override { bootloader_library::set_file({}); }

    // A key of the targets panel, pressed where the user has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        window->targets()->tree()->setFocus();
        QTest::keyClick(window->targets()->tree(), key, modifiers);
    }

    QStringList lines() const { return window->output()->all_lines(); }
    std::string shown() const { return lines().join('\n').toStdString(); }

    // The one item the last task showed, with its mark.
    Tfr_output::t_mark item_mark() const
    {
        return Tfr_output::mark(window->output()->tree()->topLevelItem(0));
    }

    // The program the server built, as the board's flash should hold it.
    QByteArray built_flash() const
    {
        QByteArray image;
        EXPECT_TRUE(image_from_intel_hex(output_of(*uno, om_program), t_stk500_board::flash_size, image));
        return image;
    }

    // The template's main.c with the blink length and the count changed.
    QString blink_source(int milliseconds, int count)
    {
        QString text = file_named(*window->project(), QStringLiteral("main.c")).text;
        text.replace(QStringLiteral("_delay_ms(200)"), QStringLiteral("_delay_ms(%1)").arg(milliseconds));
        text.replace(QStringLiteral("blink_count = %1;").arg(template_count), QStringLiteral("blink_count = %1;").arg(count));
        return text;
    }

    QString avrdude_folder() const { return client.path_execute + QStringLiteral("/programmers/avrdude"); }

    t_stk500_board board;
    Tfrm_project_window *window = nullptr;
    t_soap_target *uno = nullptr;
};

} // namespace

TEST_F(BoardInABox, TheBlinkProjectBuiltForAnUnoBlinksOnTheBoardItWasUploadedTo)
{
    // F9: not built yet, so built first; then the program through avrdude to the board.
    press(Qt::Key_F9);
    ASSERT_TRUE(uno->is_built_ok) << shown();
    EXPECT_EQ(uno->upload_port, board.port_path()) << "a pseudo-terminal is a port";
    EXPECT_EQ(item_mark(), Tfr_output::t_mark::success) << shown();
    EXPECT_TRUE(window->output()->success_shown());
    EXPECT_FALSE(window->output()->error_shown());
    const QString command = window->output()->tree()->topLevelItem(0)->child(0)->text(0);
    EXPECT_TRUE(command.contains(QStringLiteral(" -C") + avrdude_folder() + QStringLiteral("/avrdude.conf ")))
        << command.toStdString();
    EXPECT_TRUE(command.contains(QStringLiteral(" -P") + board.port_path() + QLatin1Char(' '))) << command.toStdString();
    EXPECT_TRUE(QFileInfo(avrdude_folder() + QStringLiteral("/avrdude.conf")).isSymLink())
        << "the system's configuration, where the catalogue's template names it";
    EXPECT_EQ(lines().filter(QStringLiteral(" of flash verified")).size(), 1) << shown();
    EXPECT_EQ(board.flash(), built_flash());
    EXPECT_EQ(board.sessions_ended(), 1);
    EXPECT_TRUE(ui.texts("error").isEmpty() && ui.texts("information").isEmpty()) << ui.texts("information").join('\n').toStdString();

    // Without the EEPROM the count reads as 255: the LED blinks on and on.
    const t_pulses unpaused = pulses_of(run_atmega328p(board.flash(), board.eeprom(), 'B', 5, simulated_seconds).changes);
    ASSERT_GE(unpaused.low.size(), size_t(template_count));
    EXPECT_TRUE(about(unpaused.low[template_count - 1], blink_seconds));

    // F10: the EEPROM through our bootloader library, to the same board.
    press(Qt::Key_F10);
    EXPECT_EQ(item_mark(), Tfr_output::t_mark::success) << shown();
    EXPECT_EQ(lines().filter(QStringLiteral(" of eeprom verified")).size(), 1) << shown();
    EXPECT_EQ(board.eeprom().at(0), char(template_count));
    EXPECT_EQ(board.pages_written('E'), 1);

    expect_blinks(board.flash(), board.eeprom(), template_count, blink_seconds);
}

TEST_F(BoardInABox, AnEditAfterTheLastBuildIsBuiltBeforeRunAndUploadEepromUploadIt)
{
    press(Qt::Key_F9);
    ASSERT_EQ(item_mark(), Tfr_output::t_mark::success) << shown();
    ASSERT_EQ(board.flash(), built_flash());
    const QByteArray first_program = board.flash();

    // Edited and not saved: F9 builds the edit, and the board gets it.
    type_into_page(*window, blink_source(100, template_count));
    press(Qt::Key_F9);
    EXPECT_FALSE(file_named(*window->project(), QStringLiteral("main.c")).is_modified) << "the build saved it";
    EXPECT_NE(board.flash(), first_program) << shown();
    EXPECT_EQ(board.flash(), built_flash());
    EXPECT_EQ(item_mark(), Tfr_output::t_mark::success) << shown();

    // Edited and saved (Ctrl+S): F10 builds it too before it uploads the EEPROM.
    type_into_page(*window, blink_source(100, 2));
    QTest::keyClick(window->source_pages()->get_current_client(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(file_named(*window->project(), QStringLiteral("main.c")).is_modified) << "Ctrl+S saved it";
    press(Qt::Key_F10);
    EXPECT_EQ(board.eeprom().at(0), char(2)) << shown();
    expect_blinks(board.flash(), board.eeprom(), 2, 0.1);

    // Nothing changed since: F9 uploads without a build.
    const int before = int(lines().size());
    press(Qt::Key_F9);
    EXPECT_FALSE(lines().contains(QStringLiteral("Compile main.c"))) << shown();
    EXPECT_GT(before, 0);
    EXPECT_EQ(item_mark(), Tfr_output::t_mark::success) << shown();
}

TEST_F(BoardInABox, ARunOnAPortWhereNothingAnswersEndsWithAvrdudesWordsAndTheErrorMark)
{
    // A port without a board. avrdude tries once here (its own setting, which a catalogue's
    // template may give), so the test waits for one time-out instead of ten.
    board.set_silent(true);
    const auto *uno_board = static_cast<const t_board *>(catalogue().boards()->find_key(QStringLiteral("UNO_LIKE")));
    ASSERT_NE(uno_board, nullptr);
    auto *row = const_cast<t_programmer_flags *>(
        uno_board->programmer()->settings()->find_by_memory_type(om_program, uno_board->architecture()));
    ASSERT_NE(row, nullptr);
    row->set_flags(row->flags() + QStringLiteral(" -xattempts=1"));

    press(Qt::Key_F9);

    ASSERT_TRUE(uno->is_built_ok) << shown();
    EXPECT_EQ(item_mark(), Tfr_output::t_mark::failure) << shown();
    EXPECT_TRUE(window->output()->error_shown());
    EXPECT_FALSE(window->output()->success_shown());
    EXPECT_FALSE(lines().filter(QStringLiteral("programmer is not responding")).isEmpty()) << shown();
    EXPECT_TRUE(lines().filter(QRegularExpression(QStringLiteral("can't open config|error reading"))).isEmpty())
        << "avrdude found its configuration: " << shown();
    EXPECT_TRUE(lines().contains(QStringLiteral("Exit code: 1"))) << shown();
    EXPECT_EQ(board.pages_written('F'), 0);
}
