// Loading a server's catalogue from its cache folder, next to the floor for it: one pass of the
// XML reader over the same files (read, unscrambled, every attribute value read as text).
// The catalogue is the stand-in's, grown to the number of boards given.
#include "generated_catalogue.h"

#include "model/catalogue/data_module_wiring.h"
#include "model/catalogue/installed_data.h"
#include "tables/buf_utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// A cache folder per catalogue size, written once.
const QString &cache_folder(int boards)
{
    // folders owns the temporary directories, so each stays on disk until the process ends; paths
    // keeps their paths in a map whose nodes never move, so the returned reference stays valid as
    // other sizes are added.
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    static std::map<int, QString> paths;
    // Only the first request for a size writes the catalogue; later benchmarks with the same size
    // reuse the folder.
    if (!folders.count(boards)) {
        auto folder = std::make_unique<QTemporaryDir>();
        write_generated_catalogue(folder->path(), boards);
        paths[boards] = folder->path();
        folders[boards] = std::move(folder);
    }
    return paths[boards];
}

// Counts rows across every .xml table in the folder by opening each with the table reader; it is
// called after the timed loop, so its cost is not measured.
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
    // Each iteration builds a fresh catalogue, so construction, create_lists and load_all are all
    // timed.
    for (auto _ : state) {
        auto catalogue = std::make_unique<t_installed_data>(t_log_callback());
        catalogue->create_lists(folder);
        QString error;
        if (!catalogue->load_all(error))
            state.SkipWithError(error.toUtf8().constData());
        // Freeing is paused out of this figure; BM_CatalogueFree times it alone.
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows_in(folder));
    // The board count is the N that Complexity(oN) fits the times against.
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
        // Building and loading are untimed here, and load_all's result is not checked; only reset
        // is measured.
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
    // The file list is taken once, outside the timed loop.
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
                    // Summing the value sizes makes the reader produce each attribute value;
                    // DoNotOptimize keeps the sum, and so the pass, from being dropped.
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

// Each size's folder is written on first use, outside any timed region.
BENCHMARK(BM_CatalogueLoad)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CatalogueTables)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RawXmlPass)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CatalogueFree)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
