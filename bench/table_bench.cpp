/*
 * Times a table of 10,000 rows and 20 columns as it goes to XML, comes back from it, is saved to a
 * file and is opened again, next to one bare pass of the XML reader over the same bytes. One XML
 * document, made once on first use, gives every case its byte count, so their throughputs compare
 * alike.
 */
#include "tables/buf_utils.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

constexpr int row_count = 10000;
constexpr int column_count = 20;

t_buf_dataset_quorbix make_table()
{
    t_buf_dataset_quorbix table;
    QList<t_field_def> fields;
    for (int c = 0; c < column_count; ++c)
        fields.append({QStringLiteral("COLUMN_%1").arg(c), 100});
    // An extra column of width 1, under field_deleted_column; the loop below sets only the first
    // 20 columns of each row, so this one is never given a value.
    fields.append({field_deleted_column, 1});
    table.define_columns(fields);
    for (int r = 0; r < row_count; ++r) {
        table.append();
        for (int c = 0; c < column_count; ++c)
            table.set_value(c, QStringLiteral("value %1 of row %2").arg(c).arg(r));
    }
    return table;
}

const QByteArray &document()
{
    // Made once, on the first call, from a table of its own, so that no case's timed loop pays for
    // making it.
    static const QByteArray bytes = [] {
        auto table = make_table();
        return dataset_to_xml(table);
    }();
    return bytes;
}

void BM_TableToXml(benchmark::State &state)
{
    // The table is made before the loop, so only the conversion is timed.
    auto table = make_table();
    for (auto _ : state)
        benchmark::DoNotOptimize(dataset_to_xml(table));
    state.SetBytesProcessed(state.iterations() * document().size());
}

void BM_TableFromXml(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh table each round, so that each load starts from an empty one.
        t_buf_dataset_quorbix table;
        load_dataset_from_xml(table, document());
        benchmark::DoNotOptimize(table.row_count());
    }
    state.SetBytesProcessed(state.iterations() * document().size());
}

// The floor for the load above: one pass of the XML reader over the same bytes, reading every
// attribute value as text.
void BM_RawXmlParse(benchmark::State &state)
{
    for (auto _ : state) {
        QXmlStreamReader xml(document());
        qsizetype values = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                for (const auto &a : xml.attributes())
                    values += a.value().size();
            }
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * document().size());
}

void BM_TableSaveFile(benchmark::State &state)
{
    QTemporaryDir dir;
    auto table = make_table();
    for (auto _ : state)
        benchmark::DoNotOptimize(save_table_in(table, dir.path(), QStringLiteral("bench.xml")));
    state.SetBytesProcessed(state.iterations() * document().size());
}

void BM_TableOpenFile(benchmark::State &state)
{
    QTemporaryDir dir;
    auto table = make_table();
    // Saved once before the loop, so that each round only opens and reads the file.
    save_table_in(table, dir.path(), QStringLiteral("bench.xml"));
    for (auto _ : state) {
        t_buf_dataset_quorbix loaded;
        open_table_in(loaded, dir.path(), QStringLiteral("bench.xml"));
        benchmark::DoNotOptimize(loaded.row_count());
    }
    state.SetBytesProcessed(state.iterations() * document().size());
}

} // namespace

BENCHMARK(BM_TableToXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFromXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableOpenFile)->Unit(benchmark::kMillisecond);
