#include "case_name.h"
#include "temp_home.h"
#include "test_time_outs.h"
#include "window_script.h"

#include "protocol/service_time_out.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iostream>

// The sanitizers' settings travel with every test binary, whichever way ctest starts it: the
// leaks of system libraries that Qt loads (D-Bus, fontconfig) are not ours, and an undefined
// behaviour report shows where it happened.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Every test binary runs with a QApplication (offscreen unless told otherwise) and with the XDG folders
// pointed at a temporary folder, so no test ever touches the user's own files. Tests that
// need a fresh folder of their own make another TempHome. A modal window that no script
// answers fails its test and is closed, so no test waits on a window. Calls wait for their
// answer as long as a loaded machine may need.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // discovery and CI run without a display
    TempHome home;
    set_service_time_out_text(QString::number(generous_service_time_out_ms));
    QApplication app(argc, argv);
    watch_modal_windows();
    ::testing::InitGoogleTest(&argc, argv);
    // A case named by its index is listed all the same, so that ctest runs it and sees it fail.
    if (!GTEST_FLAG_GET(list_tests)) {
        const std::vector<std::string> unnamed = cases_named_by_index();
        for (const std::string &name : unnamed)
            std::cerr << name << ": a parameterised case needs a name of its own (named_by, case_name.h)\n";
        if (!unnamed.empty())
            return 1;
    }
    return RUN_ALL_TESTS();
}
