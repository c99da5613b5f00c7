// A source file named by the server with characters that would steer or break the text: its
// page's tab shows each of them as U+FFFD, and the file keeps its name.
#include "source_editor_fixtures.h"

#include "ui/source/frame_source_pages.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "temp_home.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TEST(ShownFileNames, TabsShowControlAndDirectionCharactersAsReplacements)
{
    struct Case
    {
        QString name;
        QString tab;
    };
    const Case cases[] = {
        {QStringLiteral("src\\main") + QChar(0x202E) + QStringLiteral("c.exe"), QStringLiteral("main\uFFFDc.exe")},
        {QStringLiteral("two\nlines.c"), QStringLiteral("two\uFFFDlines.c")},
        {QStringLiteral("esc\x1b[2J.c"), QStringLiteral("esc\uFFFD[2J.c")},
        {QStringLiteral("plain.c"), QStringLiteral("plain.c")},
    };
    TempHome home;
    FakeUiServices ui;
    FakeSourceHost project;
    Tfr_source_pages pages;
    auto *tabs = child<QTabWidget>(pages, "pg_source_pages");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.toStdString());
        const std::unique_ptr<t_soap_source> file = source_file(c.name, QStringLiteral("x\n"));
        pages.open_file_page(project, *file);
        const int index = pages.find_page(*file);
        ASSERT_GE(index, 0);
        EXPECT_EQ(tabs->tabText(index), c.tab);
        file->is_modified = true;
        pages.refresh_page_caption(*file);
        const QString modified = tabs->tabText(index);
        EXPECT_TRUE(modified.startsWith(QLatin1Char('*')) && modified.endsWith(c.tab)) << modified.toStdString();
        EXPECT_EQ(file->name, c.name) << "the file keeps its name";
        pages.close_file_page(*file);
    }
}

} // namespace
