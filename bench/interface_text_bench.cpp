#include <benchmark/benchmark.h>

#include "core/interface_text.h"

#include <QStringList>

using namespace varonite;

// A language switch passes every text of every widget through translate_text: a
// table hit, a caption handled by a pattern, and a text nothing knows.
static void BM_translate_text(benchmark::State& state)
{
    const QStringList texts{QStringLiteral("Grosor de las marcas de graduación"),
                            QStringLiteral("Leyenda activa (proyecto): Basaltos"),
                            QStringLiteral("12 sample(s) omitted from AFM"), QStringLiteral("Basalto del norte 17")};
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(translate_text(texts[i % texts.size()], u"en"));
        ++i;
    }
}
BENCHMARK(BM_translate_text);

// The same texts one at a time (0 table hit, 1 caption, 2 sentence frame, 3 unknown),
// to see which path a change moves.
static void BM_translate_text_each(benchmark::State& state)
{
    const QStringList texts{QStringLiteral("Grosor de las marcas de graduación"),
                            QStringLiteral("Leyenda activa (proyecto): Basaltos"),
                            QStringLiteral("12 sample(s) omitted from AFM"), QStringLiteral("Basalto del norte 17")};
    const QString text = texts[qsizetype(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(translate_text(text, u"en"));
}
BENCHMARK(BM_translate_text_each)->DenseRange(0, 3);
