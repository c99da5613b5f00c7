// Loading a server's catalogue from its cache: the order of the lists, what every table makes
// of its rows, and the faults that end a load.
#include "catalogue_fixture.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/data_info_list.h"
#include "model/catalogue/data_module_wiring.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/refresh_mgr.h"

#include "fake_ui_services.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test gets its own FakeUiServices and a CatalogueFixture holding the cache tables. Tests
// change the fixture's rows and columns first, then build a LoadedCatalogue from it.
class CatalogueLoad : public ::testing::Test
{
protected:
    // Declared before fixture, so it is built first and destroyed last. Any catalogue a test
    // builds is gone before ui is.
    FakeUiServices ui;
    CatalogueFixture fixture;
};

// Keeps only log lines that start with "loading : " and strips that 10-character prefix, so
// "loading : board" becomes "board". The result is the order in which the lists began loading, and
// tests use it to see how far a load got.
QStringList loading_lines(const QStringList &log)
{
    QStringList lines;
    for (const QString &line : log) {
        if (line.startsWith(QStringLiteral("loading : ")))
            lines.append(line.mid(10));
    }
    return lines;
}

// Names of the nodes in a node's subs(), which is what a tree shows under that node.
QStringList children_names(const t_node_able *node)
{
    return names_of(node->subs());
}

} // namespace

// A clean fixture must load with no error text. The log must show 38 list loads in a fixed order,
// and the loaded items must point at one another as the tables say.
TEST_F(CatalogueLoad, LoadsEveryListInOrderAndWiresTheItems)
{
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    EXPECT_TRUE(catalogue.error().isEmpty());
    const QStringList loaded = loading_lines(catalogue.log());
    // The count and the three sampled positions pin the load order, so adding, removing or
    // reordering a list in the loader changes these numbers.
    ASSERT_EQ(loaded.size(), 38);
    EXPECT_EQ(loaded.first(), "data_info");
    EXPECT_EQ(loaded.at(14), "board");
    EXPECT_EQ(loaded.at(29), "progrmmer flags");
    EXPECT_EQ(loaded.last(), "language - source templates");
    EXPECT_EQ(catalogue.data().get_data_version(), 17);
    EXPECT_EQ(catalogue.data().table_module()->table_count(), 42);
    // The board list was created over the catalogue's cache directory, the same directory the
    // fixture wrote.
    EXPECT_EQ(catalogue.data().boards()->data_dir(), catalogue.cache_dir());

    t_installed_data &data = catalogue.data();
    // The key is given in lower case here and in upper case in later tests; both lookups find the
    // same board.
    auto *board = item_of<t_board>(data.boards(), "uno");
    ASSERT_NE(board, nullptr);
    // control_list stays the catalogue's board list, although owner_list (see the next test) is
    // the device's list of boards.
    EXPECT_EQ(board->control_list(), data.boards());
    EXPECT_EQ(board->device()->key(), "ATMEGA328P");
    EXPECT_EQ(board->family_name(), "megaAVR");
    EXPECT_EQ(board->architecture()->key(), "AVR");
    EXPECT_EQ(board->architecture()->default_compiler()->key(), "AVR_GCC");
    EXPECT_EQ(board->bootloader()->name(), "optiboot");
    EXPECT_EQ(board->programmer()->exe_name(), "avrdude");
    EXPECT_EQ(names_of(board->link_scripts()), QStringList{"flash.ld"});
    // substitute_fields replaces a $(_BOARD_name) reference with that board field's value. Here
    // the build_mcu field yields "atmega328p". A device does the same with $(_DEVICE_name).
    EXPECT_EQ(board->field_values()->substitute_fields("-mmcu=$(_BOARD_build_mcu)"), "-mmcu=atmega328p");
    EXPECT_EQ(board->device()->field_values()->substitute_fields("-p$(_DEVICE_part)"), "-pm328p");

    auto *compiler = item_of<t_compiler>(data.compilers(), "AVR_GCC");
    EXPECT_EQ(compiler->base_name(), "GCC");
    EXPECT_TRUE(compiler->ignore_root());
    EXPECT_EQ(compiler->pre_proc_name(), "avr-cpp");
    EXPECT_EQ(names_of(compiler->environments()), QStringList{"AVR"});
    ASSERT_EQ(compiler->output_files()->count(), 1);
    EXPECT_EQ(compiler->output_files()->item(0)->key(), "AVR_GCCPROGRAM");
    // Output files and post-link tasks end up in their compiler's own lists, and the
    // catalogue-wide lists for them stay empty.
    EXPECT_EQ(data.compiler_output_files()->count(), 0) << "the files belong to their compiler";
    EXPECT_EQ(data.compiler_post_links()->count(), 0);
    // post_link_tasks holds base list items, so the item is cast to reach task().
    EXPECT_EQ(static_cast<t_compiler_post_link *>(compiler->post_link_tasks()->item(0))->task(), "avr-objcopy");

    auto *architecture = board->architecture();
    EXPECT_EQ(architecture->id(), "avr");
    EXPECT_EQ(names_of(architecture->compilers()), QStringList{"avr-gcc"});
    EXPECT_EQ(names_of(architecture->boards()), QStringList{"Uno"});
    EXPECT_EQ(names_of(architecture->families()), QStringList{"megaAVR"});
    EXPECT_EQ(names_of(architecture->programmers()), QStringList{"avrdude"});
    // For this board and compiler the lookup returns the fixture's only flag set. Later tests show
    // it returns nullptr when the board has no architecture.
    t_file_flag_define *set = find_board_build_data(*board, compiler);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->key(), "AVR_SET");
    EXPECT_EQ(names_of(set->linker_flags()), QStringList{"-Wl,--gc-sections"});
    EXPECT_EQ(names_of(set->hash_defines()), QStringList{"F_CPU=16000000L"});
    EXPECT_EQ(names_of(set->compiler_includes()), QStringList{"include"});
    EXPECT_EQ(names_of(set->link_includes()), QStringList{"lib"});
    EXPECT_EQ(set->file_actions()->item(0)->key(), "C_SOURCE");
    // These link tables are read straight into their owners (the flag set, the architecture, the
    // compiler), so every catalogue-wide copy must stay empty. The class name in the failure
    // message says which list is not.
    for (t_list_of_nodes *empty : std::initializer_list<t_list_of_nodes *>{
             data.environment_link_flags(), data.defined_hashdefs(), data.defined_compile_includes(),
             data.defined_link_includes(), data.environment_programmer_flags(), data.environment_compilers()})
        EXPECT_EQ(empty->count(), 0) << empty->class_name().toStdString();

    auto *language = item_of<t_computer_language>(data.computer_languages(), "C");
    // config_compiler and config_wiring are plain bool fields filled from the language row, not
    // accessors.
    EXPECT_TRUE(language->config_compiler);
    EXPECT_FALSE(language->config_wiring);
    EXPECT_EQ(names_of(language->file_types()), QStringList{"C source"});
    EXPECT_EQ(names_of(language->source_templates()), QStringList{"C file"});
    auto *initial_set = item_of<t_computer_language_initial_file>(language->initial_file_sets(), "BLINK");
    EXPECT_EQ(initial_set->language(), language);
    // The stored text keeps its newlines exactly.
    EXPECT_EQ(static_cast<t_initial_file *>(initial_set->files()->item(0))->text, "int main(void)\n{\n}\n");
    EXPECT_EQ(item_of<t_project_template>(data.project_templates(), "blink")->name(), "Blink");
}

// Each item class shows its group nodes in a fixed order, and a tree builds an item's path through
// the group node that owns the item's list.
TEST_F(CatalogueLoad, ItemsShowTheirGroupNodesInOrder)
{
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    const auto *architecture = item_of<t_environment>(data.environments(), "AVR");
    // Four group nodes in this order. Items under one are found through that node's subs().
    EXPECT_EQ(children_names(architecture), (QStringList{"boards", "compilers", "device_families", "programmers"}));
    EXPECT_EQ(children_names(item_of<t_compiler>(data.compilers(), "AVR_GCC")),
              (QStringList{"architectures", "post_link_tasks", "output_files"}));
    EXPECT_EQ(children_names(item_of<t_computer_language>(data.computer_languages(), "C")),
              (QStringList{"file_type_has_options", "Project Templates"}));
    EXPECT_EQ(children_names(item_of<t_based_compiler>(data.base_compilers(), "GCC")),
              (QStringList{"compilers", "category_of_options"}));
    EXPECT_EQ(children_names(item_of<t_programmer>(data.programmers(), "AVRDUDE")), QStringList{"flags"});
    EXPECT_EQ(children_names(item_of<t_board>(data.boards(), "UNO")), QStringList{"linker_scripts"});
    // A flag set shows no child nodes at all.
    EXPECT_EQ(children_names(item_of<t_file_flag_define>(data.file_flag_defines(), "AVR_SET")), QStringList{})
        << "a set's option lists are shown by the architecture editor";

    // A tree finds a group node's items, and an item's path, through the group node.
    auto *board = item_of<t_board>(data.boards(), "UNO");
    // owner_list is the last list an item was added to. A board is added to the catalogue's list
    // and later to its device's boards, so the device's list wins.
    EXPECT_EQ(board->owner_list(), board->device()->boards()) << "the device's boards were added to last";
    EXPECT_EQ(board->owner_list()->owner_node()->name(), "boards");
    // Item, then its owner list, then the "boards" group node, then that node's owner list, then
    // the device. This chain is the path a tree walks upward.
    EXPECT_EQ(board->owner_list()->owner_node()->owner_list()->owner_node(), board->device());
    EXPECT_EQ(item_of<t_board_field_data>(data.board_field_data(), "build_mcu")->owner_list(), data.board_field_data());
    EXPECT_EQ(item_of<t_compiler>(data.compilers(), "AVR_GCC")->owner_list(), architecture->compilers())
        << "quietly appended to the compiler list, added to the architecture's compilers";
    // Programmers are appended to their list without the add that sets an owner, so owner_list
    // stays null.
    EXPECT_EQ(item_of<t_programmer>(data.programmers(), "AVRDUDE")->owner_list(), nullptr)
        << "only appended quietly";
}

// One case per item class: the class name reported by spec(), the tree image, the editor form and
// the update class used when the item is saved to the server. The catalogue's own lists are
// checked afterwards.
TEST_F(CatalogueLoad, ItemsCarryTheirClassesImagesAndEditors)
{
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    // One expected row per item class. An empty editor means the class opens no editor of its own.
    struct Expected
    {
        t_list_able *item;
        const char *class_name;
        int image;
        const char *editor;
        t_soap_update_class update_class;
    };
    const Expected cases[] = {
        {item_of<t_list_able>(data.environments(), "AVR"), "t_environment", 319, "Tfr_environment", t_uc_unknown},
        {item_of<t_list_able>(data.compilers(), "AVR_GCC"), "t_compiler", 235, "Tfr_compiler_edit", t_uc_unknown},
        {item_of<t_list_able>(data.base_compilers(), "GCC"), "t_based_compiler", 235, "Tfr_generic_edit", t_uc_base_compiler},
        {item_of<t_list_able>(data.flag_categories(), "OPT"), "t_flag_category", 882, "Tfr_generic_edit", t_uc_category_of_option},
        {data.base_compiler_flags()->item(0), "t_based_compiler_flag", 884, "Tfr_generic_edit", t_uc_unknown},
        {item_of<t_list_able>(data.manufacturers(), "ATMEL"), "t_manufacturer", 819, "Tfr_generic_edit", t_uc_manufacturer},
        {item_of<t_list_able>(data.families(), "MEGAAVR"), "t_family", 875, "Tfr_generic_edit", t_uc_family},
        {item_of<t_list_able>(data.devices(), "ATMEGA328P"), "t_device", 143, "Tfr_generic_edit", t_uc_device},
        {item_of<t_list_able>(data.boards(), "UNO"), "t_board", 105, "Tfr_board_edit", t_uc_unknown},
        {data.board_link_scripts()->item(0), "t_board_link_script", -1, "Tfr_generic_edit", t_uc_unknown},
        {item_of<t_list_able>(data.field_names(), "part"), "t_fieldname", 422, "Tfr_generic_edit", t_uc_unknown},
        {item_of<t_list_able>(data.programmers(), "AVRDUDE"), "t_programmer", -1, "Tfr_programmer", t_uc_unknown},
        {item_of<t_list_able>(data.bootloaders(), "OPTIBOOT"), "t_bootloader", -1, "Tfr_bootloader", t_uc_unknown},
        {item_of<t_list_able>(data.computer_languages(), "C"), "t_computer_language", 658, "Tfr_generic_edit",
         t_uc_programming_language},
        {item_of<t_list_able>(data.computer_language_initial_files(), "BLINK"), "t_computer_language_initial_file", 5,
         "Tfr_generic_edit", t_uc_unknown},
        {item_of<t_list_able>(data.source_templates(), "C_FILE"), "t_source_template", 857, "Tfr_generic_edit",
         t_uc_source_template},
        {item_of<t_list_able>(data.project_templates(), "BLINK"), "t_project_template", 37, "Tfr_generic_edit",
         t_uc_project_template},
        {item_of<t_list_able>(data.file_types(), "C_SOURCE"), "t_file_type", 857, "Tfr_generic_edit", t_uc_file_types},
        {item_of<t_list_able>(data.file_flag_defines(), "AVR_SET"), "t_file_flag_define", 422, "", t_uc_unknown},
    };
    // ASSERT stops this case before the checks below dereference a missing item; the message names
    // the class.
    for (const Expected &c : cases) {
        ASSERT_NE(c.item, nullptr) << c.class_name;
        EXPECT_EQ(c.item->spec(), c.class_name);
        EXPECT_EQ(c.item->image_index(), c.image) << c.class_name;
        EXPECT_EQ(c.item->editor_class(), c.editor) << c.class_name;
        EXPECT_EQ(c.item->update_class(), c.update_class) << c.class_name;
    }
    // Catalogue-level values: the catalogue's own image, list captions, the key column used for
    // environments, and the preview forms of two lists.
    EXPECT_EQ(data.image_index(), 310);
    EXPECT_EQ(data.compilers()->caption(), "Compilers");
    EXPECT_EQ(data.environments()->key_column(), "ENVIRONMENT_KEY");
    EXPECT_EQ(data.boards()->preview_class(), "Tfr_board_item");
    EXPECT_EQ(data.project_templates()->preview_class(), "Tfr_project_template_item");
    EXPECT_EQ(data.manufacturers()->caption(), "manufacturers");
    EXPECT_EQ(data.computer_languages()->caption(), "Target Software");
    EXPECT_EQ(data.computer_language_initial_files()->caption(), "project_templates");
    // The board list has a factory for server records. A list without one refuses to create new
    // records (see the catalogue list tests).
    EXPECT_NE(data.boards()->soap_class(), nullptr);
    // A programmer is made without a log callback and has no handler; a board is made with one.
    EXPECT_EQ(item_of<t_programmer>(data.programmers(), "AVRDUDE")->log_handler(), nullptr) << "made without a log";
    EXPECT_NE(item_of<t_board>(data.boards(), "UNO")->log_handler(), nullptr);
}

// The Qt properties an item publishes return its own resolved values, such as the base compiler's
// name or the family's architecture and maker names. An object property comes back as a QVariant
// holding the pointer.
TEST_F(CatalogueLoad, PublishedPropertiesAreTheItemsOwn)
{
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    const auto *compiler = item_of<t_compiler>(catalogue.data().compilers(), "AVR_GCC");
    EXPECT_EQ(compiler->property("base_name").toString(), "GCC");
    EXPECT_EQ(compiler->property("linker_exe").toString(), "avr-gcc");
    const auto *family = item_of<t_family>(catalogue.data().families(), "MEGAAVR");
    EXPECT_EQ(family->property("env_name").toString(), "AVR");
    EXPECT_EQ(family->property("mfr_name").toString(), "Atmel");
    const auto *board = item_of<t_board>(catalogue.data().boards(), "UNO");
    EXPECT_EQ(board->property("device_name").toString(), "atmega328p");
    const auto *file = compiler->output_files()->item(0);
    // The variant holds a t_environment pointer, and it must be the same object as the board's
    // architecture.
    EXPECT_EQ(file->property("environment").value<t_environment *>(), board->architecture());
}

// References written in another case still resolve: "megaavr" and "AtMega328p" find the family and
// the device. Column headers spelled in lower case are still read.
TEST_F(CatalogueLoad, KeysAreFoundWithoutRegardToCaseAndColumnsByAnySpelling)
{
    fixture.set("device.xml", 0, "FAMILY_KEY", "megaavr");
    fixture.set("board_summary.xml", 0, "DEVICE_KEY", "AtMega328p");
    // Renames the second header of board_summary.xml, the board name column, to lower case.
    fixture.columns("board_summary.xml").replace(1, "name");
    fixture.columns("project_template.xml").replace(0, "project_template_key");
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    EXPECT_EQ(item_of<t_board>(catalogue.data().boards(), "UNO")->device()->family()->key(), "MEGAAVR");
    EXPECT_EQ(item_of<t_board>(catalogue.data().boards(), "UNO")->name(), "Uno");
    EXPECT_EQ(catalogue.data().project_templates()->item(0)->key(), "BLINK");
}

// A boolean cell reads true only when its first letter is T or Y in either case. "1", "F", "No"
// and an empty cell all read false.
TEST_F(CatalogueLoad, BooleansReadTrueWhenTheyBeginWithTOrY)
{
    const QList<std::pair<const char *, bool>> cases = {{"True", true}, {"t", true}, {"Yes", true}, {"y", true},
                                                        {"F", false},   {"No", false}, {"1", false}, {"", false}};
    for (int i = 0; i < cases.size(); ++i) {
        // Each row adds language L0, L1, and so on, with the tested text in the fourth column.
        // That column is read into config_compiler.
        fixture.add("computer_language.xml", {QStringLiteral("L%1").arg(i), QStringLiteral("L%1").arg(i), "",
                                              QString::fromLatin1(cases[i].first), "", "", ""});
    }
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(item_of<t_computer_language>(catalogue.data().computer_languages(), QStringLiteral("L%1").arg(i))->config_compiler,
                  cases[i].second)
            << '"' << cases[i].first << '"';
}

// Each list keeps its own order. Boards sort by NAME, link flags by their position column taken as
// a number, and source templates by their last column, also as a number.
TEST_F(CatalogueLoad, RowsComeInTheirListsOrder)
{
    fixture.add("board_summary.xml", {"MEGA", "Mega", "", "OPTIBOOT", "AVRDUDE", "ATMEGA328P", ""});
    fixture.add("board_summary.xml", {"ANY", "Arduino", "", "OPTIBOOT", "AVRDUDE", "ATMEGA328P", ""});
    // Added in the order 10, 9, 2. Text order would put "10" before "2"; numeric order gives 2, 9,
    // 10, all after the fixture's existing flag.
    for (const char *position : {"10", "9", "2"})
        fixture.add("defined_link_flags.xml", {"AVR_SET", QStringLiteral("-l%1").arg(position), position});
    fixture.add("source_template.xml", {"H_FILE", "Header", "", ".h", "", "10"});
    fixture.add("source_template.xml", {"S_FILE", "Assembler", "", ".S", "", "9"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    EXPECT_EQ(names_of(catalogue.data().boards()), (QStringList{"Arduino", "Mega", "Uno"})) << "by NAME";
    const auto *set = item_of<t_file_flag_define>(catalogue.data().file_flag_defines(), "AVR_SET");
    EXPECT_EQ(names_of(set->linker_flags()), (QStringList{"-Wl,--gc-sections", "-l2", "-l9", "-l10"}))
        << "positions are numbers: 9 before 10";
    // The fixture's C template stays first, then position 9 (Assembler) before 10 (Header).
    EXPECT_EQ(names_of(catalogue.data().source_templates()), (QStringList{"C file", "Assembler", "Header"}));
}

// A table without rows loads as an empty list, and such a table may even lack its columns. A link
// row that repeats an existing pair is linked again; pairs are not merged.
TEST_F(CatalogueLoad, EmptyTablesGiveEmptyListsAndLinksMayRepeat)
{
    for (const char *file : {"board_link_script.xml", "defined_hashdef.xml", "compiler_post_link.xml"})
        fixture.rows(file).clear();
    fixture.drop_column("board_link_script.xml", "LINKER_SCRIPT"); // a table without rows needs no columns
    fixture.add("environment_compiler.xml", {"AVR", "AVR_GCC"});
    // The keys are given in lower case and still match the architecture and the programmer.
    fixture.add("environment_programmers.xml", {"avr", "avrdude"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    const auto *architecture = item_of<t_environment>(catalogue.data().environments(), "AVR");
    EXPECT_EQ(catalogue.data().board_link_scripts()->count(), 0);
    // The fixture's pair plus the repeated one gives 2.
    EXPECT_EQ(architecture->compilers()->count(), 2) << "a pair listed twice is linked twice";
    EXPECT_EQ(architecture->programmers()->count(), 2);
    EXPECT_EQ(item_of<t_compiler>(catalogue.data().compilers(), "AVR_GCC")->environments()->count(), 2);
}

// Every base compiler gets its own copy of every flag category. The copy keeps the name but not
// the description, and its control list is that base compiler's category list. An option row is
// attached only to the matching base compiler's copy.
TEST_F(CatalogueLoad, CategoriesAreCopiedToEveryBaseCompiler)
{
    fixture.add("base_compiler.xml", {"CLANG", "Clang", "LLVM"});
    fixture.add("flag_categories.xml", {"WARN", "Warnings", "What is shown"});
    fixture.add("flag_categories.xml", {"DEBUG", "Debugging", "Symbols"});
    fixture.add("base_compiler_flags.xml", {"CLANG", "WARN", "-Weverything"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    // The fixture's one category plus the two added gives 3.
    EXPECT_EQ(data.flag_categories()->count(), 3);
    for (const char *base_key : {"GCC", "CLANG"}) {
        const auto *base = item_of<t_based_compiler>(data.base_compilers(), base_key);
        ASSERT_EQ(base->categories()->count(), 3) << base_key;
        const auto *copy = item_of<t_flag_category>(base->categories(), "WARN");
        EXPECT_EQ(copy->name(), "Warnings");
        EXPECT_EQ(copy->description(), "") << "the description is not copied";
        EXPECT_EQ(copy->control_list(), base->categories());
    }
    EXPECT_EQ(names_of(item_of<t_flag_category>(item_of<t_based_compiler>(data.base_compilers(), "CLANG")->categories(), "WARN")
                           ->options()),
              QStringList{"-Weverything"});
    EXPECT_EQ(item_of<t_flag_category>(item_of<t_based_compiler>(data.base_compilers(), "GCC")->categories(), "WARN")
                  ->options()
                  ->count(),
              0)
        << "an option belongs to its own base compiler's copy only";
    // The master category list never receives options; only the per-base-compiler copies do.
    EXPECT_EQ(item_of<t_flag_category>(data.flag_categories(), "WARN")->options()->count(), 0);
    // The options table keeps every row: the fixture's one plus the CLANG row gives 2.
    EXPECT_EQ(data.base_compiler_flags()->count(), 2);
}

// An empty ENVIRONMENT_KEY on the family still loads. Every link that goes through the family
// comes out null, the name getters fall back to placeholder text, and the architecture gains no
// boards.
TEST_F(CatalogueLoad, AFamilyWithoutArchitectureBreaksTheChainSafely)
{
    fixture.set("family.xml", 0, "ENVIRONMENT_KEY", "");
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    t_installed_data &data = catalogue.data();
    const auto *family = item_of<t_family>(data.families(), "MEGAAVR");
    EXPECT_EQ(family->environment(), nullptr);
    EXPECT_EQ(family->env_name(), "*unknown*");
    const auto *board = item_of<t_board>(data.boards(), "UNO");
    EXPECT_EQ(board->architecture(), nullptr);
    EXPECT_EQ(find_board_build_data(*board, item_of<t_compiler>(data.compilers(), "AVR_GCC")), nullptr)
        << "the caller says \"No build data defined\"";
    EXPECT_EQ(item_of<t_environment>(data.environments(), "AVR")->boards()->count(), 0);

    // Items built on their own with nothing linked also return placeholders. The capitalisation of
    // the placeholder differs between classes, as asserted, so comparisons must match it exactly.
    t_board orphan{t_log_callback()};
    EXPECT_EQ(orphan.architecture(), nullptr);
    EXPECT_EQ(orphan.device_name(), "*Unknown*");
    EXPECT_EQ(orphan.family_name(), "*Unknown*");
    EXPECT_EQ(find_board_build_data(orphan, nullptr), nullptr);
    EXPECT_EQ(t_compiler(t_log_callback()).base_name(), "*Unknown*");
    EXPECT_EQ(t_environment(t_log_callback()).def_compiler_name(), "*unknown*");
    EXPECT_EQ(t_device(t_log_callback()).family_name(), "*unknown*");
    EXPECT_EQ(t_family(t_log_callback()).mfr_name(), "*unknown*");
}

// The first data_info row gives the data version, and extra rows are ignored. No rows, or a value
// that is not a whole number, fail the load with a message quoting the value, and the version
// stays 0.
TEST_F(CatalogueLoad, ADataCounterMustBeANumber)
{
    fixture.add("data_info.xml", {"99"});
    {
        LoadedCatalogue catalogue(fixture);
        ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
        EXPECT_EQ(catalogue.data().get_data_version(), 17) << "only the first row counts";
    }
    // An empty table gives the same message as an empty cell, quoting ''.
    const QList<std::pair<QList<QStringList>, QString>> cases = {
        {{}, "'' is not a valid integer value"},
        {{{"abc"}}, "'abc' is not a valid integer value"},
        {{{""}}, "'' is not a valid integer value"},
    };
    for (const auto &[rows, error] : cases) {
        // Replaces the shared fixture's rows for this case; each iteration builds a new catalogue
        // from it.
        fixture.rows("data_info.xml") = rows;
        LoadedCatalogue catalogue(fixture);
        EXPECT_FALSE(catalogue.ok());
        EXPECT_EQ(catalogue.error(), error);
        EXPECT_EQ(catalogue.data().get_data_version(), 0);
    }
}

// Each fault is built on a fresh fixture. The expected error text and the last list that began
// loading show where the load stopped. Lookup failures list the key, then the list class, then
// "\n\r" and each candidate as [key],[name].
TEST_F(CatalogueLoad, FaultsEndTheLoadWithTheirText)
{
    struct Fault
    {
        // Shown by SCOPED_TRACE so a failure names the fault.
        const char *what;
        // Changes the fresh fixture to produce the fault.
        std::function<void(CatalogueFixture &)> make;
        QString error;
        // Name of the last list that began loading, or nullptr when the fault is found while the
        // tables are read, before any list loads.
        const char *last_loaded;
    };
    const QList<Fault> faults = {
        {"a board's device that does not exist",
         [](CatalogueFixture &f) { f.set("board_summary.xml", 0, "DEVICE_KEY", "NOPE"); },
         "object not located in list: [NOPE] in t_list_device\n\r[ATMEGA328P],[atmega328p]", "board"},
        {"a bootloader is looked up before the programmer",
         [](CatalogueFixture &f) {
             // Both keys are emptied, and the error names the bootloader list: the bootloader is
             // resolved before the programmer.
             f.set("board_summary.xml", 0, "BOOTLOADER_KEY", "");
             f.set("board_summary.xml", 0, "PROGRAMMERS_KEY", "");
         },
         "object not located in list: [] in t_list_bootloader\n\r[OPTIBOOT],[optiboot]", "board"},
        {"an architecture without a default compiler",
         [](CatalogueFixture &f) { f.set("environment.xml", 0, "COMPILERS_KEY", ""); },
         "object not located in list: [] in t_list_compiler\n\r[AVR_GCC],[avr-gcc]", "environments"},
        {"a check: an architecture field naming no field",
         [](CatalogueFixture &f) { f.set("environment_field.xml", 0, "NAME", "speed"); },
         "object not located in list: [speed] in t_list_fieldname\n\r[part],[part]", "environment field"},
        {"a check: a project template of no language",
         [](CatalogueFixture &f) { f.set("project_template.xml", 0, "COMPUTER_LANGUAGE_KEY", "COBOL"); },
         "object not located in list: [COBOL] in t_list_computer_language\n\r[C],[C]", "project_templates"},
        {"a template for a programmer its architecture does not list",
         [](CatalogueFixture &f) { f.rows("environment_programmers.xml").clear(); },
         "object not located in list: [AVRDUDE] in t_list_programmer\n\r", "progrmmer flags"},
        {"a memory type that is none of the three",
         [](CatalogueFixture &f) { f.set("environment_programmers_flags.xml", 0, "MEMORY_TYPE", "Flash"); },
         "Unknown programmer memory type : Flash", "progrmmer flags"},
        {"a missing column",
         [](CatalogueFixture &f) { f.drop_column("compilers.xml", "LINKER_EXE"); },
         "Field 'LINKER_EXE' not found in compilers.xml", "compilers"},
        {"a missing order column",
         [](CatalogueFixture &f) { f.drop_column("device.xml", "NAME"); }, "Field 'NAME' not found in device.xml", nullptr},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.what);
        // A new fixture per fault, so the faults never add up and the test's own fixture stays
        // untouched.
        CatalogueFixture broken;
        fault.make(broken);
        LoadedCatalogue catalogue(broken);
        EXPECT_FALSE(catalogue.ok());
        EXPECT_EQ(catalogue.error(), fault.error);
        const QStringList loaded = loading_lines(catalogue.log());
        if (fault.last_loaded)
            EXPECT_EQ(loaded.value(loaded.size() - 1), fault.last_loaded);
        else
            EXPECT_TRUE(loaded.isEmpty()) << "no list loads before every table is read";
    }
}

// Every table file must be present and readable. A missing file fails before any list loads, even
// when no list reads it, and the error names the file. A damaged file in a loaded cache makes a
// later reload fail, again naming the file.
TEST_F(CatalogueLoad, EveryTableFileMustBeThereAndReadable)
{
    // No list reads this one, yet a cache without it is not a catalogue.
    fixture.drop_table("compiler_device.xml");
    LoadedCatalogue missing(fixture);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains("compiler_device.xml")) << missing.error().toStdString();
    EXPECT_TRUE(loading_lines(missing.log()).isEmpty());

    CatalogueFixture damaged_fixture;
    LoadedCatalogue damaged(damaged_fixture);
    ASSERT_TRUE(damaged.ok());
    // Overwrites family.xml in the cache the loaded catalogue used, so the next read of that file
    // gets text that is not a data packet.
    QFile file(damaged.cache_dir() + "/family.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a datapacket");
    file.close();
    // Rebuilds the lists over the same cache directory; load_all then has to read the damaged file
    // again.
    damaged.data().create_lists(damaged.cache_dir());
    QString error;
    EXPECT_FALSE(damaged.data().load_all(error));
    EXPECT_TRUE(error.contains("family.xml")) << error.toStdString();
}

// After the load, environment_field.xml holds exactly the two rows the fixture gave, and
// file_flags.xml its one. Loading does not add rows to the tables it reads.
TEST_F(CatalogueLoad, TheArchitectureFieldsAreReadOnce)
{
    fixture.add("environment_field.xml", {"AVR", "part"});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    EXPECT_EQ(catalogue.data().table_module()->table("environment_field.xml")->row_count(), 2);
    EXPECT_EQ(catalogue.data().table_module()->table("file_flags.xml")->row_count(), 1);
}

// The output type column is read in any case: PROGRAM gives 0, EEPROM 1 and ELF 2. An unknown type
// is read as 0 and logged with the file and compiler. A file's key is the compiler key followed by
// the type text as written.
TEST_F(CatalogueLoad, OutputTypesAreNamedInAnyCaseAndAnUnknownOneIsReported)
{
    const QList<std::pair<const char *, int>> cases = {{"PROGRAM", 0}, {"EEPROM", 1}, {"eeprom", 1}, {"Elf", 2}, {"hex", 0}};
    // The fixture's own row is cleared first, so the files line up one to one with cases and
    // item(i) matches cases[i].
    fixture.rows("compiler_output_files.xml").clear();
    for (const auto &[type, expected] : cases)
        fixture.add("compiler_output_files.xml", {"AVR_GCC", "AVR", type, QStringLiteral("out.%1").arg(type)});
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    const t_list_of_nodes *files = item_of<t_compiler>(catalogue.data().compilers(), "AVR_GCC")->output_files();
    ASSERT_EQ(files->count(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const auto *file = static_cast<const t_compiler_output_file *>(files->item(i));
        EXPECT_EQ(file->output_type(), cases[i].second) << cases[i].first;
        EXPECT_EQ(file->key(), QStringLiteral("AVR_GCC") + cases[i].first);
        // filename() and name() return the same text.
        EXPECT_EQ(file->filename(), file->name());
    }
    EXPECT_TRUE(catalogue.log().contains("Unknown compiler output type : hex (out.hex of compiler AVR_GCC), read as PROGRAM"))
        << catalogue.log().join('\n').toStdString();
}

// Resetting the catalogue announces each removal through the refresh manager while the item, its
// list's owner node and a board's links are still readable. A tree's handler does exactly these
// reads.
TEST_F(CatalogueLoad, FreeingTheCatalogueAnnouncesItemsWhileTheyAreWhole)
{
    LoadedCatalogue catalogue(fixture);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    // What a tree does on a removal: read the item and the node the list belongs to.
    QStringList removed;
    // Ignores adds and changes. For a removal it builds "name@owner" and, for a board, appends its
    // device and family names, giving "Uno@boards" followed by "atmega328p" and "megaAVR".
    t_frame_notifiable tree([&](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) {
        if (kind != t_change_kind::removed)
            return;
        const t_node_able *owner = list->owner_node();
        QString links;
        if (const auto *board = qobject_cast<t_board *>(item))
            links = board->device_name() + board->family_name();
        removed.append(item->name() + QLatin1Char('@') + (owner ? owner->name() : QString()) + links);
    });
    // Only registered watchers receive the notifications that the reset below sends.
    tree.register_with(refresh_manager());
    catalogue.reset();
    EXPECT_TRUE(removed.contains("Uno@boardsatmega328pmegaAVR")) << removed.join('\n').toStdString();
    // A group node is announced as an item of its owning item's child list, so its owner is the
    // architecture.
    EXPECT_TRUE(removed.contains("boards@AVR")) << "a group node is announced by its item's child list";
}
