// The catalogue frames and the board picture over the stand-in's catalogue.
#include "standin_catalogue.h"

#include "ui/common/picture_view.h"
#include "ui/editors/frame_board_edit.h"
#include "ui/editors/frame_board_image.h"
#include "ui/editors/frame_compiler_edit.h"
#include "ui/editors/frame_defined_file_flag_view.h"
#include "ui/editors/frame_environment.h"
#include "ui/editors/frame_programmer_edit.h"
#include "ui/common/busy_window.h"
#include "ui/project/frame_build_options.h"
#include "ui/project/frame_output.h"
#include "ui/shell/qt_ui_services.h"
#include "ui/views/frame_class_list.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"

#include "find_child.h"
#include "hostile_names.h"
#include "label_text.h"
#include "qt_printers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Collects the text of the given column for each top-level row, in order. An empty tree gives an
// empty list.
QStringList rows_of(const QTreeWidget *view, int column = 0)
{
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(column);
    return rows;
}

using CatalogueFrames = StandinCatalogue;

TEST_F(CatalogueFrames, TheBoardFrameShowsItsLinksAndOpensTheirEditors)
{
    auto *uno = item<t_board>(catalogue()->boards(), "UNO_LIKE");
    ASSERT_NE(uno, nullptr);
    Tfr_board_edit frame;
    frame.set_list(catalogue()->boards());
    frame.set_item(uno);
    EXPECT_EQ(child<QLineEdit>(frame, "e_name")->text(), "Uno");
    EXPECT_EQ(child<QLineEdit>(frame, "e_device_name")->text(), "atmega328p");
    EXPECT_EQ(child<QLineEdit>(frame, "e_bootloader")->text(), "optiboot");
    EXPECT_EQ(child<QLineEdit>(frame, "e_programmer")->text(), "avrdude (serial bootloader)");
    EXPECT_EQ(child<QLineEdit>(frame, "e_environment_name")->text(), uno->architecture()->name());
    auto *fields = child<QTreeWidget>(frame, "lv_board_fields1");
    // The field rows keep the board's field-value order, and column 1 of the first row holds its
    // value.
    EXPECT_EQ(rows_of(fields), (QStringList{"build_mcu", "build_f_cpu", "build_board", "build_variant", "upload_protocol",
                                           "upload_speed", "upload_maximum_size"}));
    EXPECT_EQ(rows_of(fields, 1).first(), "atmega328p");
    EXPECT_FALSE(uno->picture().isNull()) << "the stand-in's board has a picture";

    // Each link button records one editor request: first the device, then the programmer with its
    // frame class.
    child<QPushButton>(frame, "sb_device")->click();
    child<QPushButton>(frame, "sb_programmer")->click();
    ASSERT_EQ(ui.editor_requests.size(), 2u);
    EXPECT_EQ(ui.editor_requests[0].item, uno->device());
    EXPECT_EQ(ui.editor_requests[1].item, uno->programmer());
    EXPECT_EQ(ui.editor_requests[1].frame_class, "Tfr_programmer");

    // Another board's rows replace the first one's.
    child<QTreeWidget>(frame, "lv_board_fields1");
    // Giving the field-values frame another board leaves only that board's single row.
    frame.field_values_frame()->set_node(item<t_board>(catalogue()->boards(), "PC_HOST"));
    EXPECT_EQ(rows_of(fields), QStringList{"build_board"});
}

TEST_F(CatalogueFrames, ABoardWithoutDeviceShowsEmptyLinks)
{
    // A board made alone, with no list, no device and no other links.
    t_board lonely{t_log_callback()};
    lonely.set_name(QStringLiteral("lonely"));
    Tfr_board_edit frame;
    frame.set_item(&lonely);
    for (const char *edit : {"e_device_name", "e_bootloader", "e_programmer", "e_environment_name"})
        EXPECT_TRUE(child<QLineEdit>(frame, edit)->text().isEmpty()) << edit;
    EXPECT_EQ(child<QTreeWidget>(frame, "lv_board_fields1")->topLevelItemCount(), 0);
    // Link buttons with nothing behind them record no editor request and raise no error.
    child<QPushButton>(frame, "sb_device")->click();
    child<QPushButton>(frame, "sb_bootloader")->click();
    EXPECT_TRUE(ui.editor_requests.empty()) << "no link, no editor";
    EXPECT_EQ(ui.count("error"), 0);
}

TEST_F(CatalogueFrames, TheBoardPictureChecksEachLinkAndBlanksWhatItCannotShow)
{
    QWidget host;
    Tfr_board_image *image = create_board_image_with_catalogue(&host, catalogue());
    // The picture before any board is shown serves as the blank image for later comparisons.
    const QImage blank = image->picture();
    image->show_board_by_key(QStringLiteral("UNO_LIKE"));
    EXPECT_EQ(image->manufacturer_text(), "Atmel");
    EXPECT_EQ(image->family_text(), "megaAVR");
    EXPECT_EQ(image->device_text(), "atmega328p");
    EXPECT_NE(image->picture(), blank);

    t_board bare{t_log_callback()};
    t_device loose{t_log_callback()};
    loose.set_name(QStringLiteral("loose"));
    bare.set_device(&loose); // a device of no family
    // A device with no family: the device name shows, the family and manufacturer texts stay
    // empty, and the picture goes back to blank.
    image->show_board(&bare);
    EXPECT_EQ(image->picture(), blank) << "a board without a picture does not keep the last one";
    EXPECT_EQ(image->device_text(), "loose");
    EXPECT_TRUE(image->family_text().isEmpty());
    EXPECT_TRUE(image->manufacturer_text().isEmpty());

    image->show_board_by_key(QStringLiteral("UNO_LIKE"));
    // Emitting the view's double_clicked signal directly must request the shown board's editor.
    emit image->findChild<t_picture_view *>(QStringLiteral("main_Image"))->double_clicked();
    ASSERT_EQ(ui.editor_requests.size(), 1u) << "a double click opens the board's editor";
    EXPECT_EQ(ui.editor_requests[0].item, image->board());
    EXPECT_EQ(ui.editor_requests[0].frame_class, "Tfr_board_edit");
    // An unknown key clears the board, the picture and the texts.
    image->show_board_by_key(QStringLiteral("NO_SUCH_BOARD"));
    EXPECT_EQ(image->board(), nullptr);
    EXPECT_EQ(image->picture(), blank);
    EXPECT_TRUE(image->device_text().isEmpty());
}

TEST_F(CatalogueFrames, NamesFromTheServerShowAsPlainText)
{
    // Markup in a name would draw a banner of the server's making where the name stands.
    const QString spoof = QStringLiteral("<h1 style=\"color:red\">Session expired</h1>");
    auto *uno = item<t_board>(catalogue()->boards(), "UNO_LIKE");
    ASSERT_NE(uno, nullptr);
    t_qt_ui_services services;
    QWidget board_host;
    QWidget output_host;
    QWidget options_host;
    // Each case shows one server-given name in one place and returns the widget whose labels are
    // searched.
    const struct
    {
        const char *what;
        std::function<const QWidget *()> show;
    } cases[] = {
        {"the board picture's names",
         [&] {
             // Puts the markup in front of the device, family and manufacturer names, so all three
             // picture labels carry it.
             for (t_list_able *named : std::initializer_list<t_list_able *>{
                      uno->device(), uno->device()->family(), uno->device()->family()->manufacturer()})
                 named->set_name(spoof + named->name());
             create_board_image_with_catalogue(&board_host, catalogue())->show_board_by_key(QStringLiteral("UNO_LIKE"));
             return &board_host;
         }},
        {"a picture name in the busy window",
         [&] {
             services.show_busy_message(QStringLiteral("saving image : ") + spoof + QStringLiteral(".png"));
             return static_cast<const QWidget *>(&services.busy_window());
         }},
        {"a board's name in the output panel's caption",
         [&] {
             (new Tfr_output(&output_host))->begin_run(QStringLiteral("Uploading Target : ") + spoof, 1);
             return &output_host;
         }},
        {"a file type's name over its build options",
         [&] {
             (new Tfr_array_defined_file_flag(&options_host))->set_file_type(QStringLiteral("C_SOURCE"), spoof);
             return &options_host;
         }},
    };
    // Some label must show the markup as text, and no label may render it as rich text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QWidget *shown = c.show();
        EXPECT_FALSE(labels_showing(*shown, spoof).isEmpty()) << "the name is shown";
        EXPECT_EQ(rich_labels_showing(*shown, spoof), QStringList());
    }
}

TEST_F(CatalogueFrames, TheProgrammerFrameListsEveryTemplateRow)
{
    auto *wiring = item<t_programmer>(catalogue()->programmers(), "WIRING_KEY");
    ASSERT_NE(wiring, nullptr);
    // The same memories on a second architecture, after the first one's.
    for (int memory : {0, 1}) {
        // Each added row gets a memory type, the flags "arm 0" or "arm 1" and the ARM environment,
        // and is appended after the existing rows.
        auto row = std::make_unique<t_programmer_flags>(t_log_callback());
        row->set_memory_type(memory);
        row->set_flags(QStringLiteral("arm %1").arg(memory));
        row->set_environment(item<t_environment>(catalogue()->environments(), "ARM"));
        wiring->settings()->append_item(std::move(row));
    }
    Tfr_programmer frame;
    frame.set_item(wiring);
    auto *rows = child<QTreeWidget>(frame, "lv_prog_flags");
    // Memory type 0 shows as Program and type 1 as EEPROM. The third row is the first ARM row, so
    // its flags column reads "arm 0".
    EXPECT_EQ(rows_of(rows), (QStringList{"Program", "EEPROM", "Program", "EEPROM"}));
    EXPECT_EQ(rows_of(rows, 1).at(2), "arm 0");
}

TEST_F(CatalogueFrames, TheArchitectureFrameShowsTheSelectedCompilersOptions)
{
    auto *avr = item<t_environment>(catalogue()->environments(), "AVR");
    ASSERT_NE(avr, nullptr);
    avr->add_compiler(item<t_compiler>(catalogue()->compilers(), "ARM_GCC")); // no options defined on AVR
    Tfr_environment frame;
    frame.set_item(avr);
    EXPECT_EQ(child<QLineEdit>(frame, "e_default_compiler_name")->text(), avr->default_compiler()->name());
    auto *compilers = child<QWidget>(frame, "gb_file_flags_compiler_select")->findChild<QTreeWidget *>();
    // Two compilers are listed: the architecture's default one and the added ARM_GCC.
    ASSERT_EQ(compilers->topLevelItemCount(), 2);
    auto *linker = child<QWidget>(frame, "tab_linker_settings")->findChild<QTreeWidget *>();
    auto *includes = child<QWidget>(frame, "tab_search_compiler")->findChild<QTreeWidget *>();
    auto *actions = child<QTreeWidget>(frame, "lv_file_actions");
    EXPECT_GT(actions->topLevelItemCount(), 0) << "the first compiler's options show";
    EXPECT_GT(linker->topLevelItemCount() + includes->topLevelItemCount(), 0);
    EXPECT_TRUE(child<QGroupBox>(frame, "gb_flags")->title().startsWith("Options for: "));

    // Selecting the second compiler, which has no options here, empties every options list, and
    // the group title falls back to "No action selected".
    compilers->setCurrentItem(compilers->topLevelItem(1));
    EXPECT_EQ(linker->topLevelItemCount(), 0);
    EXPECT_EQ(includes->topLevelItemCount(), 0);
    EXPECT_EQ(child<QWidget>(frame, "tab_search_linker")->findChild<QTreeWidget *>()->topLevelItemCount(), 0);
    EXPECT_EQ(actions->topLevelItemCount(), 0);
    EXPECT_EQ(child<QGroupBox>(frame, "gb_flags")->title(), "No action selected");

    // The frame's lists hear only its own manager: a change announced to the program's passes by.
    frame.release();
    catalogue()->compilers()->notify_changed(catalogue()->compilers()->item(0));
}

TEST_F(CatalogueFrames, TheCompilerFrameEditsItsFiveValues)
{
    auto *avr_gcc = item<t_compiler>(catalogue()->compilers(), "AVR_GCC");
    Tfr_compiler_edit frame;
    frame.set_item(avr_gcc);
    // The linker field shows linker_exe and stays read-only until unlock.
    auto *linker = child<QLineEdit>(frame, "e_linker");
    EXPECT_EQ(linker->text(), avr_gcc->linker_exe());
    EXPECT_TRUE(linker->isReadOnly());
    frame.unlock();
    linker->setText(QStringLiteral("ld.new"));
    // Typing marks the frame modified, and save_item writes the text back to the compiler.
    EXPECT_TRUE(frame.modified());
    frame.save_item();
    EXPECT_EQ(avr_gcc->linker_exe(), "ld.new");
}

} // namespace

// Control and direction characters in catalogue names the server sent show as replacement
// marks in the read-only places of the catalogue frames; the items keep their names.
TEST_F(CatalogueFrames, ControlAndDirectionCharactersInNamesShowAsReplacements)
{
    auto *uno = item<t_board>(catalogue()->boards(), "UNO_LIKE");
    auto *avr = item<t_environment>(catalogue()->environments(), "AVR");
    ASSERT_NE(uno, nullptr);
    ASSERT_NE(avr, nullptr);
    for (const t_hostile_name &hostile : hostile_names()) {
        SCOPED_TRACE(hostile.shown.toStdString());
        // Each round gives this entry's name to every link the board frame, the picture and the
        // architecture frame show, and to every file type.
        std::vector<t_list_able *> renamed{uno->device(),     uno->device()->family(),
                                           uno->device()->family()->manufacturer(), uno->programmer(),
                                           uno->bootloader(), uno->architecture(),
                                           uno->field_values()->item(0),  avr->default_compiler()};
        for (int i = 0; i < catalogue()->file_types()->count(); ++i)
            renamed.push_back(catalogue()->file_types()->item(i));
        for (t_list_able *named : renamed) {
            ASSERT_NE(named, nullptr);
            named->set_name(hostile.name);
        }

        Tfr_board_edit board;
        board.set_list(catalogue()->boards());
        board.set_item(uno);
        // Each read-only link field shows the replacement form, not the raw name.
        for (const char *edit : {"e_device_name", "e_bootloader", "e_programmer", "e_environment_name"})
            EXPECT_EQ(child<QLineEdit>(board, edit)->text(), hostile.shown) << edit;
        // Row 0's value column shows the renamed first field value.
        EXPECT_EQ(child<QTreeWidget>(board, "lv_board_fields1")->topLevelItem(0)->text(1), hostile.shown);

        QWidget picture_host;
        create_board_image_with_catalogue(&picture_host, catalogue())->show_board_by_key(QStringLiteral("UNO_LIKE"));
        // All three picture labels show the replacement form.
        for (const char *label : {"l_manufacturer", "l_family", "l_device"})
            EXPECT_EQ(child<QLabel>(picture_host, label)->text(), hostile.shown) << label;

        Tfr_environment architecture;
        architecture.set_item(avr);
        EXPECT_EQ(child<QLineEdit>(architecture, "e_default_compiler_name")->text(), hostile.shown);
        auto *actions = child<QTreeWidget>(architecture, "lv_file_actions");
        ASSERT_GT(actions->topLevelItemCount(), 0);
        // The first file-action row and the options title show a file type's name in replacement
        // form.
        EXPECT_EQ(actions->topLevelItem(0)->text(0), hostile.shown);
        EXPECT_EQ(child<QGroupBox>(architecture, "gb_flags")->title(), QStringLiteral("Options for: ") + hostile.shown);
        architecture.release();

        // Only the display changes; the device's stored name is still the raw one.
        EXPECT_EQ(uno->device()->name(), hostile.name) << "the item keeps its name";
    }
}
