// The project window's output panel against the stand-in on loopback when a build fails: a
// server that never answers in time, a board whose compiler the server lacks, and a failure
// that echoes the password the user logged in with; and the output of a program for this PC
// run with F9 that prints the typed passwords broken over its lines.
#include "project_window_fixture.h"

#include "qt_printers.h"
#include "test_time_outs.h"
#include "user_input.h"
#include "model/typed_password_masks.h"
#include "server/klient_class.h"
#include "standin/fault_plan.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FailedBuildOutput : public ProjectWindowRoad
{
protected:
    void SetUp() override
    {
        ProjectWindowRoad::SetUp();
        window = open_new(QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"));
        ASSERT_NE(window, nullptr);
    }

    // A target for the board, built with Ctrl+Shift+F9; the output's item of the build.
    QTreeWidgetItem *build_for(const QString &board_key)
    {
        choose({board_key});
        t_soap_target *target = add_target_in(*window);
        if (!target) {
            ADD_FAILURE() << "no target for " << board_key.toStdString();
            return nullptr;
        }
        trigger(*window, "ac_build_all_targets1");
        EXPECT_FALSE(target->is_built_ok);
        QTreeWidget &tree = *window->output()->tree();
        return tree.topLevelItemCount() > 0 ? tree.topLevelItem(0) : nullptr;
    }

    // The rows under the node, depth first.
    static QStringList rows_under(const QTreeWidgetItem &node)
    {
        QStringList rows;
        for (int i = 0; i < node.childCount(); ++i)
            rows << node.child(i)->text(0) << rows_under(*node.child(i));
        return rows;
    }

    Tfrm_project_window *window = nullptr;
};

TEST_F(FailedBuildOutput, ABuildThatTimesOutSaysSoWithItsAttemptsAndTheTimeOut)
{
    // Three attempts of the compile, each repeated once by the call routine.
    standin.service->server().faults().add("exec_compile_file", standin::t_fault::of(standin::t_fault_kind::never_answer),
                                           6);
    client.set_service_time_out(150);
    log.clear();
    QTreeWidgetItem *item = build_for(QStringLiteral("PC_HOST"));
    client.set_service_time_out(generous_service_time_out_ms);
    ASSERT_NE(item, nullptr);

    const QString advice = QStringLiteral("The server did not answer in time: the request was sent 6 times (3 "
                                          "attempts, each sent twice); the service time-out is 0.15 seconds (Help > "
                                          "Default Timout).");
    EXPECT_EQ(item->text(0), QStringLiteral("This PC"));
    EXPECT_EQ(rows_under(*item), (QStringList{"Compile file.", "Communication error.", "Read timed out.", advice}));
    EXPECT_EQ(Tfr_output::mark(item), Tfr_output::t_mark::failure);
    EXPECT_TRUE(window->output()->error_shown());
    EXPECT_EQ(log, QStringList{"Compile file. main.c : Read timed out. " + advice});
    EXPECT_EQ(ui.count("information"), 0) << "a time-out shows no window";
}

TEST_F(FailedBuildOutput, AMissingCompilerIsNamedWithoutAnEmptyRowBeforeIt)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("msp430-gcc")).isEmpty())
        GTEST_SKIP() << "msp430-gcc is installed: the LaunchPad builds";
    QTreeWidgetItem *item = build_for(QStringLiteral("LAUNCHPAD_G2"));
    ASSERT_NE(item, nullptr);
    const QStringList rows = rows_under(*item);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), QStringLiteral("compiler msp430-gcc is not installed on the server"));
    EXPECT_FALSE(rows.contains(QString())) << rows.join('|').toStdString();
    EXPECT_FALSE(window->output()->all_lines().contains(QString())) << window->output()->all_lines().join('|').toStdString();
    EXPECT_EQ(Tfr_output::mark(item), Tfr_output::t_mark::failure);
}

TEST_F(FailedBuildOutput, ThePasswordAServerEchoesShowsMaskedInAnyCaseAndAcrossLineEnds)
{
    // The failure's text has its line ends turned into blanks on its way into the record.
    standin.service->server().faults().add(
        "exec_compile_file", standin::t_fault::fault("Server", "no build for alice (password OPEN_SESAME_7, again Open_s\r\nesame_7)"),
        1);
    QTreeWidgetItem *item = build_for(QStringLiteral("PC_HOST"));
    ASSERT_NE(item, nullptr);
    const QString rows = window->output()->all_lines().join('\n');
    EXPECT_TRUE(rows.contains("(password ********, again ********)")) << rows.toStdString();
    EXPECT_FALSE(rows.toLower().contains("sesame")) << rows.toStdString();
}

// A program for this PC that prints the password the user logged in with and another one typed
// broken over its lines: over a line feed while it waits for the test (which copies the row
// shown before the rest comes), over a DOS line end, over two reads of the pipe (it writes the
// rest once the IDE has read what came before), and around a carriage return and a line
// separator inside a line. %1 is the pipe it waits on.
const QString printer_text = QStringLiteral(R"c(#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* Goes on once the IDE has read everything written so far. */
static void wait_until_read(void)
{
    int held = 0;
    while (ioctl(1, FIONREAD, &held) == 0 && held > 0)
        usleep(1000);
}

/* Goes on once the test has opened and closed the pipe. */
static void wait_for_release(void)
{
    char c;
    int fd = open("%1", O_RDONLY);
    if (fd < 0) {
        printf("no release pipe\n");
        return;
    }
    while (read(fd, &c, 1) > 0)
        ;
    close(fd);
}

int main(void)
{
    int held = 0;
    if (ioctl(1, FIONREAD, &held) != 0)
        printf("the pipe cannot be watched\n");
    printf("user Cr\303\250me_\n");
    fflush(stdout);
    wait_for_release();
    printf("Br\303\273l\303\251e9 logged in\n");
    printf("alice Open_ses\r\name_7\r\n");
    printf("cut Cr\303\250");
    fflush(stdout);
    wait_until_read();
    printf("me_Br\303\273l\303\251e9 here\n");
    printf("inside Cr\303\250me_\rBr\303\273l\342\200\250\303\251e9 end\n");
    return 0;
}
)c");

class RunOutput : public ProjectWindowRoad
{
protected:
    void SetUp() override
    {
        ProjectWindowRoad::SetUp();
        window = open_new(QStringLiteral("C_PC_HELLO"), QStringLiteral("printer"));
        ASSERT_NE(window, nullptr);
        choose({QStringLiteral("PC_HOST")});
        ASSERT_NE(add_target_in(*window), nullptr);
    }

    // The row of the output that shows the text; none when no row does.
    QTreeWidgetItem *row_showing(const QString &text) const
    {
        for (QTreeWidgetItemIterator it(window->output()->tree()); *it; ++it) {
            if ((*it)->text(0) == text)
                return *it;
        }
        return nullptr;
    }

    Tfrm_project_window *window = nullptr;
};

TEST_F(RunOutput, APasswordTheProgramPrintsOverItsLinesShowsMasked)
{
    // Held as a login holds the password typed for it (alice's own is held by her login).
    const QString typed = QStringLiteral("Cr\u00E8me_Br\u00FBl\u00E9e9");
    const t_typed_password_masks::t_entry login = typed_password_masks().add(typed);
    const QByteArray release = QFile::encodeName(home.path() + QStringLiteral("/release"));
    ASSERT_EQ(::mkfifo(release.constData(), 0600), 0);
    type_into_page(*window, printer_text.arg(QFile::decodeName(release)));

    // Once the first line shows, the user copies its row; then the program goes on.
    QTreeWidget &tree = *window->output()->tree();
    const QString first_line = QStringLiteral("user Cr\u00E8me_");
    bool released = false;
    QString copied;
    const QMetaObject::Connection watch = QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, &tree, [&] {
        if (released || !row_showing(first_line))
            return;
        released = true;
        QTimer::singleShot(0, &tree, [&] {
            EXPECT_TRUE(choose_from_item_menu(tree, row_showing(first_line), QStringLiteral("Copy Selected Line")));
            copied = QApplication::clipboard()->text();
            const int writer = ::open(release.constData(), O_WRONLY);
            EXPECT_GE(writer, 0);
            ::close(writer);
        });
    });
    press_key(*window, Qt::Key_F9);
    QObject::disconnect(watch);
    ASSERT_TRUE(released) << window->output()->all_lines().join('\n').toStdString();

    const QStringList lines = window->output()->all_lines();
    const QString shown = lines.join('\n');
    for (const char *row : {"user ********", "******** logged in", "alice ********", "********", "cut ******** here",
                            "inside ******** end", "Exit code: 0"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(row))) << row << " in\n" << shown.toStdString();
    for (const char *part :
         {"Cr\u00E8", "Br\u00FB", "l\u00E9e9", "Open_ses", "ame_7", "the pipe cannot be watched", "no release pipe"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(part), Qt::CaseInsensitive)) << part << " in\n" << shown.toStdString();
    EXPECT_EQ(copied, first_line) << "half a password is no password";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("user ********")) << "the copy is made again with its row";
}

} // namespace

