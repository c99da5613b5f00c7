// The local project cache: every project's folder named after its server, account, folder and
// document, each name one file name of its own; private folders; the upload file's ".hex".
#include "project/project_cache.h"
#include "project/upload_file.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Each name must become a single path component. '/', '\\' and ':' are percent-escaped, and so is
// a literal '%', as %25, so every escape reads back one way. A leading dot becomes %2E, so ".",
// ".." and ".hidden" never name the folder itself, its parent or a hidden file. Non-ASCII text is
// escaped as its UTF-8 bytes: "grün" gives "gr%C3%BCn". Plain names, and "-rf", pass unchanged.
TEST(ProjectCache, ANameIsOneFileNameOfItsOwn)
{
    struct t_case
    {
        QString text;
        QString component;
    };
    // The empty text still gets a name, "%", which no other case yields, since text holding '%'
    // always escapes it as %25.
    const t_case cases[] = {
        {QStringLiteral("blink.project"), QStringLiteral("blink.project")},
        {QStringLiteral("127.0.0.1_55544"), QStringLiteral("127.0.0.1_55544")},
        {QStringLiteral("my blink.project"), QStringLiteral("my%20blink.project")},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a%2Fb%5Cc%3Ad")},
        {QStringLiteral(".."), QStringLiteral("%2E.")},
        {QStringLiteral("."), QStringLiteral("%2E")},
        {QStringLiteral(".hidden"), QStringLiteral("%2Ehidden")},
        {QStringLiteral("100%"), QStringLiteral("100%25")},
        {QString(), QStringLiteral("%")},
        {QStringLiteral("gr\u00fcn"), QStringLiteral("gr%C3%BCn")},
        {QStringLiteral("-rf"), QStringLiteral("-rf")},
    };
    for (const t_case &c : cases)
        EXPECT_EQ(local_path_component(c.text), c.component) << c.text.toStdString();

    // Long names are cut below what a file name may hold and stay apart by their digest.
    const QString long_a = QString(300, QLatin1Char('a'));
    // long_a and long_b share their first 299 characters, so once cut they can only differ in the
    // digest after the '~'.
    const QString long_b = QString(299, QLatin1Char('a')) + QLatin1Char('b');
    // 100 spaces escape to 300 characters of "%20", so this name is cut only after escaping.
    const QString escaped = QString(100, QLatin1Char(' '));
    for (const QString &text : {long_a, long_b, escaped}) {
        const QString name = local_path_component(text);
        EXPECT_LE(name.size(), 255);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_EQ(name.count(QLatin1Char('~')), 1);
    }
    EXPECT_NE(local_path_component(long_a), local_path_component(long_b));
    // section(..., 0, 0) keeps the text before the '~'. Ending in a whole "%20" shows that the cut
    // fell between escapes, not after "%" or "%2".
    EXPECT_TRUE(local_path_component(escaped).section(QLatin1Char('~'), 0, 0).endsWith(QLatin1String("%20")))
        << "never cut inside an escape";
}

TEST(ProjectCache, ProjectsOfOneNameNeverShareAFile)
{
    // The four key parts become one component each under <base>/local_project_cache, in the order
    // server, account, folder, document. The folder "\\alice\\a" turns into "%5Calice%5Ca".
    const t_project_cache_key blink{QStringLiteral("127.0.0.1_55544"), QStringLiteral("alice"), QStringLiteral("\\alice\\a"),
                                    QStringLiteral("blink.project")};
    EXPECT_EQ(project_cache_folder(QStringLiteral("/tools"), blink),
              QStringLiteral("/tools/local_project_cache/127.0.0.1_55544/alice/%5Calice%5Ca/blink.project"));
    // The project file sits inside its own folder under the document's name, so that name appears
    // twice.
    EXPECT_EQ(project_cache_file_path(QStringLiteral("/tools"), blink),
              QStringLiteral("/tools/local_project_cache/127.0.0.1_55544/alice/%5Calice%5Ca/blink.project/blink.project"));

    t_project_cache_key other_server = blink;
    other_server.server = QStringLiteral("10.0.0.2_55544");
    t_project_cache_key other_account = blink;
    other_account.account = QStringLiteral("bob");
    t_project_cache_key other_folder = blink;
    other_folder.folder = QStringLiteral("\\alice\\b");
    // Parts that would read alike when simply joined.
    t_project_cache_key shifted = blink;
    // Because '/' and '\\' are escaped inside each part, a separator in the account cannot move
    // text into the folder part, and this key keeps a path of its own.
    shifted.account = QStringLiteral("alice/\\alice");
    shifted.folder = QStringLiteral("a");
    QSet<QString> files;
    for (const t_project_cache_key &key : {blink, other_server, other_account, other_folder, shifted})
        files.insert(project_cache_file_path(QStringLiteral("/tools"), key));
    // Five keys give five paths: changing any one part gives another file.
    EXPECT_EQ(files.size(), 5);
}

TEST(ProjectCache, FoldersMadeForTheCacheAreTheUsersAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tools/local_project_cache/a/b"));
    QString error;
    // The missing parents are made along with the leaf. The loop checks the mode of the top new
    // folder, "tools", and of the leaf.
    ASSERT_TRUE(make_private_folder(folder, error)) << error.toStdString();
    for (const QString &made : {dir.filePath(QStringLiteral("tools")), folder}) {
        struct stat status
        {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &status), 0);
        // Masking with 0777 drops the file-type bits, so 0700 means full access for the owner and
        // none for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << made.toStdString();
    }
    EXPECT_TRUE(is_private_folder(folder, error)) << error.toStdString();
    EXPECT_TRUE(make_private_folder(folder, error)) << "a folder that is there is fine";

    // 0757 lets others write, which is_private_folder rejects with the message compared next.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0757), 0);
    EXPECT_FALSE(is_private_folder(folder, error));
    EXPECT_EQ(error, QStringLiteral("The folder %1 must be a folder of your own that no one else may write to.").arg(folder));

    // A file in the way, and a link in place of the folder.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a parent folder is needed, so creation fails and the error names
    // that path.
    EXPECT_FALSE(make_private_folder(dir.filePath(QStringLiteral("file/below")), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create the folder ") + dir.filePath(QStringLiteral("file"))))
        << error.toStdString();
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("tools")), link));
    // A symbolic link is refused even though it points at the private "tools" folder. A path that
    // does not exist fails as well.
    EXPECT_FALSE(is_private_folder(link, error));
    EXPECT_FALSE(is_private_folder(dir.filePath(QStringLiteral("missing")), error));
}

// Only a final ".bin", in any letter case, becomes ".hex". Names are left unchanged where "bin" is
// in a folder, ".bin" comes before another extension, the whole name is ".bin", or the name
// already ends in ".hex".
TEST(ProjectCache, OnlyABinExtensionBecomesHex)
{
    struct t_case
    {
        const char *file;
        const char *hex;
    };
    const t_case cases[] = {
        {"/home/a/output.bin", "/home/a/output.hex"},
        {"c:\\out\\output.BIN", "c:\\out\\output.hex"},
        {"/home/a/x.Bin", "/home/a/x.hex"},
        {"/data/bin.d/output.bin", "/data/bin.d/output.hex"},
        {"/data/x.bin/output", "/data/x.bin/output"},
        {"/data/output.bin.txt", "/data/output.bin.txt"},
        {"/data/.bin", "/data/.bin"},
        {"/data/output.hex", "/data/output.hex"},
    };
    for (const t_case &c : cases)
        EXPECT_EQ(with_hex_extension(QString::fromLatin1(c.file)), QString::fromLatin1(c.hex)) << c.file;
}
