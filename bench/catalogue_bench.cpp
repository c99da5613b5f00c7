// Loading a server's catalogue from its cache folder, next to the floor for it: one pass of the
// XML reader over the same files (read, unscrambled, every attribute value read as text).
// The catalogue is the stand-in's, grown to the number of boards given, with devices, field
// values and programmers (and their command templates) in proportion.
#include "model/catalogue/data_module_wiring.h"
#include "model/catalogue/installed_data.h"
#include "model/tables/buf_utils.h"
#include "standin/catalogue/fixture_content.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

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
    const int devices = std::max(1, boards / 10);
    const int programmers = std::max(1, boards / 50);
    const QStringList families{"MEGAAVR", "SAM3X", "STM32F1", "MSP430G2", "X86_64"};
    for (int d = 0; d < devices; ++d) {
        const QString key = QStringLiteral("DEV_%1").arg(d);
        tables["device.xml"].add({key, QStringLiteral("device %1").arg(d), QString(), families.at(d % families.size())});
        tables["device_field_data.xml"].add({key, QStringLiteral("part"), QStringLiteral("p%1").arg(d)});
        tables["device_field_data.xml"].add({key, QStringLiteral("signature"), QStringLiteral("0x%1").arg(d, 6, 16)});
    }
    for (int p = 0; p < programmers; ++p) {
        const QString key = QStringLiteral("PROG_%1").arg(p);
        tables["programmers.xml"].add({key, QStringLiteral("programmer %1").arg(p), QStringLiteral("avrdude"),
                                       QStringLiteral("avrdude")});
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
        tables["board_summary.xml"].add({key, QStringLiteral("board %1").arg(b), QStringLiteral("A generated board."),
                                         QStringLiteral("OPTIBOOT"), QStringLiteral("PROG_%1").arg(b % programmers),
                                         QStringLiteral("DEV_%1").arg(b % devices), QString()});
        for (const QString &field : fields)
            tables["board_field_data.xml"].add({key, field, QStringLiteral("%1 of %2").arg(field).arg(b)});
    }
}

// A cache folder per catalogue size, written once.
const QString &cache_folder(int boards)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    static std::map<int, QString> paths;
    if (!folders.count(boards)) {
        auto folder = std::make_unique<QTemporaryDir>();
        QMap<QString, t_fixture_table> tables = stand_in_tables();
        grow(tables, boards);
        for (const t_fixture_table &table : std::as_const(tables)) {
            t_buf_dataset_quorbix data;
            load_table_from_xml_text(data, table.to_xml());
            save_table_in(data, folder->path(), table.name);
        }
        paths[boards] = folder->path();
        folders[boards] = std::move(folder);
    }
    return paths[boards];
}

qint64 rows_in(const QString &folder)
{
    qint64 rows = 0;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        t_buf_dataset_quorbix table;
        open_table_in(table, folder, file);
        rows += table.row_count();
    }
    return rows;
}

void BM_CatalogueLoad(benchmark::State &state)
{
    const QString &folder = cache_folder(int(state.range(0)));
    for (auto _ : state) {
        auto catalogue = std::make_unique<t_installed_data>(t_log_callback());
        catalogue->create_lists(folder);
        QString error;
        if (!catalogue->load_all(error))
            state.SkipWithError(error.toUtf8().constData());
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows_in(folder));
    state.SetComplexityN(state.range(0));
}

// The first half of the load: every table read and ordered, no list loaded.
void BM_CatalogueTables(benchmark::State &state)
{
    const QString &folder = cache_folder(int(state.range(0)));
    for (auto _ : state) {
        Tdata_module_wiring tables;
        QString error;
        if (!tables.load_all(error, folder))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.SetComplexityN(state.range(0));
}

void BM_CatalogueFree(benchmark::State &state)
{
    const QString &folder = cache_folder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<t_installed_data>(t_log_callback());
        catalogue->create_lists(folder);
        QString error;
        catalogue->load_all(error);
        state.ResumeTiming();
        catalogue.reset();
    }
    state.SetComplexityN(state.range(0));
}

void BM_RawXmlPass(benchmark::State &state)
{
    const QString &folder = cache_folder(int(state.range(0)));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files);
    for (auto _ : state) {
        qsizetype values = 0;
        for (const QString &name : files) {
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            scramble_bytes(bytes);
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement) {
                    for (const auto &a : xml.attributes())
                        values += a.value().size();
                }
            }
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_CatalogueLoad)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CatalogueTables)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RawXmlPass)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CatalogueFree)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
