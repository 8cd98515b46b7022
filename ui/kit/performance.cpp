/*
 * Formats timing lines and sends them to standard error, or to a test's list while a capture is
 * installed. A process-wide sink holds the two overrides a capture sets, a forced on/off value and
 * a target list; performance_debug reads the first and write_line the second. Both log_performance
 * and the scoped timer build their text with performance_message and end in write_line, which
 * tests no switch itself, so its callers must.
 */
#include "ui/kit/performance.h"

#include "core/env_switch.h"
#include "core/number_text.h"

#include <QGraphicsView>
#include <QPainter>

#include <cstdio>
#include <optional>

namespace varonite {

namespace {

// The one handler of the performance logger: standard error, or a test capture.
struct PerformanceSink {
    // Empty leaves the decision to perf_debug_enabled(); a set value wins either way, so a forced
    // false also silences a log that is switched on.
    std::optional<bool> forced_enabled;
    // Borrowed from the living PerformanceLogCapture, which clears it before its list is
    // destroyed.
    std::vector<QString>* capture = nullptr;
};

PerformanceSink& sink()
{
    static PerformanceSink instance;
    return instance;
}

void write_line(const QString& message)
{
    const QString line = PERFORMANCE_LINE_PREFIX + message;
    if (sink().capture) {
        sink().capture->push_back(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString milliseconds_text(double seconds)
{
    return format_fixed(seconds * 1000.0, 3);
}

}  // namespace

void append_view_redraw_details(std::vector<PerformanceDetail>& out, const QGraphicsView& view,
                                double viewport_seconds)
{
    out.insert(out.end(), {{"viewport_update_ms", milliseconds_text(viewport_seconds)},
                           {"viewport_update_mode", QString::number(static_cast<int>(view.viewportUpdateMode()))},
                           {"antialiasing_enabled", view.renderHints().testFlag(QPainter::Antialiasing)},
                           {"table_updated", false},
                           {"selection_propagated", false},
                           {"other_diagrams_redrawn", false},
                           {"fit_in_view_during_drag", false}});
}

bool performance_debug()
{
    if (sink().forced_enabled) return *sink().forced_enabled;
    return perf_debug_enabled();
}

QString PerformanceDetail::value_text() const
{
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto* integer = std::get_if<long long>(&value)) return QString::number(*integer);
    // Only double is left here; a new alternative in the variant needs its own test above, or this
    // get throws std::bad_variant_access.
    return repr_double(std::get<double>(value));
}

QString performance_message(const QString& label, double seconds, const std::vector<PerformanceDetail>& details)
{
    // For the label "render", 0.0125 seconds and a width of 640 the result is "render: 12.500 ms
    // width=640".
    QString message = label + QStringLiteral(": ") + milliseconds_text(seconds) + QStringLiteral(" ms");
    for (const PerformanceDetail& detail : details) {
        message += QLatin1Char(' ') + detail.key + QLatin1Char('=') + detail.value_text();
    }
    return message;
}

void log_performance(const QString& label, double seconds, const std::vector<PerformanceDetail>& details)
{
    if (!performance_debug()) return;
    write_line(performance_message(label, seconds, details));
}

double performance_clock_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The switch is sampled once here, so a change while the block runs can't make the destructor
// measure from a start that was not taken.
PerformanceTimer::PerformanceTimer(QString label) : _label(std::move(label)), _enabled(performance_debug())
{
    if (_enabled) _started = std::chrono::steady_clock::now();
}

PerformanceTimer::~PerformanceTimer()
{
    if (!_enabled) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    try {
        write_line(performance_message(_label, seconds, {}));
    } catch (...) {
        // A log line must never turn an exception of the block into termination.
    }
}

void performance_timer(const QString& label, const std::function<void()>& block)
{
    PerformanceTimer timer(label);
    block();
}

// Captures must not overlap: the destructor resets the sink to its defaults instead of restoring
// an earlier capture.
PerformanceLogCapture::PerformanceLogCapture(bool enabled)
{
    sink().forced_enabled = enabled;
    sink().capture = &_lines;
}

PerformanceLogCapture::~PerformanceLogCapture()
{
    sink().forced_enabled.reset();
    sink().capture = nullptr;
}

}  // namespace varonite
