/*
 * Checks the datapacket tables end to end: the XML writer and reader, a memory budget for loading,
 * ordering and locating rows, and saving and opening scrambled files. Tables are built with
 * make_table, written with dataset_to_xml and read back with load_dataset_from_xml, so most tests
 * are round trips through both. The file tests run inside the DatapacketFiles fixture, whose
 * temporary home holds every file they write. A failing load must throw t_error and leave the
 * target table as it was, which is why many cases first fill a table with a single "mine" row and
 * then check it again afterwards.
 */
#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include "file_size_limit.h"
#include "heap_watch.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


namespace {

// Builds a minimal document around raw ROW elements, spliced in verbatim. By default it declares
// KEY (width 38) and NAME (width 10). A `fields` argument replaces both declarations entirely, so
// cases can supply broken or unusual field definitions.
QByteArray xml(const char *rows, const char *fields = "<FIELD WIDTH=\"38\" attrname=\"KEY\" fieldtype=\"string\"/>"
                                                     "<FIELD WIDTH=\"10\" attrname=\"NAME\" fieldtype=\"string\"/>")
{
    return QByteArray("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>") + fields
        + "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The deleted-mark column, width 1, goes last. Tables the reader fills also list it, so expected
// column names end with "_field_deleted_".
t_buf_dataset_quorbix make_table(const QList<t_field_def> &fields)
{
    t_buf_dataset_quorbix table;
    QList<t_field_def> all = fields;
    all.append({field_deleted_column, 1});
    table.define_columns(all);
    return table;
}

// Names come back in column order, which the reader must keep from the document.
QStringList column_names(const t_buf_dataset_quorbix &table)
{
    QStringList names;
    for (const auto &f : table.columns())
        names.append(f.name);
    return names;
}

// Walks rows from first() to eof(), so the current row is left past the last one. Tests that check
// current_row() therefore do so before calling this.
QStringList column_values(t_buf_dataset_quorbix &table, const QString &column)
{
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values.append(table.value(column));
    return values;
}

// Gives each test a temporary home. raw_file returns a file's bytes exactly as stored on disk. By
// default, write_raw passes its bytes through scramble_bytes, so the file looks like one
// save_table_in would write; passing scramble=false writes the plain bytes instead.
class DatapacketFiles : public ::testing::Test
{
protected:
    QByteArray raw_file(const QString &name) const
    {
        QFile f(join_path(home.path(), name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void write_raw(const QString &name, QByteArray bytes, bool scramble = true) const
    {
        if (scramble)
            scramble_bytes(bytes);
        QFile f(join_path(home.path(), name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TempHome home;
};

} // namespace

TEST(DatapacketFormat, WritesTheExactDocument)
{
    auto table = make_table({{"NAME", 30}, {"ID", 3}});
    table.append();
    // Markup characters, quotes, tab, LF and CR must all come out as entity or character
    // references. The expected ROW below shows &#9;, &#10; and &#13; for the three control
    // characters.
    table.set_value("NAME", "a<b>&\"c\"\t1\n2\r3");
    table.set_value("ID", "7");

    const QString text = QString::fromUtf8(dataset_to_xml(table));
    // The writer may break lines between elements, so comparisons use the text with every newline
    // removed.
    const QString compact = QString(text).remove('\n');
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>"));
    EXPECT_TRUE(compact.contains("<DATAPACKET><METADATA><FIELDS>"
                                 "<FIELD WIDTH=\"30\" attrname=\"NAME\" fieldtype=\"string\"/>"
                                 "<FIELD WIDTH=\"3\" attrname=\"ID\" fieldtype=\"string\"/>"
                                 "</FIELDS></METADATA><ROWDATA>"))
        << text.toStdString();
    // A ROW's attributes stand by name length, then by code: ID, NAME, _field_deleted_.
    EXPECT_TRUE(compact.contains("<ROW ID=\"7\" NAME=\"a&lt;b&gt;&amp;&quot;c&quot;&#9;1&#10;2&#13;3\" "
                                 "_field_deleted_=\"\"/></ROWDATA></DATAPACKET>"))
        << text.toStdString();
}

TEST(DatapacketFormat, RoundTripKeepsValuesColumnsAndOrder)
{
    auto table = make_table({{"KEY", 38}, {"TEXT", 200}});
    // These values cover an embedded LF and CR LF, a tab, characters outside the first plane, an
    // empty string, and leading and trailing blanks. Each must come back unchanged, so nothing is
    // trimmed or normalised on the way.
    const QStringList texts = {"line 1\nline 2\r\n\tindented", "ünïcödé ✓ 𝄞 中文", "", "  spaces  ", "a&b<c>\"d'"};
    for (int i = 0; i < texts.size(); ++i) {
        table.append();
        table.set_value("KEY", QString::number(i));
        table.set_value("TEXT", texts.at(i));
    }
    t_buf_dataset_quorbix loaded;
    load_dataset_from_xml(loaded, dataset_to_xml(table));

    EXPECT_EQ(column_names(loaded), (QStringList{"KEY", "TEXT", "_field_deleted_"}));
    EXPECT_EQ(loaded.columns().at(1).width, 200);
    // With five rows, load_dataset_from_xml leaves row 4 current.
    EXPECT_EQ(loaded.current_row(), texts.size() - 1) << "the current row is the last row read";
    EXPECT_EQ(column_values(loaded, "TEXT"), texts);
}

TEST(DatapacketFormat, DeletedRowsFollowTheExactMark)
{
    auto table = make_table({{"KEY", 5}});
    // Only the exact mark "T" leaves a row out of the written file; "t", "F" and "" stay. A row
    // with an empty mark gets the key "empty" so that it is visible in the expected list.
    for (const char *mark : {"T", "t", "F", "", "T"}) {
        table.append();
        table.set_value("KEY", QString::fromLatin1(mark).isEmpty() ? "empty" : mark);
        table.set_value(field_deleted_column, mark);
    }
    t_buf_dataset_quorbix loaded;
    load_dataset_from_xml(loaded, dataset_to_xml(table));
    EXPECT_EQ(column_values(loaded, "KEY"), (QStringList{"t", "F", "empty"}));
    EXPECT_EQ(column_values(loaded, field_deleted_column), (QStringList{"", "", ""}))
        << "marks read back empty, whatever the file held";

    // When every row is deleted, the document keeps the column declarations but has an empty
    // ROWDATA. Reading it gives zero rows and still all three columns.
    auto all_deleted = make_table({{"A", 1}, {"B", 2}});
    all_deleted.append();
    mark_row_deleted(all_deleted);
    const QByteArray doc = dataset_to_xml(all_deleted);
    EXPECT_TRUE(QString::fromUtf8(doc).remove('\n').contains("<ROWDATA></ROWDATA>"));
    load_dataset_from_xml(loaded, doc);
    EXPECT_EQ(loaded.row_count(), 0);
    EXPECT_EQ(column_names(loaded), (QStringList{"A", "B", "_field_deleted_"}));
}

TEST(DatapacketFormat, ReaderEdgeCases)
{
    struct Case
    {
        const char *what;
        QByteArray document;
        int tag;
        QStringList names;
        QStringList name_values;
    };
    const QList<Case> cases = {
        {"a deleted mark in the file reads as an ordinary row",
         xml("<ROW KEY=\"k\" NAME=\"n\" _field_deleted_=\"T\"/>"), 0, {"KEY", "NAME", "_field_deleted_"}, {"n"}},
        {"a missing attribute reads as empty; a name differing only in case is ignored",
         xml("<ROW KEY=\"k\" name=\"lower\"/>"), 0, {"KEY", "NAME", "_field_deleted_"}, {""}},
        {"attributes that name no column are ignored", xml("<ROW NAME=\"x\" OTHER=\"y\"/>"), 0,
         {"KEY", "NAME", "_field_deleted_"}, {"x"}},
        {"tag 999 reads the columns only", xml("<ROW NAME=\"x\"/><ROW NAME=\"y\"/>"), 999,
         {"KEY", "NAME", "_field_deleted_"}, {}},
        {"the element name of a field definition does not matter", xml("<ROW NAME=\"x\"/>", "<F WIDTH=\"4\" attrname=\"NAME\"/>"),
         0, {"NAME", "_field_deleted_"}, {"x"}},
        {"FIELDS and ROW are found wherever they stand",
         "<X><Y><FIELDS><FIELD WIDTH=\"4\" attrname=\"NAME\"/></FIELDS></Y><Z><ROW NAME=\"deep\"/></Z></X>", 0,
         {"NAME", "_field_deleted_"}, {"deep"}},
        {"an attribute sorting between WIDTH and attrname is taken as the name",
         xml("", "<FIELD WIDTH=\"4\" attrname=\"NAME\" extra7=\"OTHER\" fieldtype=\"string\"/>"), 0,
         {"OTHER", "_field_deleted_"}, {}},
        {"an attribute sorting before WIDTH is read as the width",
         xml("", "<FIELD WIDTH=\"x\" attrname=\"NAME\" AB=\"12\" fieldtype=\"string\"/>"), 0,
         {"x", "_field_deleted_"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t_buf_dataset_quorbix table;
        // The tag is set before loading because the reader looks at it; with 999 it reads the
        // columns and skips every ROW.
        table.tag = c.tag;
        load_dataset_from_xml(table, c.document);
        EXPECT_EQ(column_names(table), c.names);
        EXPECT_EQ(column_values(table, "NAME"), c.name_values);
    }
}

TEST(DatapacketFormat, ValuesAreCutToTheColumnWidth)
{
    // The 60 characters of KEY are cut to its declared width of 38.
    const QString sixty(60, QChar('x'));
    t_buf_dataset_quorbix table;
    load_dataset_from_xml(table, xml(QByteArray("<ROW KEY=\"") + sixty.toLatin1() + "\"/>"));
    EXPECT_EQ(table.value("KEY"), QString(38, QChar('x')));

    auto narrow = make_table({{"K", 3}});
    narrow.append();
    // "ab𝄞" is four UTF-16 units. A width of 3 would split the pair, so the whole pair is dropped
    // and "ab" remains.
    narrow.set_value("K", QStringLiteral("ab𝄞"));
    EXPECT_EQ(narrow.value("K"), QStringLiteral("ab")) << "a surrogate pair is never split";
}

TEST(DatapacketFormat, RejectsDamagedDocumentsAndKeepsTheTable)
{
    // Each document must throw t_error. The cases cover unparsable input, DTDs and entities,
    // widths that are invalid or too large, missing definitions, bad names and duplicate columns.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"empty", ""},
        {"not XML", "hello world"},
        {"truncated", xml("<ROW NAME=\"x\"/>").left(60)},
        {"a DTD", "<!DOCTYPE DATAPACKET [<!ENTITY e \"boom\">]><DATAPACKET/>"},
        {"an undeclared entity", xml("<ROW NAME=\"&e;\"/>")},
        {"a width that is not a number", xml("", "<FIELD WIDTH=\"ten\" attrname=\"A\"/>")},
        {"a negative width", xml("", "<FIELD WIDTH=\"-1\" attrname=\"A\"/>")},
        {"a width of a million", xml("", "<FIELD WIDTH=\"1000000\" attrname=\"A\"/>")},
        {"a field without a width", xml("", "<FIELD attrname=\"A\" fieldtype=\"string\"/>")},
        {"no field definitions", "<DATAPACKET><ROWDATA><ROW A=\"1\"/></ROWDATA></DATAPACKET>"},
        {"a column name that is no XML name", xml("", "<FIELD WIDTH=\"1\" attrname=\"a b\"/>")},
        {"a column defined twice", xml("", "<FIELD WIDTH=\"1\" attrname=\"A\"/><FIELD WIDTH=\"1\" attrname=\"A\"/>")},
    };
    for (const auto &[what, document] : cases) {
        SCOPED_TRACE(what);
        // The existing "mine" row proves that a refused document leaves the table's columns and
        // rows untouched.
        auto table = make_table({{"KEEP", 5}});
        table.append();
        table.set_value("KEEP", "mine");
        EXPECT_THROW(load_dataset_from_xml(table, document), t_error);
        EXPECT_EQ(column_values(table, "KEEP"), QStringList{"mine"});
    }
}

// ---- Memory budget ----

namespace {

// A table of `columns` columns named c0, c1, ... whose rows are all `row`.
QByteArray wide_table(int columns, int rows, const QByteArray &row)
{
    // Every column is declared with width 20. `row` is repeated `rows` times verbatim, so "<ROW/>"
    // costs 6 bytes per row in the file, while each row in memory still holds a string for every
    // column.
    QByteArray fields;
    for (int c = 0; c < columns; ++c)
        fields += "<FIELD WIDTH=\"20\" attrname=\"c" + QByteArray::number(c) + "\" fieldtype=\"string\"/>";
    return xml(row.repeated(rows).constData(), fields.constData());
}

const QString over_budget = QStringLiteral("the table would take more memory than its file may");

} // namespace

TEST(DatapacketBudget, TablesWhoseRowsWouldFarOutgrowTheirFileAreRefused)
{
    // Each row of these holds a string per column in memory, whatever the file gave it.
    const struct
    {
        const char *what;
        QByteArray document;
    } cases[] = {
        {"2,000 columns and 40,000 empty rows (340 KB)", wide_table(2000, 40000, "<ROW/>")},
        {"2,000 columns and rows that fill only the last", wide_table(2000, 6000, "<ROW c1999=\"x\"/>")},
        {"a few columns and 3 MB of empty rows", wide_table(40, 500000, "<ROW/>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto table = make_table({{"KEEP", 5}});
        table.append();
        table.set_value("KEEP", "mine");
        // HeapWatch records heap growth from this point on. When counting() is false the heap
        // cannot be measured, and only the refusal and the kept table are checked.
        const HeapWatch heap;
        try {
            load_dataset_from_xml(table, c.document);
            ADD_FAILURE() << "loaded";
        } catch (const t_error &e) {
            EXPECT_TRUE(e.text().startsWith(over_budget)) << e.text().toStdString();
        }
        EXPECT_EQ(column_values(table, "KEEP"), QStringList{"mine"});
        if (HeapWatch::counting()) {
            // Peak growth must stay under twice the budget for this document size. The refusal
            // therefore has to come before the rows are built, not after.
            EXPECT_LT(heap.peak_growth(), 2 * table_memory_budget(c.document.size())) << heap.peak_growth();
        }
    }
}

TEST(DatapacketBudget, TablesAsTheyAreWrittenStayWithinIt)
{
    // Written by the writer, every value in the file: empty ones, one-letter column names and
    // long values, large enough for the factor to count rather than the floor.
    const struct
    {
        const char *what;
        QList<t_field_def> fields;
        QString value;
        int rows;
    } cases[] = {
        {"empty values under one-letter names", {{"a", 10}, {"b", 10}, {"c", 10}}, QString(), 10000},
        {"long values", {{"KEY", 38}, {"DESCRIPTION", 200}}, QString(150, QLatin1Char('d')), 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto table = make_table(c.fields);
        for (int r = 0; r < c.rows; ++r) {
            table.append();
            for (const t_field_def &f : c.fields)
                table.set_value(f.name, c.value);
        }
        const QByteArray document = dataset_to_xml(table);
        // Guarantees that size × table_memory_factor exceeds min_table_memory_budget, so that this
        // case exercises the factor and not the floor.
        ASSERT_GT(document.size() * table_memory_factor, min_table_memory_budget);
        t_buf_dataset_quorbix loaded;
        EXPECT_NO_THROW(load_dataset_from_xml(loaded, document));
        EXPECT_EQ(loaded.row_count(), c.rows);
        // The loaded table's footprint must not exceed the budget computed from the very document
        // it came from.
        EXPECT_LE(loaded.footprint(), table_memory_budget(document.size()));
    }
}

TEST_F(DatapacketFiles, ATableOverItsBudgetIsRefusedNamingItsFile)
{
    // The oversized document is written scrambled, as a saved file would be. The refusal must then
    // name the file's full path as well as the over-budget text.
    write_raw("board_summary.xml", wide_table(2000, 6000, "<ROW/>"));
    auto table = make_table({{"KEEP", 5}});
    try {
        open_table_in(table, home.path(), "board_summary.xml");
        ADD_FAILURE() << "loaded";
    } catch (const t_error &e) {
        EXPECT_TRUE(e.text().contains(join_path(home.path(), "board_summary.xml"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(over_budget)) << e.text().toStdString();
    }
}

TEST(DatapacketFormat, OrderAndLocate)
{
    auto table = make_table({{"ORDER_BY", 3}, {"NAME", 10}});
    // Two rows share key "2" and two share key "1", so the expected result shows whether equal
    // keys keep their insertion order.
    for (const auto &[order, name] : QList<std::pair<QString, QString>>{{"2", "b"}, {"1", "a1"}, {"2", "c"}, {"1", "a2"}}) {
        table.append();
        table.set_value("ORDER_BY", order);
        table.set_value("NAME", name);
    }
    table.order_by({"ORDER_BY"});
    EXPECT_EQ(column_values(table, "NAME"), (QStringList{"a1", "a2", "b", "c"})) << "the order is stable";
    // locate moves the current row to the match, which is index 2 after sorting. It compares
    // case-sensitively, so "B" is not found.
    ASSERT_TRUE(table.locate("NAME", "b"));
    EXPECT_EQ(table.current_row(), 2);
    EXPECT_FALSE(table.locate("NAME", "B"));
    EXPECT_THROW(table.order_by({"MISSING"}), t_error);
}

TEST(DatapacketFormat, PositionsAreOrderedByTheirNumbers)
{
    struct Case
    {
        QStringList positions;
        QStringList by_code;
        QStringList numbers_by_value;
    };
    // By code, strings compare unit by unit, so "10" < "2" < "9". By value, numbers come first in
    // numeric order, "+3" counts as 3, and equal values such as "02" and "2" keep their order.
    // Texts, the empty one included, follow by code. A 20-digit number still ranks above 5.
    const QList<Case> cases = {
        {{"10", "9", "2"}, {"10", "2", "9"}, {"2", "9", "10"}},
        {{"-1", "+3", "02", "2"}, {"+3", "-1", "02", "2"}, {"-1", "02", "2", "+3"}}, // equal numbers keep their order
        {{"b", "10", "a", "9", ""}, {"", "10", "9", "a", "b"}, {"9", "10", "", "a", "b"}}, // numbers before texts
        {{"99999999999999999999", "5"}, {"5", "99999999999999999999"}, {"5", "99999999999999999999"}},
    };
    for (const Case &c : cases) {
        for (const auto &[order, expected] : {std::pair{t_text_order::by_code, c.by_code},
                                              std::pair{t_text_order::numbers_by_value, c.numbers_by_value}}) {
            auto table = make_table({{"POSITION", 30}});
            for (const QString &position : c.positions) {
                table.append();
                table.set_value("POSITION", position);
            }
            table.order_by({"POSITION"}, order);
            // order_by leaves the first row current.
            EXPECT_EQ(table.current_row(), 0);
            EXPECT_EQ(column_values(table, "POSITION"), expected) << c.positions.join(',').toStdString();
        }
    }
}

TEST_F(DatapacketFiles, SavedFilesAreScrambledAndReadBack)
{
    auto table = make_table({{"NAME", 20}});
    table.append();
    table.set_value("NAME", "visible text");
    ASSERT_TRUE(save_table_in(table, home.path(), "t.xml"));

    const QByteArray raw = raw_file("t.xml");
    // The saved bytes must not contain the plain markup or the value. Scrambling them a second
    // time yields the XML again, so scramble_bytes undoes itself.
    EXPECT_FALSE(raw.contains("DATAPACKET"));
    EXPECT_FALSE(raw.contains("visible text"));
    QByteArray plain = raw;
    scramble_bytes(plain);
    EXPECT_TRUE(plain.startsWith("<?xml version=\"1.0\"?>"));

    t_buf_dataset_quorbix loaded;
    // A folder path ending in "/" opens the same file.
    ASSERT_TRUE(open_table_in(loaded, home.path() + "/", "t.xml"));
    EXPECT_EQ(column_values(loaded, "NAME"), QStringList{"visible text"});
}

TEST_F(DatapacketFiles, MarkedRowIsLeftOutWithoutAnExplicitPost)
{
    QString error;
    // The first appended row gives only A, so its B is left empty. After "one" is marked, saving
    // without any further step must write only "two".
    ASSERT_TRUE(create_table(home.path(), "c.xml", {"A", "B"}, {5, 5}, error));
    ASSERT_TRUE(append_row_to_table(home.path(), "c.xml", {"A"}, {"one"}, error));
    ASSERT_TRUE(append_row_to_table(home.path(), "c.xml", {"A", "B"}, {"two", "2"}, error));

    t_buf_dataset_quorbix table;
    open_table_in(table, home.path(), "c.xml");
    ASSERT_TRUE(table.locate("A", "one"));
    mark_row_deleted(table);
    ASSERT_TRUE(save_table_in(table, home.path(), "c.xml"));
    open_table_in(table, home.path(), "c.xml");
    EXPECT_EQ(column_values(table, "A"), QStringList{"two"});
    EXPECT_EQ(column_values(table, "B"), QStringList{"2"});
}

TEST_F(DatapacketFiles, DamagedFilesRaiseAnErrorNamingTheFile)
{
    // Four files: one missing, one with scrambled garbage, one empty, and one holding valid XML
    // but stored unscrambled. Open must refuse all four, naming the full path each time.
    write_raw("garbage.xml", "not a datapacket at all");
    write_raw("empty.xml", "", false);
    write_raw("plain.xml", xml("<ROW NAME=\"x\"/>"), false);
    for (const char *name : {"missing.xml", "garbage.xml", "empty.xml", "plain.xml"}) {
        SCOPED_TRACE(name);
        auto table = make_table({{"KEEP", 5}});
        table.append();
        table.set_value("KEEP", "mine");
        try {
            open_table_in(table, home.path(), name);
            ADD_FAILURE() << "no error";
        } catch (const t_error &e) {
            EXPECT_TRUE(e.text().contains(join_path(home.path(), name))) << e.text().toStdString();
        }
        EXPECT_EQ(column_values(table, "KEEP"), QStringList{"mine"});
    }
}

TEST_F(DatapacketFiles, FailedWriteKeepsTheOldFile)
{
    auto table = make_table({{"NAME", 200}});
    table.append();
    table.set_value("NAME", "first");
    ASSERT_TRUE(save_table_in(table, home.path(), "keep.xml"));
    const QByteArray before = raw_file("keep.xml");

    for (int i = 0; i < 50; ++i) {
        table.append();
        table.set_value("NAME", QString(150, QChar('y')));
    }
    bool saved = true;
    bool saved_scrambled = true;
    QString error;
    {
        // The limit allows only 100 bytes more than the saved file, and the 50 added rows of 150
        // characters exceed that. Both save paths must fail, leave the old bytes in place and
        // leave no second file behind.
        FileSizeLimit limit(before.size() + 100); // as a full disk would, even for root
        saved = save_table_in(table, home.path(), "keep.xml");
        saved_scrambled = save_xml_scrambled(dataset_to_xml(table), home.path(), "keep.xml", error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved_scrambled);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(raw_file("keep.xml"), before);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"keep.xml"}) << "no temporary file is left";

    // A save into a folder that does not exist returns false.
    EXPECT_FALSE(save_table_in(table, home.path() + "/no/such/folder", "x.xml"));
}

TEST_F(DatapacketFiles, CreateAndAppendReportErrors)
{
    QString error;
    // A write that fails returns false and leaves `error` empty. A mismatch between column and
    // width counts returns false with text. An unknown column is named in the error. A missing
    // file throws instead of returning false.
    EXPECT_FALSE(create_table(home.path() + "/missing", "x.xml", {"A"}, {1}, error));
    EXPECT_TRUE(error.isEmpty()) << "a failed write gives no text";

    EXPECT_FALSE(create_table(home.path(), "x.xml", {"A", "B"}, {1}, error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(create_table(home.path(), "y.xml", {"A"}, {1}, error));
    EXPECT_FALSE(append_row_to_table(home.path(), "y.xml", {"NOPE"}, {"v"}, error));
    EXPECT_TRUE(error.contains("NOPE")) << error.toStdString();
    EXPECT_THROW(append_row_to_table(home.path(), "absent.xml", {"A"}, {"v"}, error), t_error);
}

TEST(DatapacketText, LoadFromServerTextMovesToTheFirstRow)
{
    t_buf_dataset_quorbix table;
    // Unlike load_dataset_from_xml, this moves to row 0. When the text cannot be parsed, it throws
    // and the two rows already loaded stay.
    load_table_from_xml_text(table, QString::fromUtf8(xml("<ROW NAME=\"one\"/><ROW NAME=\"two\"/>")));
    EXPECT_EQ(table.current_row(), 0);
    EXPECT_EQ(table.value("NAME"), "one");
    EXPECT_THROW(load_table_from_xml_text(table, "<broken"), t_error);
    EXPECT_EQ(table.row_count(), 2);
}
