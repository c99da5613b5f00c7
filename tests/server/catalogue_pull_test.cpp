// The catalogue pull against the stand-in on loopback: what a pull writes into the server's
// cache folder, what it refuses to write, and the catalogue container it rebuilds.
#include "server_roads.h"

#include "server/client_installed_data_class.h"

#include "model/catalogue/hardware_lists.h"
#include "model/refresh_mgr.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/fault_plan.h"
#include "tables/buf_utils.h"

#include "heap_watch.h"

#include <QDirIterator>
#include <QMap>

namespace {

// Every file below the folder by its path inside it, with its bytes.
QMap<QString, QByteArray> files_below(const QString &folder)
{
    // Walks every file below the folder, including hidden ones and those in subfolders. Each file
    // is keyed by its path relative to the folder, so a table reads as "board_summary.xml" and a
    // picture as "images/uno.png". A file that cannot be opened fails the expectation and is
    // stored with empty bytes.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

QMap<QString, QByteArray> tables_of(const QMap<QString, QByteArray> &files)
{
    QMap<QString, QByteArray> tables;
    for (auto it = files.begin(); it != files.end(); ++it) {
        // A relative path with no '/' lies directly in the cache folder, where the tables are
        // kept. Entries under "images/" and any other subfolder are left out, so two snapshots can
        // be compared on tables alone.
        if (!it.key().contains('/'))
            tables.insert(it.key(), it.value());
    }
    return tables;
}

class CataloguePull : public ServerRoads
{
protected:
    void SetUp() override
    {
        // Each test starts with alice logged in and a catalogue already built. The later checks
        // that a failed pull "rebuilt from the old cache" need that first catalogue to exist.
        add_member("alice");
        alice = log_in("alice");
        ASSERT_NE(alice, nullptr);
        ASSERT_NE(server->catalogue(), nullptr) << log.join('\n').toStdString();
        cache = server->get_cache_dir();
    }

    // The stand-in's tables of the moment, with the hostile entries before them.
    std::vector<std::pair<QString, QString>> tables_after(std::vector<std::pair<QString, QString>> hostile)
    {
        // The caller's vector is taken by value and the current snapshot's tables are appended
        // after it. A rename made through the proxy beforehand is therefore already in the text
        // that gets sent.
        for (const t_named_text &table : standin.service->catalogue().snapshot().tables)
            hostile.emplace_back(table.name, table.text);
        return hostile;
    }

    void rename_board(const QString &key, const QString &name)
    {
        t_soap_named_item board;
        board.key = key;
        board.name = name;
        // Changes the board's name on the standin service through alice's session. An ASSERT
        // failure here only returns from this helper, not from the calling test.
        ASSERT_TRUE(standin.proxy()->exec_modify_named_item(*alice->session(), board, "t_list_board", t_uc_board));
    }

    t_root_account *alice = nullptr;
    QString cache;
};

TEST_F(CataloguePull, HostileNamesAreSkippedAndAHalfFailedPullLeavesTheOldCacheWhole)
{
    const QMap<QString, QByteArray> before = files_below(cache);
    const std::vector<std::pair<QString, QString>> bad_names = {
        {"../escaped.xml", "<DATAPACKET/>"}, {"/tmp/absolute.xml", "<DATAPACKET/>"},
        {"sub\\nested.xml", "<DATAPACKET/>"}, {"notes.xml", "<DATAPACKET/>"}};
    // The rename sets up a visible difference: the cached catalogue says "Uno", and only a pull
    // that really replaces the tables can show "Uno R3".
    rename_board("UNO_LIKE", "Uno R3");
    std::vector<std::pair<QString, QString>> tables = tables_after(bad_names);
    // A table that does not parse, after others that would have been saved.
    for (auto &[name, text] : tables) {
        // family.xml is broken while the tables around it stay valid. This shows that tables which
        // parsed before the broken one are still not written.
        if (name == "family.xml")
            text = "<DATAPACKET><broken";
    }
    // The scripted reply replaces the answer to exec_pull_system_data. The pull therefore receives
    // the unsafe names first, then the live tables with family.xml damaged.
    dispatcher().set_handler("exec_pull_system_data", scripted_contents("a_array_db_table_content", tables));
    // Image contents arrive as comma-separated byte values, so "65,66,67" is stored as "ABC" (see
    // below). The list mixes names that climb out of the folder, a nested name, a bare "..", a
    // picture already cached, one whose values do not parse, and one new picture.
    dispatcher().set_handler("exec_pull_images", scripted_contents("a_array_content", {
                                                                      {"../../escaped.png", "65,66"},
                                                                      {"sub/nested.png", "65,66"},
                                                                      {"..", "65"},
                                                                      {"uno.png", "1,2,3"},
                                                                      {"damaged.png", "1,x,3"},
                                                                      {"fresh.png", "65,66,67"},
                                                                  }));
    QString error;
    EXPECT_FALSE(server->pull_server_data(error));
    EXPECT_EQ(error, "Error. Could not save data");
    EXPECT_TRUE(log.filter("Error. Could not save data : family.xml").size() == 1) << log.join('\n').toStdString();

    const QMap<QString, QByteArray> after = files_below(cache);
    // The tables are all-or-nothing. Because family.xml failed, not one table file differs from
    // the snapshot taken before the pull, the renamed board table included.
    EXPECT_EQ(tables_of(after), tables_of(before)) << "no table replaced";
    // Pictures are handled one by one. damaged.png is dropped because "x" is not a byte value, yet
    // fresh.png is still written.
    EXPECT_EQ(after.value("images/fresh.png"), QByteArray("ABC")) << "one bad picture does not stop the others";
    EXPECT_EQ(after.value("images/uno.png"), before.value("images/uno.png")) << "a cached picture is kept";
    EXPECT_FALSE(after.contains("images/damaged.png"));
    // Searches the whole temporary home for any file carrying the unsafe names. A write that
    // climbed out of the cache folder but stayed under home would show up here.
    for (const QString &path : files_below(home.path()).keys())
        EXPECT_FALSE(path.contains("escaped") || path.contains("nested") || path.contains("absolute"))
            << path.toStdString();
    // Only "images" may remain as a subfolder of the cache, so whatever the pull staged the tables
    // in is gone after the failure.
    EXPECT_EQ(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"images"})
        << "no temporary folder stays";
    // Each refused name must be logged exactly once. log.filter matches substrings, and these
    // names do not contain one another, so each count is exact.
    for (const char *skipped : {"../escaped.xml", "/tmp/absolute.xml", "sub\\nested.xml", "notes.xml", "../../escaped.png",
                                "sub/nested.png", "damaged.png"})
        EXPECT_EQ(log.filter(QString::fromLatin1(skipped)).size(), 1) << skipped;
    ASSERT_NE(server->catalogue(), nullptr) << "rebuilt from the old cache";
    // The rebuilt catalogue still reads the old name, which proves it came from the untouched
    // cache and not from the rejected tables.
    EXPECT_EQ(server->catalogue()->boards()->find_key("UNO_LIKE")->name(), "Uno");

    // The same names again without the broken table: the good tables come in, the rest not.
    dispatcher().set_handler("exec_pull_system_data",
                             scripted_contents("a_array_db_table_content", tables_after(bad_names)));
    // The same unsafe names are still in the reply, yet the pull succeeds. Refused names are
    // skipped rather than failing the pull.
    EXPECT_TRUE(server->pull_server_data(error));
    EXPECT_EQ(server->catalogue()->boards()->find_key("UNO_LIKE")->name(), "Uno R3");
    EXPECT_EQ(server->catalogue()->get_data_version(), 2);
    // The cache path ends in '/', so this checks that notes.xml sits directly in the cache folder.
    // Its name is plain, but it is not a table the catalogue reads, so it is not written.
    EXPECT_FALSE(QFile::exists(cache + "notes.xml"));
    // None of the pulls above may have put up an information or error message.
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0);
}

TEST_F(CataloguePull, ATableThatWouldFarOutgrowItsBytesIsRefusedAndTheCacheStays)
{
    const QMap<QString, QByteArray> before = files_below(cache);
    // 400 columns and 20,000 empty rows: 140 KB that would hold a string for every cell.
    QString fields;
    // Builds 400 fields and 20,000 empty rows. At 6 bytes per "<ROW/>" that is 120,000 bytes, plus
    // the field list, for about 140 KB of text. Loading it would mean 400 × 20,000 = 8,000,000
    // cells.
    for (int c = 0; c < 400; ++c)
        fields += QStringLiteral("<FIELD WIDTH=\"20\" attrname=\"c%1\" fieldtype=\"string\"/>").arg(c);
    const QString hostile = QStringLiteral("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>") + fields
                            + QStringLiteral("</FIELDS></METADATA><ROWDATA>") + QStringLiteral("<ROW/>").repeated(20000)
                            + QStringLiteral("</ROWDATA></DATAPACKET>");
    std::vector<std::pair<QString, QString>> tables = tables_after({});
    // Only board_summary.xml is replaced. The other tables stay valid, so the refusal comes from
    // the size check alone.
    for (auto &[name, text] : tables) {
        if (name == "board_summary.xml")
            text = hostile;
    }
    dispatcher().set_handler("exec_pull_system_data", scripted_contents("a_array_db_table_content", tables));
    QString error;
    // HeapWatch records heap growth from here on. The peak is read straight after the pull so that
    // later steps do not count.
    const HeapWatch heap;
    EXPECT_FALSE(server->pull_server_data(error));
    const qint64 growth = heap.peak_growth();
    EXPECT_EQ(error, "Error. Could not save data");
    // The log names the refused table and the reason. That it is a memory reason and not a parse
    // error shows the table was stopped before it was built.
    EXPECT_EQ(log.filter("Error. Could not save data : board_summary.xml : the table would take more memory than "
                         "its file may")
                  .size(),
              1)
        << log.join('\n').toStdString();
    EXPECT_EQ(tables_of(files_below(cache)), tables_of(before)) << "the old cache stays";
    ASSERT_NE(server->catalogue(), nullptr) << "rebuilt from the old cache";
    EXPECT_NE(server->catalogue()->boards()->find_key("UNO_LIKE"), nullptr);
    // The heap limit is checked only when HeapWatch::counting() reports that it can count.
    // Otherwise growth carries no meaning and is skipped.
    if (HeapWatch::counting()) {
        EXPECT_LT(growth, 64 * 1024 * 1024) << growth;
    }

    // What a pull stores is the table as the server sent it, never more.
    dispatcher().set_handler("exec_pull_system_data", scripted_contents("a_array_db_table_content", tables_after({})));
    ASSERT_TRUE(server->pull_server_data(error)) << error.toStdString();
    for (const auto &[name, text] : tables_after({})) {
        QFile file(cache + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QByteArray stored = file.readAll();
        // The cache holds each table in scrambled form. The test relies on scramble_bytes turning
        // the stored bytes back into the sent text, so any extra or rewritten content would fail
        // the comparison.
        scramble_bytes(stored);
        EXPECT_EQ(stored, text.toUtf8()) << name.toStdString();
    }
}

TEST_F(CataloguePull, PullsThatBringNothingChangeNothing)
{
    // The pointer is kept to check identity later: every failure below must leave this very
    // container in place, not a rebuilt one.
    const t_client_installed_data_class *catalogue = server->catalogue();
    const QMap<QString, QByteArray> before = files_below(cache);
    QString error;

    QString reason;
    ASSERT_TRUE(alice->logout(reason));
    ui.clear();
    // While logged out, a refresh only reports through an information message and leaves the
    // catalogue as it is.
    server->catalogue()->reset_and_refresh(); // the explorer's refresh of "configurations"
    EXPECT_EQ(ui.texts("information"), QStringList{"Cannot refresh server data, you are not logged in."});
    EXPECT_EQ(server->catalogue(), catalogue);

    alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    // The standin server answers the next exec_pull_system_data with a fault. The pull fails
    // before anything reaches the cache.
    standin.service->server().faults().add("exec_pull_system_data",
                                           standin::t_fault::fault("Server", "the tables are not ready"));
    EXPECT_FALSE(server->pull_server_data(error));
    dispatcher().set_handler("exec_pull_system_data", scripted_contents("a_array_db_table_content", {}));
    EXPECT_FALSE(server->pull_server_data(error)) << "no tables";
    // The only table's name leaves the folder, so it is refused. That leaves no table the
    // catalogue reads, and the pull counts as failed.
    dispatcher().set_handler("exec_pull_system_data",
                             scripted_contents("a_array_db_table_content", {{"../data_info.xml", "<DATAPACKET/>"}}));
    EXPECT_FALSE(server->pull_server_data(error)) << "no table the catalogue reads";
    EXPECT_EQ(server->catalogue(), catalogue) << "never rebuilt";
    EXPECT_EQ(tables_of(files_below(cache)), tables_of(before));
    // The count of 3 matches the three failed pulls since ui.clear(). Each pull hides the busy
    // window once, on failure as well.
    EXPECT_EQ(ui.count("busy_timer"), 3) << "each pull hides the busy window when it ends";

    // The images folder cannot be made where a file stands in its place.
    QDir(cache).removeRecursively();
    // cache.chopped(1) drops the trailing '/', giving the cache folder's own path. Its parent is
    // made, and then an empty file is created under the cache folder's name, so making
    // cache/images must fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache.chopped(1)).path()));
    QFile blocker(cache.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui.clear();
    EXPECT_FALSE(server->pull_server_data(error));
    EXPECT_EQ(error, "Error. Could not create directory");
    // The error text is shown inside the information message, after a "\r\n" line break.
    EXPECT_EQ(ui.texts("information"), QStringList{"Cannot create cache directory\r\nError. Could not create directory"});
    EXPECT_EQ(server->catalogue(), catalogue);
}

TEST_F(CataloguePull, TheOldCatalogueIsAnnouncedRemovedWhileItIsStillWhole)
{
    // Runs with the catalogue both shown and hidden under the server. The removal notice and the
    // old container's lifetime must behave the same in both cases.
    for (const bool shown : {true, false}) {
        server->set_show_data(shown);
        t_client_installed_data_class *old = server->catalogue();
        // The board count is captured before the pull, while the old container is known to be
        // whole.
        const QString whole = QStringLiteral("configurations with %1 boards").arg(old->boards()->count());
        QStringList heard;
        // The listener reads the old container's board count again at the moment its removal is
        // announced. If the catalogue were already torn down, the count or the call would differ,
        // so the first notice must match the count taken before the pull.
        t_frame_notifiable tree([&](t_list_of_nodes *, t_list_able *item, t_change_kind kind) {
            if (kind != t_change_kind::removed)
                return;
            if (item == old) // a holder drops the catalogue and looks at it once more
                heard.append(QStringLiteral("configurations with %1 boards").arg(old->boards()->count()));
            else if (item->name() == "Uno")
                heard.append("Uno");
        });
        tree.register_with(refresh_manager());
        QString error;
        ASSERT_TRUE(server->pull_server_data(error)) << error.toStdString();
        // The listener is unregistered before the next loop turn. Its lambda captures old and
        // heard by reference, and both go out of scope at the end of each turn.
        tree.unregister();
        ASSERT_FALSE(heard.isEmpty()) << shown;
        EXPECT_EQ(heard.first(), whole) << shown;
        EXPECT_TRUE(heard.contains("Uno")) << "its items are announced too";
        EXPECT_NE(server->catalogue(), nullptr);
        // The new catalogue hangs under the server only when show_data is set.
        EXPECT_EQ(server->subs()->contains(server->catalogue()), shown);
    }
}

TEST_F(CataloguePull, AnAddressWithSeparatorsKeepsItsCacheFolderInsideTheCache)
{
    // Every server's cache folder lives under this one root.
    const QString caches = app_configurations().get_data_dir() + "cache/version_7/";
    const struct
    {
        const char *address;
        const char *folder;
    } cases[] = {
        {"../../etc", ".._.._etc_55544/"},
        {"a\\b/c", "a_b_c_55544/"},
        {"10.0.0.7", "10.0.0.7_55544/"},
    };
    for (const auto &c : cases) {
        server->set_address(QString::fromLatin1(c.address), 55544, true);
        EXPECT_EQ(server->get_cache_dir(), caches + QString::fromLatin1(c.folder)) << c.address;
    }
}

} // namespace
