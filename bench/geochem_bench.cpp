/*
 * Measures how fast geochemical variables are computed for 100,000 samples held in memory. One
 * helper resolves a variable given as text with a prepared resolver, the other calls a function on
 * each sample; both add the results up so that the work cannot be optimised away. Their data comes
 * from one function that builds its tables on first use, before the timed loop, and keeps them
 * until the process ends.
 */
#include <benchmark/benchmark.h>

#include "core/sample.h"
#include "geochem/afm.h"
#include "geochem/frost.h"
#include "geochem/generic_xy.h"
#include "geochem/pearce.h"
#include "geochem/whalen.h"

#include <vector>

using namespace varonite;

namespace {

// 100,000 samples with 30 columns, as one import makes them: every sample's column
// names are copies of the same header texts.
const std::vector<Sample>& imported_samples(bool shared_names = true)
{
    static const auto make = [](bool shared) {
        const QStringList headers = {"SiO2", "TiO2", "Al2O3", "FeO", "Fe2O3", "MnO", "MgO", "CaO", "Na2O", "K2O",
                                     "P2O5", "Rb",   "Sr",    "Ba",  "Y",     "Zr",  "Nb",  "Th", "U",    "La",
                                     "Ce",   "Pr",   "Nd",    "Sm",  "Eu",    "Gd",  "Tb",  "Dy", "Yb",   "Lu"};
        std::vector<Sample> samples(100000);
        for (size_t i = 0; i < samples.size(); ++i) {
            Sample& s = samples[i];
            s.name = QStringLiteral("S%1").arg(i);
            for (qsizetype h = 0; h < headers.size(); ++h) {
                // A QString copy shares its text with the original, while building one from
                // characters and a length allocates a new text. The shared table thus has one text
                // per column name, the other a separate one for each sample and column.
                const QString key = shared ? headers[h] : QString(headers[h].constData(), headers[h].size());
                // Values run from 1.0 to 10.6 and are never zero, so ratios have usable
                // denominators. Sample 1 gets 1 + 31 / 10 = 4.1 for SiO2.
                s.chemistry[key] = 1.0 + double((i * 31 + h * 7) % 97) / 10.0;
            }
        }
        return samples;
    };
    // Both tables are built on the first call, whichever is asked for, so two sets of 100,000
    // samples stay in memory.
    static const std::vector<Sample> shared = make(true);
    static const std::vector<Sample> separate = make(false);
    return shared_names ? shared : separate;
}

void resolve_all(benchmark::State& state, const char* variable, bool shared_names)
{
    const auto& samples = imported_samples(shared_names);
    for (auto _ : state) {
        // Created once per pass, so the text is prepared once for 100,000 samples and that cost is
        // included. A sample without a value adds nothing to the sum.
        VariableResolver resolver(QString::fromUtf8(variable));
        double sum = 0.0;
        for (const Sample& s : samples)
            if (const auto r = resolver.resolve(s); r.value) sum += *r.value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
}

}  // namespace

static void BM_resolve_la_yb_n_100k(benchmark::State& state) { resolve_all(state, "La/Yb(n)", true); }
BENCHMARK(BM_resolve_la_yb_n_100k)->Unit(benchmark::kMillisecond);

// Same variable and values as the case above; only the storage of the column names differs, so the
// gap between the two is the price of names that share no text.
static void BM_resolve_la_yb_n_100k_unshared_names(benchmark::State& state) { resolve_all(state, "La/Yb(n)", false); }
BENCHMARK(BM_resolve_la_yb_n_100k_unshared_names)->Unit(benchmark::kMillisecond);

// The names are in lower case while the columns are "Zr", "Nb", "Ce" and "Y", so the case also
// covers matching names that are not spelled alike.
static void BM_resolve_sum_100k(benchmark::State& state) { resolve_all(state, "zr + nb + ce + y", true); }
BENCHMARK(BM_resolve_sum_100k)->Unit(benchmark::kMillisecond);

static void BM_resolve_column_100k(benchmark::State& state) { resolve_all(state, " sio2 ", true); }
BENCHMARK(BM_resolve_column_100k)->Unit(benchmark::kMillisecond);

// Without the prepared resolver every sample parses the text again.
static void BM_resolve_variable_unprepared_10k(benchmark::State& state)
{
    const auto& samples = imported_samples();
    for (auto _ : state) {
        double sum = 0.0;
        // Only a tenth of the samples are read. Multiply the time by ten to set it beside the
        // prepared resolver's result for the same variable.
        for (size_t i = 0; i < 10000; ++i)
            if (const auto r = resolve_variable(samples[i], QStringLiteral("La/Yb(n)")); r.value) sum += *r.value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_resolve_variable_unprepared_10k)->Unit(benchmark::kMillisecond);

// The callable has to return a plain number for every sample, so callers turn a missing result
// into 0.0. As a template parameter it is called directly, without the indirection of
// std::function.
template <typename F>
void per_sample(benchmark::State& state, F value_of)
{
    const auto& samples = imported_samples();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Sample& s : samples) sum += value_of(s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
}

static void BM_afm_components_100k(benchmark::State& state)
{
    per_sample(state, [](const Sample& s) {
        const auto c = afm_components(s);
        return c ? c->a : 0.0;
    });
}
BENCHMARK(BM_afm_components_100k)->Unit(benchmark::kMillisecond);

static void BM_pearce_ratios_100k(benchmark::State& state)
{
    per_sample(state, [](const Sample& s) {
        const auto p = pearce_ratios(s);
        return p ? p->nb_yb : 0.0;
    });
}
BENCHMARK(BM_pearce_ratios_100k)->Unit(benchmark::kMillisecond);

static void BM_whalen_ga_al_100k(benchmark::State& state)
{
    const QString variable = QStringLiteral("10000 Ga/Al");
    per_sample(state, [&](const Sample& s) { return whalen_variable_value(s, variable).value_or(0.0); });
}
BENCHMARK(BM_whalen_ga_al_100k)->Unit(benchmark::kMillisecond);

static void BM_frost_asi_100k(benchmark::State& state)
{
    // Built once outside the lambda, so the loop does not pay for creating the name 100,000 times.
    const QString variable = QStringLiteral("ASI");
    per_sample(state, [&](const Sample& s) { return frost_variable_value(s, variable).value_or(0.0); });
}
BENCHMARK(BM_frost_asi_100k)->Unit(benchmark::kMillisecond);
