// Where a programmer tool is found, and the system avrdude's configuration linked into the
// programmer's folder where the catalogue's templates name it. A "system" here is an
// installation in a temporary folder: bin/avrdude with its etc/avrdude.conf.
#include "project/tool_location.h"

#include "fake_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets a fresh temporary folder in which usr/bin and usr/etc act as the system
// installation and tools/programmers/avrdude acts as the programmer's folder.
class ToolLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // write_tool_script returns the path of the script it made, and locate_tool must give back
        // that same path for the system's avrdude.
        system_avrdude = write_tool_script(path(QStringLiteral("usr/bin")), QStringLiteral("avrdude"), "exit 0");
        QDir().mkpath(path(QStringLiteral("usr/etc")));
        write(path(QStringLiteral("usr/etc/avrdude.conf")), "# the system's");
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QString folder() const { return path(QStringLiteral("tools/programmers/avrdude")); }
    QString configuration() const { return folder() + QStringLiteral("/avrdude.conf"); }

    static void write(const QString &file, const QByteArray &text)
    {
        QFile made(file);
        // An ASSERT here returns only from this helper, so a failed open does not stop the test
        // that called it.
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(text);
    }

    QString system_avrdude;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ToolLocation, TheProgrammersFolderComesFirstThenThePath)
{
    const t_path_guard only_system(path(QStringLiteral("usr/bin")));
    // The folder holds no avrdude yet, so the search falls back to the path and finds the system's
    // script.
    EXPECT_EQ(locate_tool(QStringLiteral("avrdude"), folder()), system_avrdude);
    const QString own = write_tool_script(folder(), QStringLiteral("avrdude"), "exit 0");
    // Once the folder has its own avrdude, that one is found before the one on the path.
    EXPECT_EQ(locate_tool(QStringLiteral("avrdude"), folder()), own);
    EXPECT_TRUE(locate_tool(QStringLiteral("bossac"), folder()).isEmpty());
}

TEST_F(ToolLocation, TheSystemsAvrdudeGetsItsConfigurationLinkedWhereTheTemplatesNameIt)
{
    // The configuration is found in etc next to the program's bin folder, and it is linked rather
    // than copied.
    link_system_tool_configuration(system_avrdude, folder());
    const QFileInfo linked(configuration());
    EXPECT_TRUE(linked.isSymLink());
    EXPECT_EQ(linked.canonicalFilePath(), QFileInfo(path(QStringLiteral("usr/etc/avrdude.conf"))).canonicalFilePath());

    // A link whose configuration went away is made again.
    QFile::remove(path(QStringLiteral("usr/etc/avrdude.conf")));
    // With etc's file gone, the only configuration left is in bin beside the program, and the
    // second call must replace the dangling link with one that points to it.
    write(path(QStringLiteral("usr/bin/avrdude.conf")), "# beside the program");
    link_system_tool_configuration(system_avrdude, folder());
    EXPECT_EQ(QFileInfo(configuration()).canonicalFilePath(),
              QFileInfo(path(QStringLiteral("usr/bin/avrdude.conf"))).canonicalFilePath());
}

TEST_F(ToolLocation, WhatTheFolderHasAndOtherToolsAreLeftAlone)
{
    struct t_case
    {
        const char *what;
        std::function<QString()> program; // made for the case
        QByteArray folder_configuration;  // written before; empty: none
    };
    const t_case cases[] = {
        {"a configuration of the folder's own", [this] { return system_avrdude; }, "# the user's"},
        {"an avrdude of the folder's own", [this] { return write_tool_script(folder(), QStringLiteral("avrdude"), "exit 0"); },
         QByteArray()},
        {"another tool", [this] { return write_tool_script(path(QStringLiteral("usr/bin")), QStringLiteral("bossac"), "exit 0"); },
         QByteArray()},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers from the previous case are removed, so a folder configuration or avrdude
        // written for one case never reaches the next.
        QDir(path(QStringLiteral("tools"))).removeRecursively();
        QDir().mkpath(folder());
        if (!c.folder_configuration.isEmpty())
            write(configuration(), c.folder_configuration);
        // program() is called only now because the second case writes its avrdude into the folder
        // that was just remade.
        link_system_tool_configuration(c.program(), folder());
        EXPECT_FALSE(QFileInfo(configuration()).isSymLink());
        // Nothing was linked, so a configuration exists only when the case wrote its own.
        EXPECT_EQ(QFileInfo::exists(configuration()), !c.folder_configuration.isEmpty());
    }
}
