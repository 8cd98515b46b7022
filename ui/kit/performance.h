#pragma once
// Opt-in timing log. With VARONITE_PERF_DEBUG on, every timed block and every
// measured step writes one line "[Varonite perf] <label>: <ms> ms[ details]" to
// standard error; with it off each call is one flag test and nothing is formatted.
//
//     { PerformanceTimer timer(QStringLiteral("table.refresh")); rebuild(); }
//     log_performance(QStringLiteral("render"), seconds, {{"width", 640}, {"height", 480}});

#include <QString>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

class QGraphicsView;

namespace varonite {

inline const QString PERFORMANCE_LOGGER_NAME = QStringLiteral("varonite.performance");
inline const QString PERFORMANCE_LINE_PREFIX = QStringLiteral("[Varonite perf] ");

// The switch, read once per process. Callers test it before gathering details.
bool performance_debug();

// One named value of a log line. Its text is made only when the line is written:
// texts as they are, integers in decimal, flags as True/False, reals in their
// shortest round-trip form.
struct PerformanceDetail {
    PerformanceDetail(QString key, const QString& value) : key(std::move(key)), value(value) {}
    PerformanceDetail(QString key, const char* value) : key(std::move(key)), value(QString::fromUtf8(value)) {}
    PerformanceDetail(QString key, bool value) : key(std::move(key)), value(value) {}
    PerformanceDetail(QString key, int value) : key(std::move(key)), value(static_cast<long long>(value)) {}
    PerformanceDetail(QString key, long long value) : key(std::move(key)), value(value) {}
    PerformanceDetail(QString key, double value) : key(std::move(key)), value(value) {}
    PerformanceDetail(const char* key, const QString& value) : PerformanceDetail(QString::fromUtf8(key), value) {}
    PerformanceDetail(const char* key, const char* value) : PerformanceDetail(QString::fromUtf8(key), value) {}
    PerformanceDetail(const char* key, bool value) : PerformanceDetail(QString::fromUtf8(key), value) {}
    PerformanceDetail(const char* key, int value) : PerformanceDetail(QString::fromUtf8(key), value) {}
    PerformanceDetail(const char* key, long long value) : PerformanceDetail(QString::fromUtf8(key), value) {}
    PerformanceDetail(const char* key, double value) : PerformanceDetail(QString::fromUtf8(key), value) {}

    QString key;
    std::variant<QString, bool, long long, double> value;

    QString value_text() const;
};

// "<label>: <seconds x 1000 with three decimals> ms" plus " key=value ..." in the
// given order. Does nothing while the switch is off.
void log_performance(const QString& label, double seconds, const std::vector<PerformanceDetail>& details = {});

// The message without the prefix, for callers that build a line themselves.
QString performance_message(const QString& label, double seconds, const std::vector<PerformanceDetail>& details);

// The closing details of a series or matrix view's redraw line: the viewport's
// repaint time and mode, and the follow-ups such a redraw never does.
void append_view_redraw_details(std::vector<PerformanceDetail>& out, const QGraphicsView& view,
                                double viewport_seconds);

// Scoped timer: logs "<label>: <ms> ms" when it goes out of scope, also when the
// block is left by an exception (which then goes on unchanged). No clock is read
// while the switch is off.
class PerformanceTimer {
public:
    explicit PerformanceTimer(QString label);
    ~PerformanceTimer();
    PerformanceTimer(const PerformanceTimer&) = delete;
    PerformanceTimer& operator=(const PerformanceTimer&) = delete;

private:
    QString _label;
    bool _enabled = false;
    std::chrono::steady_clock::time_point _started{};
};

// Runs `block` inside a PerformanceTimer.
void performance_timer(const QString& label, const std::function<void()>& block);

// Seconds of the monotonic clock, for callers that measure steps themselves.
double performance_clock_seconds();

// Test support: switch the log on or off and catch its lines instead of writing them
// to standard error, until the object is destroyed.
class PerformanceLogCapture {
public:
    explicit PerformanceLogCapture(bool enabled = true);
    ~PerformanceLogCapture();
    PerformanceLogCapture(const PerformanceLogCapture&) = delete;
    PerformanceLogCapture& operator=(const PerformanceLogCapture&) = delete;
    const std::vector<QString>& lines() const { return _lines; }
    void clear() { _lines.clear(); }

private:
    std::vector<QString> _lines;
};

}  // namespace varonite
