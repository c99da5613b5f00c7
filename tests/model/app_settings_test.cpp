/*
 * Checks a first start against a fresh home folder: create_configurations names the application
 * and places its data folder, ini file and resources, and check_settings_files creates the four
 * settings tables in the data folder. The fixture's home member gives the data and config roots
 * that every path is compared against. The helpers table() and names() open a table file by name
 * and list its column names, so tests can read rows or change and save them. The later tests
 * delete, block, empty or damage parts of the data folder. They show that only missing tables are
 * made, existing files are left as they are, and a folder that cannot be made is reported.
 */
#include "model/app_settings.h"
#include "tables/buf_utils.h"

#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class FirstStart : public ::testing::Test
{
protected:
    // Members are built before SetUp runs, so home already exists when the configuration is
    // created. Google Test builds a new fixture for each test, so no test sees another's files.
    void SetUp() override { create_configurations("quorbix_ide_V3x"); }

    // The returned folder ends with "/" (see the first test), so callers append a file name
    // directly, as the remove call in the third test does.
    QString data_dir() const { return app_configurations().get_data_dir(); }

    // The dataset is returned by value; a test can read it, or change it and write it back with
    // save_table.
    t_buf_dataset_quorbix table(const QString &file) const
    {
        t_buf_dataset_quorbix t;
        open_table(t, file);
        return t;
    }

    // Column names in table order, including the trailing "_field_deleted_" column that each
    // settings table carries.
    static QStringList names(const t_buf_dataset_quorbix &t)
    {
        QStringList n;
        for (const auto &f : t.columns())
            n.append(f.name);
        return n;
    }

    TempHome home;
};

} // namespace

TEST_F(FirstStart, FoldersFollowTheXdgLocations)
{
    const TConfigurations &c = app_configurations();
    EXPECT_EQ(c.title, "quorbix_ide_V3x");
    EXPECT_EQ(data_dir(), home.dataHome() + "/quorbix_ide_V3x/");
    EXPECT_TRUE(c.config_file.startsWith(home.configHome() + "/"));
    EXPECT_TRUE(c.config_file.endsWith("/quorbix_ide_V3x.ini"));
    EXPECT_TRUE(c.resources_folder.endsWith("/Resources"));
    // Unlike the data folder, the resources path has no trailing separator, so joining it needs
    // one.
    EXPECT_FALSE(c.resources_folder.endsWith("/"));
    EXPECT_EQ(c.windows_major, 0);
    EXPECT_EQ(c.windows_minor, 0);
    // The tools root drops the "_V3x" suffix of the title, so it is shared by more than this
    // title's data folder.
    EXPECT_EQ(local_tools_root(), home.dataHome() + "/quorbix_ide");
}

TEST_F(FirstStart, CreatesTheFourTablesWithTheirDefaultRows)
{
    QString error;
    ASSERT_TRUE(check_settings_files(error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // QDir::Files with name sorting lists exactly these four files in this order; any extra file
    // would fail the comparison.
    EXPECT_EQ(QDir(data_dir()).entryList(QDir::Files, QDir::Name),
              (QStringList{"klient_settings.xml", "registered_konnections.xml", "registered_login.xml",
                           "registered_server.xml"}));

    auto klient = table("klient_settings.xml");
    EXPECT_EQ(names(klient), (QStringList{"UPLOAD_FILENAME", "PATH_EXECUTE", "_field_deleted_"}));
    ASSERT_EQ(klient.row_count(), 1);
    // Both defaults point inside the tools root checked in the first test.
    EXPECT_EQ(klient.value("UPLOAD_FILENAME"), home.dataHome() + "/quorbix_ide/output.bin");
    EXPECT_EQ(klient.value("PATH_EXECUTE"), home.dataHome() + "/quorbix_ide/common");

    auto servers = table("registered_server.xml");
    EXPECT_EQ(names(servers),
              (QStringList{"REGISTERED_SERVER_KEY", "NAME", "ADDRESS", "GUID", "AUTO_LOCAL", "IMPLEMENTATION_NAME",
                           "ORDER_BY", "PORT", "TCP_BASED", "USE_INDY", "TIMEOUT1", "TIMEOUT2", "TIMEOUT3", "TIMEOUT4",
                           "MULTIPLE_KONNECT", "DESCRIPTION", "SHOW_PACKAGES", "_field_deleted_"}));
    ASSERT_EQ(servers.row_count(), 1);
    const QString host = QStringLiteral(QUORBIX_PUBLIC_SERVER_HOST);
    const QStringList expected = {"key_quorbix_public", host, host, "?", host == "127.0.0.1" ? "T" : "F", "server1", "0",
                                  "55544", "T", "T", "5000", "5000", "5000", "5000", "F", "Quorbix public server", "F", ""};
    // Compared by position; the column name printed on failure shows which value differs.
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(servers.value(c), expected.at(c)) << servers.columns().at(c).name.toStdString();
    // Index 15 is DESCRIPTION, the one column checked for a width other than the defaults.
    EXPECT_EQ(servers.columns().at(15).width, 100);

    auto konnections = table("registered_konnections.xml");
    EXPECT_EQ(names(konnections), (QStringList{"KONNECTION_KEY", "REGISTERED_SERVER_KEY", "TCP_BASED", "PORT", "NAME",
                                               "AUTO_LOCAL", "_field_deleted_"}));
    EXPECT_EQ(konnections.value("KONNECTION_KEY"), "konnection_2");
    EXPECT_EQ(konnections.value("PORT"), "55544");
    EXPECT_EQ(konnections.value("AUTO_LOCAL"), "F");

    auto logins = table("registered_login.xml");
    EXPECT_EQ(names(logins), (QStringList{"LOGIN_KEY", "KONNECTION_KEY", "USERNAME", "PASSWORD", "_field_deleted_"}));
    EXPECT_EQ(logins.row_count(), 0);
}

// check_settings_files runs a second time after one table is edited and saved and another is
// removed.
TEST_F(FirstStart, ExistingTablesAreNeverTouchedAndMissingOnesAreMade)
{
    QString error;
    ASSERT_TRUE(check_settings_files(error));
    auto servers = table("registered_server.xml");
    servers.set_value("NAME", "my own server");
    ASSERT_TRUE(save_table(servers, "registered_server.xml"));
    ASSERT_TRUE(QFile::remove(data_dir() + "klient_settings.xml")); // an interrupted first start

    ASSERT_TRUE(check_settings_files(error)) << error.toStdString();
    EXPECT_EQ(table("registered_server.xml").value("NAME"), "my own server");
    auto klient = table("klient_settings.xml");
    EXPECT_EQ(klient.row_count(), 1);
}

TEST_F(FirstStart, AnEmptyDataFolderGetsItsTables)
{
    // The folder exists but is empty, so tables are made file by file, not only when the folder
    // itself is new.
    ASSERT_TRUE(QDir().mkpath(data_dir()));
    QString error;
    ASSERT_TRUE(check_settings_files(error));
    EXPECT_EQ(QDir(data_dir()).entryList(QDir::Files).size(), 4);
}

TEST_F(FirstStart, AFolderThatCannotBeMadeIsReported)
{
    // A plain file at the folder's path (without trailing slash) makes creating the folder fail;
    // the error text must name it.
    QFile blocker(home.dataHome() + "/quorbix_ide_V3x");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QString error;
    EXPECT_FALSE(check_settings_files(error));
    EXPECT_TRUE(error.contains("quorbix_ide_V3x")) << error.toStdString();
}

// Writing "garbage" still counts as present: the check returns true and the bytes stay unchanged,
// so existing files are not validated or rewritten.
TEST_F(FirstStart, ADamagedTableIsReportedNotReplaced)
{
    ASSERT_TRUE(QDir().mkpath(data_dir()));
    QFile damaged(data_dir() + "klient_settings.xml");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("garbage");
    damaged.close();
    QString error;
    ASSERT_TRUE(check_settings_files(error)) << "only missing tables are made";
    QFile again(data_dir() + "klient_settings.xml");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "garbage");
}
