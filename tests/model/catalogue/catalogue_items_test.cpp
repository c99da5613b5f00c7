// What the catalogue's items do once loaded: placeholders, extensions, command templates by
// memory, board pictures and build option sets.
#include "catalogue_fixture.h"

#include "model/catalogue/board_picture.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/delimited_text.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmers.h"
#include "protocol/soap_records.h"

#include "fake_ui_services.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Builds a field-data list without loading a catalogue: each pair becomes an item whose key is the
// field name and whose name is the value, added in the given order. Substitution later walks that
// order, so the order of pairs matters. The list constructor's arguments are passed as they stand.
template <class List, class Value>
std::unique_ptr<List> field_values(const QList<std::pair<QString, QString>> &values)
{
    auto list = std::make_unique<List>(true, nullptr);
    for (const auto &[field, value] : values) {
        auto item = std::make_unique<Value>(t_log_callback());
        item->set_key(field);
        item->set_name(value);
        list->add_item(std::move(item));
    }
    return list;
}

// Encodes a solid image of the given size as PNG bytes. The tests use 96x64 as a good picture and
// 5000x1 as one that is refused.
QByteArray png_of(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each listed field replaces "$(_BOARD_<field>)" in any case, once, in list order. So
// "$(_BOARD_a)" becomes "$(_BOARD_b)" and then "B" when b comes later, but stays "$(_BOARD_b)"
// when b came earlier. With a duplicate field the first pass leaves no placeholder, so the first
// value wins.
TEST(FieldValues, BoardPlaceholdersAreFilledInRowOrderWithoutRegardToCase)
{
    struct Case
    {
        const char *what;
        QList<std::pair<QString, QString>> values;
        QString text;
        QString expected;
    };
    const QList<Case> cases = {
        {"any case, every occurrence", {{"build_mcu", "atmega328p"}}, "-mmcu=$(_BOARD_BUILD_MCU) $(_board_build_mcu)",
         "-mmcu=atmega328p atmega328p"},
        {"a value holding a later field's placeholder", {{"a", "$(_BOARD_b)"}, {"b", "B"}}, "$(_BOARD_a)", "B"},
        {"a value holding an earlier field's placeholder", {{"b", "B"}, {"a", "$(_BOARD_b)"}}, "$(_BOARD_a)",
         "$(_BOARD_b)"},
        {"a field listed twice: the first wins", {{"f", "first"}, {"f", "second"}}, "$(_BOARD_f)", "first"},
        {"device placeholders and unknown fields stay", {{"f", "v"}}, "$(_DEVICE_f) $(_BOARD_g)", "$(_DEVICE_f) $(_BOARD_g)"},
        {"no values", {}, "$(_BOARD_f)", "$(_BOARD_f)"},
    };
    for (const Case &c : cases) {
        const auto list = field_values<t_list_board_field_data, t_board_field_data>(c.values);
        EXPECT_EQ(list->substitute_fields(c.text), c.expected) << c.what;
    }
}

// After substitution, leftover device placeholders lose their "$" and get an upper-case prefix:
// "$(_device_part)" with no part field gives "(_DEVICE_part)". Board and other placeholders are
// left alone.
TEST(FieldValues, DevicePlaceholdersLeftOverLoseTheirDollar)
{
    const auto list = field_values<t_list_device_field_data, t_device_field_data>({{"signature", "0x1e950f"}});
    EXPECT_EQ(list->substitute_fields("-p$(_DEVICE_PART) -s$(_device_signature)"), "-p(_DEVICE_PART) -s0x1e950f");
    EXPECT_EQ(list->substitute_fields("$(_device_part)"), "(_DEVICE_part)");
    EXPECT_EQ(list->substitute_fields("$(_BOARD_x) $(COM_PORT)"), "$(_BOARD_x) $(COM_PORT)");
}

// Semicolons and runs of blanks (spaces, tabs, CR, LF) separate entries. A trailing ";" adds one
// empty entry, and blanks after it add nothing. ";;" leaves an empty middle entry, and blank text
// gives none. Double quotes keep delimiters inside an entry, and a doubled quote stands for one
// quote.
TEST(FileTypes, ExtensionListsAreReadAsDelimitedText)
{
    const QList<std::pair<QString, QStringList>> cases = {
        {".c;.cpp", {".c", ".cpp"}},
        {".c; .cpp", {".c", ".cpp"}},
        {".c .cpp", {".c", ".cpp"}},
        {".c;", {".c", ""}},
        {".c; ", {".c", ""}}, // blanks after the last delimiter change nothing
        {".c;;.h", {".c", "", ".h"}},
        {";", {"", ""}},
        {"", {}},
        {"  ", {}},
        {"\"a;b\";c", {"a;b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\t.c\r\n;.h", {".c", ".h"}},
    };
    for (const auto &[text, entries] : cases)
        EXPECT_EQ(read_delimited_text(text), entries) << '"' << text.toStdString() << '"';
}

// Matching ignores case and looks only at the last extension: ".gz" accepts "a.tar.gz", but
// ".tar.gz" does not. An empty entry, from ".c;" or ".c;;.h", accepts names with no extension such
// as "Makefile". Both "/" and "\" end a folder, so "dir.c\file" has no extension and is accepted
// by ".c;". An empty list accepts nothing.
TEST(FileTypes, AFileNameMatchesByItsExtension)
{
    struct Case
    {
        const char *extensions;
        const char *file_name;
        bool accepted;
    };
    const Case cases[] = {
        {".c;.cpp", "main.C", true},       {".c;.cpp", "src/x.cpp", true},  {".c;.cpp", "c", false},
        {".c;.cpp", "x.h", false},         {".C", "main.c", true},          {".c;", "Makefile", true},
        {".c;;.h", "README", true},        {".c", "dir.c/file", false},     {".c;", "dir.c\\file", true},
        {".tar.gz", "a.tar.gz", false},    {".gz", "a.tar.gz", true},       {"", "main.c", false},
    };
    for (const Case &c : cases) {
        t_file_type type{t_log_callback()};
        type.set_extensions(QString::fromLatin1(c.extensions));
        EXPECT_EQ(type.has_extension(QString::fromLatin1(c.file_name)), c.accepted) << c.extensions << " / " << c.file_name;
    }

    // has_file_type_for is true when any file type in the list accepts the name.
    t_list_file_type types(true, nullptr);
    EXPECT_FALSE(types.has_file_type_for("main.c")) << "an empty list takes nothing";
    for (const char *extensions : {".h", ".c;.cpp"}) {
        auto type = std::make_unique<t_file_type>(t_log_callback());
        type->set_extensions(QString::fromLatin1(extensions));
        types.add_item(std::move(type));
    }
    EXPECT_TRUE(types.has_file_type_for("main.cpp"));
    EXPECT_FALSE(types.has_file_type_for("notes.txt"));
}

// find_by_memory_type picks the first row with both the memory type and the architecture. Failing
// that, or with a null architecture, it picks the first row with the memory type. Memory 2 has no
// row, so the result is null. The flag text built from memory and pointer only makes each row
// distinct.
TEST(CommandTemplates, TheBoardsArchitectureComesFirstThenTheFirstRow)
{
    t_environment avr{t_log_callback()};
    t_environment arm{t_log_callback()};
    t_environment pc{t_log_callback()};
    t_programmer programmer;
    const auto add_row = [&programmer](t_environment *architecture, int memory) {
        auto row = std::make_unique<t_programmer_flags>(t_log_callback());
        row->set_environment(architecture);
        row->set_memory_type(memory);
        row->set_flags(QStringLiteral("%1 %2").arg(memory).arg(quintptr(architecture)));
        return programmer.settings()->append_item(std::move(row));
    };
    const t_programmer_flags *avr_eeprom = add_row(&avr, 1);
    const t_programmer_flags *avr_program = add_row(&avr, 0);
    const t_programmer_flags *arm_program = add_row(&arm, 0);
    const t_list_programmer_flags *rows = programmer.settings();
    EXPECT_EQ(avr_eeprom->name(), "EEPROM");
    EXPECT_EQ(rows->find_by_memory_type(0, nullptr), avr_program);
    EXPECT_EQ(rows->find_by_memory_type(1, &avr), avr_eeprom);
    EXPECT_EQ(rows->find_by_memory_type(0, &arm), arm_program) << "not the AVR row listed first";
    EXPECT_EQ(rows->find_by_memory_type(0, &pc), avr_program) << "no row of its own: the first";
    EXPECT_EQ(rows->find_by_memory_type(2, &avr), nullptr);
}

// The table's memory-type text is read in any case ("eeprom", "Elf"), and rows are named in upper
// case. The row with programmer key "avrdude" still lands under AVRDUDE, giving three rows. Memory
// 1 is EEPROM; a loaded row has an empty key and no control list.
TEST(CommandTemplates, MemoryTypesAreNamedInAnyCase)
{
    FakeUiServices ui;
    CatalogueFixture fixture;
    fixture.add("environment_programmers_flags.xml", {"AVR", "avrdude", "eeprom", "-Ueeprom"});
    fixture.add("environment_programmers_flags.xml", {"AVR", "AVRDUDE", "Elf", "-Uelf"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    const auto *rows = item_of<t_programmer>(catalogue.data().programmers(), "AVRDUDE")->settings();
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(names_of(rows), (QStringList{"PROGRAM", "EEPROM", "ELF"}));
    const auto *eeprom = static_cast<const t_programmer_flags *>(rows->item(1));
    EXPECT_EQ(eeprom->memory_type(), 1);
    EXPECT_EQ(eeprom->flags(), "-Ueeprom");
    EXPECT_EQ(eeprom->key(), "");
    EXPECT_EQ(eeprom->control_list(), nullptr);
    EXPECT_EQ(eeprom->environment()->key(), "AVR");
}

// Only the last path component is kept, split on either slash style, and it is joined to the cache
// folder plus "/images/". A last component of "..", "." or nothing gives an empty path, so no
// result points outside "images". A Windows cache folder gets forward slashes and no doubled
// separator.
TEST(BoardPictures, OnlyTheFileNameIsTakenIntoTheImagesFolder)
{
    const QList<std::pair<QString, QString>> cases = {
        {"C:\\server\\pictures\\uno.png", "/cache/images/uno.png"},
        {"pictures/uno.png", "/cache/images/uno.png"},
        {"uno.png", "/cache/images/uno.png"},
        {"..\\..\\escape.png", "/cache/images/escape.png"},
        {"../..", ""},
        {"..\\", ""},
        {".", ""},
        {"", ""},
        {"C:\\server\\pictures\\", ""},
    };
    for (const auto &[image_file, path] : cases)
        EXPECT_EQ(board_picture_path("/cache", image_file), path) << image_file.toStdString();
    EXPECT_EQ(board_picture_path("C:\\data\\cache\\", "uno.png"), "C:/data/cache/images/uno.png");
}

TEST(BoardPictures, AMissingOrDamagedPictureLeavesTheBoardWithoutOne)
{
    FakeUiServices ui;
    CatalogueFixture fixture;
    // The stored path names another machine's folder; only "uno.png" is used, and that file is
    // among the written pictures.
    fixture.set("board_summary.xml", 0, "IMAGE_FILE", "D:\\nuvel\\images\\uno.png");
    const QList<std::pair<const char *, const char *>> others = {
        {"MISSING", "missing.png"}, {"DAMAGED", "damaged.png"}, {"HUGE", "huge.png"}, {"CLIMBING", "..\\.."}, {"NONE", ""}};
    for (const auto &[key, image] : others)
        fixture.add("board_summary.xml", {key, key, "", "OPTIBOOT", "AVRDUDE", "ATMEGA328P", image});
    LoadedCatalogue catalogue(fixture, {{"uno.png", png_of(96, 64)},
                                        {"damaged.png", QByteArray("\x89PNG\r\n\x1a\n broken")},
                                        {"huge.png", png_of(5000, 1)}});
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    const t_list_board *boards = catalogue.data().boards();
    EXPECT_EQ(boards->count(), 6) << "every board stays";
    EXPECT_EQ(item_of<t_board>(boards, "UNO")->picture().size(), QSize(96, 64));
    // A missing file, bytes that do not decode, a picture 5000 pixels wide, and a name that climbs
    // out each leave an empty picture. The board itself is still loaded.
    for (const char *key : {"MISSING", "DAMAGED", "HUGE", "CLIMBING", "NONE"})
        EXPECT_TRUE(item_of<t_board>(boards, key)->picture().isNull()) << key;
    QStringList reported;
    for (const QString &line : catalogue.log()) {
        // The fifth space-separated word (index 4) of "No picture for board KEY" is the key. NONE,
        // with no image file, is not reported, and the expected order is not the order the boards
        // were added.
        if (line.startsWith("No picture for board "))
            reported.append(line.section(' ', 4, 4));
    }
    EXPECT_EQ(reported, (QStringList{"CLIMBING", "DAMAGED", "HUGE", "MISSING"})) << catalogue.log().join('\n').toStdString();
}

// The AVR environment links two build option sets to AVR_GCC, and the first link's set is
// returned. A compiler with no link, or a null compiler, gives null. So does a separate compiler
// object with the same key, so the lookup compares the object, not its key.
TEST(BuildOptionSets, ACompilersSetIsFoundByTheCompilerItself)
{
    FakeUiServices ui;
    CatalogueFixture fixture;
    fixture.add("file_flag_define.xml", {"OTHER_SET", "other"});
    fixture.add("environment_compiler_file_flag_define.xml", {"OTHER_SET", "AVR_GCC", "AVR"});
    // Eleven values, one per listed column of compilers.xml.
    fixture.add("compilers.xml", {"SPARE_GCC", "spare", "", "GCC", "", "", "", "", "", "", ""});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    const t_list_of_nodes &links = *item_of<t_environment>(data.environments(), "AVR")->compiler_flag_defines();
    const auto *compiler = item_of<t_compiler>(data.compilers(), "AVR_GCC");
    EXPECT_EQ(links.count(), 2);
    EXPECT_EQ(find_compiler_file_flag_define(links, compiler)->key(), "AVR_SET") << "the first link wins";
    EXPECT_EQ(find_compiler_file_flag_define(links, item_of<t_compiler>(data.compilers(), "SPARE_GCC")), nullptr);
    EXPECT_EQ(find_compiler_file_flag_define(links, nullptr), nullptr);
    t_compiler same_key{t_log_callback()};
    same_key.set_key("AVR_GCC");
    EXPECT_EQ(find_compiler_file_flag_define(links, &same_key), nullptr) << "a compiler made later has no set";
}

// fill_defined_build resizes the target's option arrays to the set's rows and copies names. Board
// placeholders are filled (build_mcu to atmega328p), but "$(_DEVICE_part)" stays. Fields the copy
// does not set, the system library array and the key are kept. An empty set cuts the five arrays
// to length 0.
TEST(BuildOptionSets, ASetFillsATargetsOptionsWithTheBoardsValues)
{
    FakeUiServices ui;
    CatalogueFixture fixture;
    // POSITION "2" puts this row after the fixture's row at position 1.
    fixture.add("defined_link_flags.xml", {"AVR_SET", "-T$(_BOARD_build_mcu).ld $(_DEVICE_part)", "2"});
    fixture.add("file_flag_define.xml", {"EMPTY_SET", "nothing"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    const auto *board = item_of<t_board>(data.boards(), "UNO");

    t_soap_defined_build build;
    build.key = "{target}";
    // Five items shrink to the set's two link options, and item 0 keeps its description.
    build.array_link_option->set_length(5);
    build.array_link_option->get_item(0).description = "kept";
    build.array_system_library->set_length(1);
    item_of<t_file_flag_define>(data.file_flag_defines(), "AVR_SET")->fill_defined_build(build, *board);
    ASSERT_EQ(build.array_link_option->length(), 2);
    EXPECT_EQ(build.array_link_option->get_item(0).name, "-Wl,--gc-sections");
    EXPECT_EQ(build.array_link_option->get_item(0).description, "kept") << "what the copy does not set stays";
    EXPECT_EQ(build.array_link_option->get_item(1).name, "-Tatmega328p.ld $(_DEVICE_part)");
    ASSERT_EQ(build.array_defined_file_flag->length(), 1);
    EXPECT_EQ(build.array_defined_file_flag->get_item(0).fk_file_type, "C_SOURCE");
    EXPECT_EQ(build.array_defined_file_flag->get_item(0).name, "-mmcu=atmega328p");
    EXPECT_FALSE(build.array_defined_file_flag->get_item(0).is_deleted);
    EXPECT_EQ(build.array_hash_define->get_item(0).name, "F_CPU=16000000L");
    EXPECT_EQ(build.array_compiler_include->get_item(0).name, "include");
    EXPECT_EQ(build.array_link_include->get_item(0).name, "lib");
    EXPECT_EQ(build.array_system_library->length(), 1);
    EXPECT_EQ(build.key, "{target}");

    item_of<t_file_flag_define>(data.file_flag_defines(), "EMPTY_SET")->fill_defined_build(build, *board);
    for (const t_soap_list *array :
         std::initializer_list<const t_soap_list *>{build.array_defined_file_flag.get(), build.array_compiler_include.get(),
                                                    build.array_link_include.get(), build.array_hash_define.get(),
                                                    build.array_link_option.get()})
        EXPECT_EQ(array->length(), 0) << array->type_name();
}

// Both show_editor and edit_item leave the fake UI services without any editor request or other
// call.
TEST(BuildOptionSets, ASetOpensNoEditor)
{
    FakeUiServices ui;
    CatalogueFixture fixture;
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    auto *set = item_of<t_file_flag_define>(catalogue.data().file_flag_defines(), "AVR_SET");
    set->show_editor();
    catalogue.data().file_flag_defines()->edit_item(set);
    EXPECT_TRUE(ui.editor_requests.empty());
    EXPECT_TRUE(ui.calls.empty());
}
