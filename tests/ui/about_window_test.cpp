/*
 * Opens the About window in a temporary home with fake UI services, then checks its title, its two
 * tabs, the version text and the directory fields. The text colour of each directory field marks
 * whether its path exists.
 */
#include "ui/form_about.h"

#include "model/app_settings.h"

#include "fake_ui_services.h"
#include "temp_home.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Reads the palette's text colour, which is how the window colours a path red or black.
QColor text_colour(const QLineEdit *edit)
{
    return edit->palette().color(QPalette::Text);
}

} // namespace

TEST(AboutWindow, ShowsTheVersionAndMarksMissingPaths)
{
    TempHome home;
    FakeUiServices ui;
    // This sets up the configuration the window reads, but the configuration file itself is never
    // written.
    create_configurations("quorbix_ide_V3x");
    Tform_about about;

    EXPECT_EQ(about.windowTitle(), "About: quorbix IDE v7.3");
    EXPECT_EQ(about.PageControl1->currentIndex(), 0);
    EXPECT_EQ(about.PageControl1->tabText(0), "Version");
    EXPECT_EQ(about.PageControl1->tabText(1), "Directories");
    // completeBaseName drops the folder and the last extension, so the Filename line ends with the
    // bare program name.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(about.m_version_info->toPlainText(), "Version  : quorbix IDE v7.3\nFilename : " + program);

    EXPECT_EQ(about.eUserConfigPath->text(), app_configurations().config_file);
    EXPECT_EQ(text_colour(about.eUserConfigPath), QColor(255, 0, 0)) << "the configuration file does not exist";
    for (const QLineEdit *edit : {about.eExePath, about.eUserDir, about.eTempDirectory})
        EXPECT_EQ(text_colour(edit), QColor(0, 0, 0)) << edit->objectName().toStdString();
    EXPECT_FALSE(about.eExePath->text().endsWith('/'));
    EXPECT_EQ(about.eWindowsVersion->text(), "0.0");

    EXPECT_FALSE(about.btnOk->isVisibleTo(&about));
    EXPECT_EQ(about.btnCancel->text(), "Cancel");
}
