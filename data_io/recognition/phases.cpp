// The phases of a table's headers.

#include "data_io/recognition/phases.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/recognition/recognition_key.h"

#include "data_io/rows/import_rows.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/numbers/missing_values.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/water_ions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace varonite {

using detail::trimmed;
using detail::chemistry_of_key;
using detail::phase_words;
using detail::chemistry_phase_form;
using detail::recognised_as_it_stands;

std::optional<PhaseForm> phase_form(const QString& header)
{
    if (!may_name_in_other_form(QStringView(header).trimmed())) return std::nullopt;
    const QString text = trimmed(header);
    if (!may_name_in_other_form(text) || recognised_as_it_stands(text, normalize_column(text))) return std::nullopt;
    if (named_in_description(text)) return std::nullopt;
    const auto form = chemistry_phase_form(text);
    if (!form) return std::nullopt;
    return PhaseForm{form->first.variable_header, form->first.phase};
}

namespace {

// Whether a header is a rare earth's symbol with a mark of its figure divided by a
// reference ("LaN", "Ce_N").
bool rare_earth_over_a_reference(const QString& header)
{
    // Every symbol opens with a capital: a header that does not is none.
    if (header.size() < 3 || header.size() > 7 || header.front() < u'A' || header.front() > u'Z') return false;
    for (const char* symbol : RARE_EARTHS_NORMALISED) {
        if (!header.startsWith(QLatin1String(symbol))) continue;
        const QStringView mark = QStringView(header).mid(2);
        return std::any_of(std::begin(NORMALISED_MARKS), std::end(NORMALISED_MARKS),
                           [&](const char* m) { return mark == QLatin1String(m); });
    }
    return false;
}

}  // namespace

PhaseReading read_phases(const QStringList& headers)
{
    struct Given {
        QString header;
        QString variable;
        QString phase;  // as first written
        PhaseKind kind;
    };
    std::vector<Given> given;
    QStringList ratios;      // trace elements' normalised columns
    QSet<QString> measured;  // variables a header gives without a phase
    // Phases in header order, by their key, with the first spelling of each.
    std::vector<std::pair<QString, QString>> phases;
    // Most tables name no phase, and cost one look at each header.
    const auto first = std::find_if(headers.begin(), headers.end(), [](const QString& column) {
        return phase_form(column).has_value() || rare_earth_over_a_reference(trimmed(column));
    });
    if (first == headers.end()) return {};
    for (const QString& column : headers) {
        const QString header = trimmed(column);
        if (header.isEmpty() || header == u"F") continue;
        const std::optional<PhaseForm> form = phase_form(header);
        if (!form && rare_earth_over_a_reference(header)) {
            ratios.append(header);
            continue;
        }
        if (!form) {
            // A number derived from an analysis ("Mg#") is none: beside it the one
            // mineral of a table still gives the variables.
            const auto owner = chemistry_of_key().constFind(recognition_key(header));
            if (owner != chemistry_of_key().constEnd() && !owner->contains(u'#')) measured.insert(*owner);
            continue;
        }
        // By its key, as the phase was found: "(norm.)" is the phase "norm".
        const QString phase_key = normalize_column(form->phase);
        const auto owner = chemistry_of_key().constFind(recognition_key(form->variable_header));
        if (owner == chemistry_of_key().constEnd()) continue;
        QString spelling = form->phase;
        const auto known = std::find_if(phases.begin(), phases.end(), [&](const auto& p) { return p.first == phase_key; });
        if (known == phases.end()) phases.emplace_back(phase_key, form->phase);
        else spelling = known->second;
        const PhaseKind kind = phase_words().value(phase_key);
        if (kind == PhaseKind::Normalised && !detail::is_oxide(*owner)) {
            ratios.append(header);
            continue;
        }
        given.push_back({header, *owner, spelling, kind});
    }
    PhaseReading reading;
    if (!ratios.isEmpty()) {
        reading.set_aside = ratios;
        QStringList quoted;
        for (const QString& header : ratios.mid(0, 3)) quoted.append(quoted_text(header));
        reading.ratio_note = QStringLiteral("The normalised columns %1 give trace elements as ratios to a reference, "
                                            "not as concentrations: they are kept under their own headers, not read "
                                            "as the elements.")
                                 .arg(quoted.join(QStringLiteral(", ")) + (ratios.size() > 3 ? QStringLiteral(", \u2026")
                                                                                              : QString()));
    }
    if (given.empty()) return reading;
    // The phase the samples are read from: the first liquid or whole rock; else the one
    // mineral, or the one normalised copy, a table gives alone.
    std::optional<QString> taken;
    QStringList minerals;
    QStringList normalised;
    for (const auto& [key, spelling] : phases) {
        const PhaseKind kind = phase_words().value(key);
        if (kind == PhaseKind::Rock && !taken) taken = spelling;
        if (kind == PhaseKind::Mineral) minerals.append(spelling);
        if (kind == PhaseKind::Normalised) normalised.append(spelling);
    }
    // Beside a measured analysis (headers without a phase) a mineral's columns or the
    // normalised copies are never the rock's, not even for a variable the analysis lacks.
    if (!taken && measured.isEmpty() && minerals.size() == 1) taken = minerals.front();
    if (!taken && measured.isEmpty() && minerals.isEmpty() && normalised.size() == 1) taken = normalised.front();
    // A normalised copy is the rock's own analysis recalculated: of a variable no other
    // column gives, it is the only figure the table has, and is read. The iron of a rock
    // is one figure however it is given: beside a measured FeOT no normalised FeO is.
    static const QSet<QString> iron{QStringLiteral("FeO"), QStringLiteral("FeOT"), QStringLiteral("Fe2O3"),
                                    QStringLiteral("Fe2O3T")};
    if (std::any_of(measured.begin(), measured.end(), [](const QString& v) { return iron.contains(v); })) measured += iron;
    const bool copies_fill = !taken && !measured.isEmpty() && minerals.isEmpty() && normalised.size() == 1
                             && std::any_of(given.begin(), given.end(),
                                            [&](const Given& g) { return !measured.contains(g.variable); });
    if (copies_fill) taken = normalised.front();
    QStringList read_headers;
    QStringList kept_phases;
    bool measured_kept = false;
    for (const Given& g : given) {
        const bool read = taken && g.phase == *taken && !measured.contains(g.variable);
        if (read) {
            read_headers.append(g.header);
            continue;
        }
        reading.set_aside.append(g.header);
        if (taken && g.phase == *taken) measured_kept = true;
        if (!kept_phases.contains(g.phase) && !(taken && g.phase == *taken)) kept_phases.append(g.phase);
    }
    const auto listed = [](const QStringList& items) {
        QStringList quoted;
        for (const QString& item : items) quoted.append(quoted_text(item));
        return quoted.join(QStringLiteral(", "));
    };
    const auto first_headers = [&](const QStringList& items) {
        constexpr qsizetype kNamed = 3;
        QString text = listed(items.mid(0, kNamed));
        if (items.size() > kNamed) text += QStringLiteral(", \u2026");
        return text;
    };
    if (copies_fill) {
        reading.note = QStringLiteral("The variables no other column gives were read from their normalised copies "
                                      "(%1)%2.")
                           .arg(first_headers(read_headers),
                                measured_kept ? QStringLiteral("; the copies of the others are kept under their own "
                                                               "headers")
                                              : QString());
    } else if (!taken && !measured.isEmpty()) {
        reading.note = QStringLiteral("The columns of %1 are kept under their own headers: the variables are read "
                                      "from the measured columns.")
                           .arg(listed(kept_phases));
    } else if (!taken) {
        reading.note = QStringLiteral("The columns give the phases %1, none of them a liquid, glass or whole rock: "
                                      "their columns are kept under their own headers and no variable is read "
                                      "from them.")
                           .arg(listed(kept_phases));
    } else if (read_headers.isEmpty()) {
        reading.note = QStringLiteral("The columns of phase %1 give variables that other columns give as measured: "
                                      "they are kept under their own headers.")
                           .arg(quoted_text(*taken));
    } else if (kept_phases.isEmpty() && !measured_kept) {
        reading.note = QStringLiteral("The variables were read from the columns of phase %1 (%2).")
                           .arg(quoted_text(*taken), first_headers(read_headers));
    } else {
        QStringList kept = kept_phases;
        if (measured_kept) kept.append(*taken);
        reading.note = QStringLiteral("The variables were read from the columns of phase %1 (%2); the columns of %3 "
                                      "are kept under their own headers.")
                           .arg(quoted_text(*taken), first_headers(read_headers), listed(kept));
    }
    return reading;
}

}  // namespace varonite
