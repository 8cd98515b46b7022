#pragma once
// The warning lines of a render, most of them one per sample it leaves out. At a
// hundred thousand samples their texts weigh tens of megabytes that nobody reads
// whole (a label shows the first few hundred), so a line keeps the sample it is about
// and is written from it, by the render's maker, when read. Plain lines are kept as
// text. It reads like a list of strings.

#include "core/sample.h"
#include "diagrams/value_index_iterator.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace varonite {

class SampleWarnings {
public:
    using Maker = std::function<QString(const Sample&)>;
    // A line from its sample and the detail text it was added with (one that many
    // lines share, such as the reasons a sample was left out).
    using DetailMaker = std::function<QString(const Sample&, const QString& detail)>;

    using const_iterator = ValueIndexIterator<SampleWarnings, QString>;

    SampleWarnings() = default;
    // Lines added by sample are written by `maker`.
    explicit SampleWarnings(Maker maker);
    explicit SampleWarnings(DetailMaker maker);

    // A line about `sample`, written when read (with `detail` for a DetailMaker).
    void add(SamplePtr sample, const QString& detail = QString());
    // A line kept as it is.
    void append(const QString& line);

    std::size_t size() const { return _lines.size(); }
    bool empty() const { return _lines.empty(); }
    bool isEmpty() const { return _lines.empty(); }
    QString operator[](std::size_t index) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    QStringList to_list() const;

    // Equal when they read as the same lines.
    bool operator==(const SampleWarnings& other) const;
    bool operator==(const QStringList& lines) const;

private:
    struct Line {
        SamplePtr sample;  // the line is made from it, unless text_index is set
        std::int32_t text_index = -1;
        std::int32_t detail_index = -1;
    };
    std::shared_ptr<const DetailMaker> _maker;
    std::vector<Line> _lines;
    QStringList _texts;
    // Each distinct detail once.
    QStringList _details;
    QHash<QString, std::int32_t> _detail_index;
};

}  // namespace varonite
