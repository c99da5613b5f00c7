// The project window's output panel against the stand-in on loopback when a build fails: a
// server that never answers in time, a board whose compiler the server lacks, and a failure
// that echoes the password the user logged in with.
#include "project_window_fixture.h"

#include "test_time_outs.h"
#include "server/klient_class.h"
#include "standin/fault_plan.h"

#include <QStandardPaths>
#include <QTreeWidget>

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

} // namespace
