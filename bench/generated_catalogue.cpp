/*
 * Builds a catalogue cache folder for a requested number of boards. stand_in_tables gathers the
 * fixture tables keyed by file name and adds a data_info.xml table holding one DATA_COUNTER row of
 * 1. grow then appends devices, programmers, their flag templates and boards to those named
 * tables, so every row for one file collects in one table. write_generated_catalogue turns each
 * table into XML text, loads that into a t_buf_dataset_quorbix and saves it in the folder under
 * the table's name.
 */
#include "generated_catalogue.h"

#include "tables/buf_utils.h"
#include "standin/catalogue/fixture_content.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace {

// QMap::insert replaces an entry with the same key, so a later fixture of the same name wins, and
// data_info.xml, inserted last, replaces any fixture of that name.
QMap<QString, t_fixture_table> stand_in_tables()
{
    QMap<QString, t_fixture_table> tables;
    for (const t_fixture_table &table : make_fixture_tables())
        tables.insert(table.name, table);
    t_fixture_table info(QStringLiteral("data_info.xml"), {QStringLiteral("DATA_COUNTER")});
    info.add({QStringLiteral("1")});
    tables.insert(info.name, info);
    return tables;
}

// One device for every 10 boards, one programmer for every 50, each programmer with a program
// and an EEPROM template; seven field values a board, two a device.
void grow(QMap<QString, t_fixture_table> &tables, int boards)
{
    // std::max keeps at least one device and one programmer, so the modulo by devices and
    // programmers in the board loop never divides by zero; 500 boards give 50 devices and 10
    // programmers, 5 boards give 1 and 1.
    const int devices = std::max(1, boards / 10);
    const int programmers = std::max(1, boards / 50);
    const QStringList families{"MEGAAVR", "SAM3X", "STM32F1", "MSP430G2", "X86_64"};
    for (int d = 0; d < devices; ++d) {
        const QString key = QStringLiteral("DEV_%1").arg(d);
        // Families cycle by d % 5, so DEV_0 and DEV_5 are both MEGAAVR.
        tables["device.xml"].add({key, QStringLiteral("device %1").arg(d), QString(), families.at(d % families.size())});
        tables["device_field_data.xml"].add({key, QStringLiteral("part"), QStringLiteral("p%1").arg(d)});
        // arg(d, 6, 16) writes d in hexadecimal, right-aligned in six places padded with spaces,
        // so d = 255 gives "0x    ff".
        tables["device_field_data.xml"].add({key, QStringLiteral("signature"), QStringLiteral("0x%1").arg(d, 6, 16)});
    }
    for (int p = 0; p < programmers; ++p) {
        const QString key = QStringLiteral("PROG_%1").arg(p);
        tables["programmers.xml"].add({key, QStringLiteral("programmer %1").arg(p), QStringLiteral("avrdude"),
                                       QStringLiteral("avrdude")});
        // Every programmer is tied to the AVR environment and gets two flag rows, PROGRAM and
        // EEPROM, whose templates use the $(_DEVICE_part) and $(FILENAME) placeholders.
        tables["environment_programmers.xml"].add({QStringLiteral("AVR"), key});
        tables["environment_programmers_flags.xml"].add(
            {QStringLiteral("AVR"), key, QStringLiteral("PROGRAM"), QStringLiteral("-p$(_DEVICE_part) -Uflash:w:$(FILENAME):i")});
        tables["environment_programmers_flags.xml"].add(
            {QStringLiteral("AVR"), key, QStringLiteral("EEPROM"), QStringLiteral("-p$(_DEVICE_part) -Ueeprom:w:$(FILENAME):i")});
    }
    const QStringList fields{"build_mcu", "build_f_cpu", "build_board", "build_variant", "upload_protocol", "upload_speed",
                             "upload_maximum_size"};
    for (int b = 0; b < boards; ++b) {
        const QString key = QStringLiteral("BOARD_%1").arg(b);
        // Board b refers to PROG_(b % programmers) and DEV_(b % devices); with 500 boards, board
        // 123 gets PROG_3 and DEV_23, so both keys always name rows written above.
        tables["board_summary.xml"].add({key, QStringLiteral("board %1").arg(b), QStringLiteral("A generated board."),
                                         QStringLiteral("OPTIBOOT"), QStringLiteral("PROG_%1").arg(b % programmers),
                                         QStringLiteral("DEV_%1").arg(b % devices), QString()});
        for (const QString &field : fields)
            tables["board_field_data.xml"].add({key, field, QStringLiteral("%1 of %2").arg(field).arg(b)});
    }
}

} // namespace

void write_generated_catalogue(const QString &folder, int boards)
{
    QMap<QString, t_fixture_table> tables = stand_in_tables();
    grow(tables, boards);
    // std::as_const keeps the range-for from detaching the shared QMap.
    for (const t_fixture_table &table : std::as_const(tables)) {
        t_buf_dataset_quorbix data;
        // Each table passes through its XML text into a dataset so that save_table_in writes it in
        // the format the client's cache reads.
        load_table_from_xml_text(data, table.to_xml());
        save_table_in(data, folder, table.name);
    }
}
