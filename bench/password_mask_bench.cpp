// Masking the login's password in a long text a server sent (an error message, say): the mask
// keeps only a digest of the password, so the text is searched with a rolling hash and the
// digest is asked only where that matches. With a digest per position, a 1 MB message took
// 3.7 s in the sanitizer build; searched this way it takes 0.1 s there. The search folds the
// letter case and steps over line ends as it goes, in one pass: a long output of short lines
// (the output panel's records) costs what one text of its size does.
#include "model/password_mask.h"

#include <benchmark/benchmark.h>

namespace {

const QString typed = QStringLiteral("Open_sesame_7");

void mask_long_text(benchmark::State &state)
{
    const t_password_mask mask(typed);
    const QString text = QString(state.range(0), QLatin1Char('x')) + QStringLiteral("OPEN_SES\r\name_7");
    for (auto _ : state)
        benchmark::DoNotOptimize(mask.masked(text));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}
BENCHMARK(mask_long_text)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Lines of 80 characters, the password broken over the last two.
void mask_lines(benchmark::State &state)
{
    const t_password_mask mask(typed);
    QStringList lines(state.range(0) / 80, QString(80, QLatin1Char('x')));
    lines << QStringLiteral("echo Open_ses") << QStringLiteral("ame_7");
    for (auto _ : state)
        benchmark::DoNotOptimize(mask.masked(lines));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}
BENCHMARK(mask_lines)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace
