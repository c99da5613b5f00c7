// The open project's parts that need no server: server paths seen from the project's folder,
// free file names, the source template's placeholders, the inspector's tree and the taking of
// a reply into records that others point at.
#include "project/inspector_tree.h"
#include "project/project_client.h"
#include "project/project_paths.h"
#include "project/project_records_merge.h"
#include "server/document_class.h"

#include "fake_ui_services.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <map>

namespace {

// A project of a document that belongs to no account: enough for what works on the project's
// own records.
class ProjectParts : public ::testing::Test
{
protected:
    // The header's name is set after create_for_document, so tests on this fixture see the project
    // as "blink.project" two folders below the top.
    ProjectParts()
    {
        project = t_project_client::create_for_document(document);
        project->project_header->name = QStringLiteral("work\\blink\\blink.project");
    }

    // The returned reference is to the element inside the project's own array, so callers can set
    // more fields on the live record. The inspector test compares tree nodes against these
    // addresses.
    t_soap_source &add_file(const QString &name, bool deleted = false)
    {
        t_soap_source &file = project->array_source->append();
        file.name = name;
        file.is_deleted = deleted;
        return file;
    }

    // Members are destroyed in reverse order, so project goes first, then document, then ui.
    FakeUiServices ui;
    t_document document{{}, QStringLiteral("blink.project")};
    std::unique_ptr<t_project_client> project;
};

// Each case gives the project's server path, the path the user chose, and the name expected for
// the chosen path as seen from the project's folder. All three use backslash separators.
struct t_relative_case
{
    const char *project;
    const char *chosen;
    const char *relative;
};

} // namespace

TEST(ProjectPaths, AServerPathIsNamedFromTheProjectsFolder)
{
    // Example: the folder of "work\blink\blink.project" is "work\blink\". "work\common\lib.c"
    // shares only "work\", so one ".." climbs out of "blink". "lib.c" shares nothing, so two are
    // needed. "work\blink" has no trailing separator, so it counts as a file "blink" in "work",
    // giving "..\blink".
    const t_relative_case cases[] = {
        {"work\\blink\\blink.project", "work\\blink\\main.c", "main.c"},
        {"work\\blink\\blink.project", "work\\blink\\src\\util\\io.c", "src\\util\\io.c"},
        {"work\\blink\\blink.project", "work\\common\\lib.c", "..\\common\\lib.c"},
        {"work\\blink\\blink.project", "lib.c", "..\\..\\lib.c"},
        {"work\\blink\\blink.project", "WORK\\Blink\\main.c", "main.c"}, // folders compare in any case
        {"\\blink.project", "main.c", "main.c"},                         // the top folder
        {"\\blink.project", "src\\main.c", "src\\main.c"},
        {"work\\blink\\blink.project", "work\\blink", "..\\blink"}, // a file named like the folder
    };
    for (const t_relative_case &c : cases)
        EXPECT_EQ(relative_project_path(c.project, c.chosen), QString::fromLatin1(c.relative))
            << c.project << " / " << c.chosen;
    // The folder keeps its trailing backslash, and a project at the top gives just "\". file_title
    // drops the folders and only the last extension, so "x.y.project" keeps "x.y" and a name
    // without an extension comes back whole.
    EXPECT_EQ(project_folder_path("work\\blink\\blink.project"), "work\\blink\\");
    EXPECT_EQ(project_folder_path("\\blink.project"), "\\");
    EXPECT_EQ(file_title("work\\x.y.project"), "x.y");
    EXPECT_EQ(file_title("src\\main"), "main");
}

TEST_F(ProjectParts, AFreeFileNameSkipsLiveFilesInAnyCaseButNotDeletedOnes)
{
    add_file("file1.c");
    add_file("src\\File2.C");
    // "file2" is taken by "src\File2.C", because only the last part of each name is compared and
    // case is ignored. With file1 and file2 live, the next .c name is file3.c. No ".h" name
    // clashes, so that count starts at file1.
    EXPECT_EQ(project->make_unique_file_name(".c"), "file3.c");
    EXPECT_EQ(project->make_unique_file_name(".h"), "file1.h");

    // Deleted records are ignored, so marking the first record deleted makes file1.c free again.
    project->array_source->get_item(0).is_deleted = true;
    EXPECT_EQ(project->make_unique_file_name(".c"), "file1.c");

    EXPECT_FALSE(project->is_new_file_name("file2.c")) << "the last part of each name, in any case";
    EXPECT_TRUE(project->is_new_file_name("src\\file2.c")) << "the given name is not reduced";
    EXPECT_TRUE(project->is_new_file_name("file1.c"));
}

TEST_F(ProjectParts, TheSourceTemplatesPlaceholdersAreFilledExactly)
{
    // A fixed moment and an English locale keep the expected text independent of the clock and the
    // machine. Only lower-case "$(file_title)" and "$(time)" are replaced, each occurrence of
    // them. Other spellings stay as written.
    const QDateTime when(QDate(2014, 6, 14), QTime(9, 5));
    const QString text = QStringLiteral("/* $(file_title) made $(time)*/ $(FILE_TITLE) $(Time) $(file_title)");
    EXPECT_EQ(t_project_client::expand_source_template(text, "blink", when, QLocale(QLocale::English)),
              "/* blink made 2014 June Sat 14  @ 09:05 */ $(FILE_TITLE) $(Time) blink");
}

TEST_F(ProjectParts, CountsAndModifiedMarksLookAtLiveFilesOnly)
{
    // b.c is deleted, so count_files counts only a.c and c.c. Once a.c's mark is cleared, only the
    // deleted b.c is still marked.
    add_file("a.c").is_modified = true;
    add_file("b.c", true).is_modified = true;
    add_file("c.c");
    EXPECT_EQ(project->count_files(), 2);
    EXPECT_TRUE(project->any_file_modified());
    project->array_source->get_item(0).is_modified = false;
    EXPECT_FALSE(project->any_file_modified()) << "a deleted file's mark does not count";

    // The index differs once the header marks the project as a library; the test pins both values.
    EXPECT_EQ(project->get_image_index(), 19);
    project->project_header->is_library = true;
    EXPECT_EQ(project->get_image_index(), 20);
}

namespace {

// A tree that keeps its nodes by parent and object, and counts its expansions.
class RecordingTree : public t_inspector_tree
{
public:
    // Node keeps what find_or_add_node received, with the parent cast back to Node so it can be
    // compared with other nodes' addresses.
    struct Node
    {
        t_kind kind;
        void *object;
        int image;
        Node *parent;
    };

    // A node is reused when one with the same parent and object exists, whatever its kind or
    // image; otherwise a new one is appended. Nodes are held by unique_ptr, so their addresses
    // stay valid as the vector grows.
    t_node find_or_add_node(t_node parent, t_kind kind, void *object, int image_index) override
    {
        for (const std::unique_ptr<Node> &node : nodes) {
            if (node->parent == parent && node->object == object)
                return node.get();
        }
        nodes.push_back(std::make_unique<Node>(Node{kind, object, image_index, static_cast<Node *>(parent)}));
        return nodes.back().get();
    }
    // Only records the node and the flag, in call order.
    void expand(t_node node, bool with_children) override
    {
        expanded.push_back({static_cast<Node *>(node), with_children});
    }

    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::pair<Node *, bool>> expanded;
};

} // namespace

TEST_F(ProjectParts, TheInspectorShowsTheLiveFilesUnderTheProjectAndReusesItsNodes)
{
    // The expected layout is the project at the root, the file array under it, and each live file
    // under the array, in array order. The deleted old.c gets no node, and "src\io.c" sits
    // directly under the file list with no node for its folder.
    t_soap_source &main_file = add_file("main.c");
    add_file("old.c", true);
    t_soap_source &io_file = add_file("src\\io.c");
    RecordingTree tree;
    fill_inspector_tree(*project, tree, nullptr);
    ASSERT_EQ(tree.nodes.size(), 4u) << "the project, its file list and the two live files";
    EXPECT_EQ(tree.nodes[0]->object, project.get());
    EXPECT_EQ(tree.nodes[0]->image, 19);
    EXPECT_EQ(tree.nodes[1]->object, project->array_source.get());
    EXPECT_EQ(tree.nodes[1]->image, 447);
    EXPECT_EQ(tree.nodes[1]->parent, tree.nodes[0].get());
    EXPECT_EQ(tree.nodes[2]->object, &main_file);
    EXPECT_EQ(tree.nodes[3]->object, &io_file);
    EXPECT_EQ(tree.nodes[3]->image, 857);
    EXPECT_EQ(tree.nodes[3]->parent, tree.nodes[1].get());
    ASSERT_EQ(tree.expanded.size(), 2u);
    EXPECT_EQ(tree.expanded[0], std::make_pair(tree.nodes[1].get(), false)) << "the file list, not its children";
    EXPECT_EQ(tree.expanded[1], std::make_pair(tree.nodes[0].get(), true)) << "then the project with all below";

    // Nodes are matched by parent and object address, so the second fill finds the earlier four
    // again and appends new.c's node at index 4.
    t_soap_source &added = add_file("new.c");
    fill_inspector_tree(*project, tree, nullptr);
    ASSERT_EQ(tree.nodes.size(), 5u) << "a second filling adds only the new file";
    EXPECT_EQ(tree.nodes[4]->object, &added);
}

namespace {

// Entries are "key:name"; an empty key means a record not yet keyed. "after" indexes into the held
// records, so {"1","0"} means the second held record now comes first.
struct t_merge_case
{
    const char *name;
    std::vector<const char *> mine;  // "key:name" of the records held
    std::vector<const char *> reply; // "key:name" of the reply's entries
    std::vector<const char *> after; // the records in order afterwards, by the index of the held one (or "new")
    std::vector<int> retired;        // the held records retired, by index
};

void set_source(t_soap_source &source, const char *text)
{
    // value() gives an empty string for a missing part, so ":a.c" yields an empty key and the name
    // "a.c".
    const QStringList parts = QString::fromLatin1(text).split(':');
    source.key = parts.value(0);
    source.name = parts.value(1);
}

} // namespace

TEST(ProjectRecordsMerge, AReplyUpdatesTheHeldRecordsInPlaceAndRetiresTheRestAlive)
{
    // In "keyed by the server" the held records have no keys and are matched by name: held b.c
    // moves to the front and takes k9. In "a key of another record wins over the name", "k2:a.c"
    // goes to held k2, which is renamed a.c, and k1 is retired.
    const t_merge_case cases[] = {
        {"same records", {"k1:a.c", "k2:b.c"}, {"k1:a.c", "k2:b.c"}, {"0", "1"}, {}},
        {"reordered by the server", {"k1:a.c", "k2:b.c"}, {"k2:b.c", "k1:a.c"}, {"1", "0"}, {}},
        {"one dropped", {"k1:a.c", "k2:b.c", "k3:c.c"}, {"k1:a.c", "k3:c.c"}, {"0", "2"}, {1}},
        {"keyed by the server", {":a.c", ":b.c"}, {"k9:b.c", "k8:a.c"}, {"1", "0"}, {}},
        {"renamed under its key", {"k1:a.c"}, {"k1:renamed.c"}, {"0"}, {}},
        {"a new one", {"k1:a.c"}, {"k1:a.c", "k2:new.c"}, {"0", "new"}, {}},
        {"a key of another record wins over the name", {"k1:a.c", "k2:b.c"}, {"k2:a.c"}, {"1"}, {0}},
        {"nothing left", {"k1:a.c"}, {}, {}, {0}},
    };
    for (const t_merge_case &c : cases) {
        SCOPED_TRACE(c.name);
        t_soap_array_source mine;
        // The addresses are taken before the merge, so afterwards a record updated in place (same
        // address) can be told from a new one.
        std::vector<t_soap_source *> held;
        for (const char *text : c.mine) {
            t_soap_source &record = mine.append();
            set_source(record, text);
            held.push_back(&record);
        }
        t_soap_array_source reply;
        for (const char *text : c.reply)
            set_source(reply.append(), text);
        std::vector<std::unique_ptr<t_soap_source>> retired;
        // The third argument supplies the name used to match records; the fourth takes ownership
        // of each held record left out of the reply. This keeps retired records alive, so their
        // addresses can be compared with held.
        merge_records_in_place<t_soap_source>(
            mine, reply, [](const t_soap_source &file) { return file.name; },
            [&retired](std::unique_ptr<t_soap_source> record) { retired.push_back(std::move(record)); });

        ASSERT_EQ(mine.length(), int(c.after.size()));
        for (int i = 0; i < mine.length(); ++i) {
            const std::string expected = c.after[size_t(i)];
            if (expected != "new")
                EXPECT_EQ(&mine.get_item(i), held[std::stoul(expected)]) << "position " << i;
            else
                EXPECT_EQ(std::find(held.begin(), held.end(), &mine.get_item(i)), held.end());
            // Whichever record ends up at a position, its key and name must equal the reply entry
            // at that position.
            EXPECT_EQ(mine.get_item(i).name, reply.get_item(i).name);
            EXPECT_EQ(mine.get_item(i).key, reply.get_item(i).key);
        }
        ASSERT_EQ(retired.size(), c.retired.size());
        // Retired records must arrive in the order the case lists their held indices.
        for (size_t i = 0; i < retired.size(); ++i)
            EXPECT_EQ(retired[i].get(), held[size_t(c.retired[i])]);
    }
}
