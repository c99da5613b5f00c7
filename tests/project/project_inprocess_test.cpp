// The whole road on the server the IDE runs in its own process: a member registers and logs
// in, makes a project from the PC template, gives it a target, builds it, and runs the program
// the server returned.
#include "inprocess_road.h"

#include "run_program.h"
#include "target_outputs.h"

#include <gtest/gtest.h>

TEST(ProjectInProcess, AProjectBuiltOnTheInProcessServerRunsHere)
{
    t_inprocess_road road(QStringLiteral(NUVEL_LIBRARY_FILE));
    t_root_account *account = road.register_and_log_in(QStringLiteral("alice"));
    ASSERT_NE(account, nullptr) << road.ui.texts("information").join('\n').toStdString();
    EXPECT_TRUE(nuvel_library::loaded());

    FakeProjectWindow *window = road.new_project(*account, QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"));
    ASSERT_NE(window, nullptr) << road.ui.texts("error").join('\n').toStdString();
    t_project_client &project = window->project();
    road.choose({QStringLiteral("PC_HOST")});
    ASSERT_TRUE(project.add_targets());
    t_soap_target &target = project.array_target->get_item(0);
    ASSERT_TRUE(project.build_target(target)) << window->texts("show_target_result").join('\n').toStdString();

    EXPECT_EQ(run_program(output_of(target, om_program)), "Hello from the build server\n");
}
