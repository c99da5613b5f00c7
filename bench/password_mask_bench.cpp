// Masking the login's password in a long text a server sent (an error message, say): the mask
// keeps only a digest of the password, so the text is searched with a rolling hash and the
// digest is asked only where that matches. With a digest per position, a 1 MB message took
// 3.7 s in the sanitizer build; searched this way it takes 0.1 s there. The search folds the
// letter case and steps over line ends as it goes, in one pass: a long output of short lines
// (the output panel's records) costs what one text of its size does. Characters beyond ASCII
// are read through ICU's case folding and decomposition (mask_mixed_text), and a password of
// one letter asks the digest at every such letter of the text (mask_short_password). The output
// panel takes a run's lines one at a time, masked as one text (mask_run_lines).
#include "model/masked_run_lines.h"
#include "model/password_mask.h"
#include "model/typed_password_masks.h"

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

// The same lines taken one at a time, as a run's output comes into the output panel.
void mask_run_lines(benchmark::State &state)
{
    const t_typed_password_masks::t_entry entry = typed_password_masks().add(typed);
    const QString line(80, QLatin1Char('x'));
    const qint64 count = state.range(0) / 80;
    for (auto _ : state) {
        t_masked_run_lines lines;
        for (qint64 i = 0; i < count; ++i)
            benchmark::DoNotOptimize(lines.add(line));
        lines.add(QStringLiteral("echo Open_ses"));
        benchmark::DoNotOptimize(lines.add(QStringLiteral("ame_7")));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}
BENCHMARK(mask_run_lines)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Text beyond ASCII: accents composed and decomposed, sharp s, Greek, Han, an invisible
// character, the password among them spelled decomposed.
void mask_mixed_text(benchmark::State &state)
{
    const t_password_mask mask(QString::fromUtf8("Caf\u00E9_\u00E9lan_7"));
    const QString sentence = QString::fromUtf8(
        "Gr\u00FC\u00DFe aus der Stra\u00DFe, cafe\u0301 \u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 "
        "\u4F60\u597D\u200B\u4E16\u754C \u0130stanbul.\n");
    QString text;
    while (text.size() < state.range(0))
        text += sentence;
    text += QString::fromUtf8("CAFE\u0301_E\u0301LAN_7");
    for (auto _ : state)
        benchmark::DoNotOptimize(mask.masked(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}
BENCHMARK(mask_mixed_text)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A password of one letter in English text: each e of it is looked at as a word.
void mask_short_password(benchmark::State &state)
{
    const t_password_mask mask(QStringLiteral("e"));
    const QString sentence = QStringLiteral("avrdude: 1024 bytes of flash verified; the password e is wrong.\n");
    QString text;
    while (text.size() < state.range(0))
        text += sentence;
    for (auto _ : state)
        benchmark::DoNotOptimize(mask.masked(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}
BENCHMARK(mask_short_password)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
