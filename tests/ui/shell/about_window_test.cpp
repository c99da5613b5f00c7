/*
 * Tests the about window, built over a temporary home with freshly created configurations. It
 * checks the Version tab's title and text, and the Directories tab's path fields with their
 * colours. It also checks the tool button beside each path, which asks the desktop to open that
 * path's file URL. UrlCatcher takes the desktop's file handler so the opened URLs can be read
 * back.
 */
#include "ui/shell/form_about.h"

#include "model/app_settings.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "temp_home.h"
#include "user_input.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Paths are judged by their Text palette colour: red marks the configuration file that does not
// exist yet, black the paths that do.
QColor text_colour(const QLineEdit *edit)
{
    return edit->palette().color(QPalette::Text);
}

// Takes the addresses the desktop is asked to open, in place of the file browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices sends every file URL to the slot named open on this object. The destructor
    // removes the handler, so later openUrl calls do not reach a deleted object.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Q_INVOKABLE lets QDesktopServices call it by name.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }

    QList<QUrl> opened;
};

} // namespace

TEST(AboutWindow, ShowsTheVersionAndMarksMissingPaths)
{
    TempHome home;
    FakeUiServices ui;
    create_configurations("quorbix_ide_V3x");
    Tform_about about;

    EXPECT_EQ(about.windowTitle(), "About: quorbix IDE v7.3");
    EXPECT_EQ(child<QTabWidget>(about, "PageControl1")->currentIndex(), 0);
    EXPECT_EQ(child<QTabWidget>(about, "PageControl1")->tabText(0), "Version");
    EXPECT_EQ(child<QTabWidget>(about, "PageControl1")->tabText(1), "Directories");
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(child<QPlainTextEdit>(about, "m_version_info")->toPlainText(),
              "Version  : quorbix IDE v7.3\nFilename : " + program);

    EXPECT_EQ(child<QLineEdit>(about, "eUserConfigPath")->text(), app_configurations().config_file);
    EXPECT_EQ(text_colour(child<QLineEdit>(about, "eUserConfigPath")), QColor(255, 0, 0))
        << "the configuration file does not exist";
    for (const char *name : {"eExePath", "eUserDir", "eTempDirectory"})
        EXPECT_EQ(text_colour(child<QLineEdit>(about, name)), QColor(0, 0, 0)) << name;
    EXPECT_FALSE(child<QLineEdit>(about, "eExePath")->text().endsWith('/'));
    EXPECT_EQ(child<QLineEdit>(about, "eWindowsVersion")->text(), "0.0");

    EXPECT_FALSE(child<QPushButton>(about, "btnOk")->isVisibleTo(&about));
    EXPECT_EQ(child<QPushButton>(about, "btnCancel")->text(), "Cancel");
}

TEST(AboutWindow, ShowContentsOpensTheLocalFileUrlOfThePath)
{
    TempHome home;
    FakeUiServices ui;
    create_configurations("quorbix_ide_V3x");
    Tform_about about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    UrlCatcher desktop;
    for (const char *name : {"eUserDir", "eTempDirectory", "eExePath", "eUserConfigPath"}) {
        SCOPED_TRACE(name);
        auto *edit = child<QLineEdit>(about, name);
        ASSERT_TRUE(edit->text().startsWith('/'));
        desktop.opened.clear();
        // The tool button for a path field sits under the same parent as its edit.
        click_button(edit->parentWidget()->findChild<QToolButton *>());
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened.first().toString(), "file://" + edit->text()) << "three slashes before the path's";
        EXPECT_EQ(desktop.opened.first().toLocalFile(), edit->text());
    }
}

#include "about_window_test.moc"
