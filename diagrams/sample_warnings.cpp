/*
 * Keeps each warning line as a small record of indices and builds its text on reading. add()
 * records a sample and the index of its detail, append() records the index of a finished text, and
 * operator[] chooses between them by text_index.
 */
#include "diagrams/sample_warnings.h"

#include <algorithm>
#include <utility>

namespace varonite {

// Wraps the one-argument maker so that both constructors store the same kind of function; an empty
// maker yields empty lines.
SampleWarnings::SampleWarnings(Maker maker)
    : _maker(std::make_shared<const DetailMaker>(
          [maker = std::move(maker)](const Sample& sample, const QString&) { return maker ? maker(sample) : QString(); }))
{
}

SampleWarnings::SampleWarnings(DetailMaker maker) : _maker(std::make_shared<const DetailMaker>(std::move(maker))) {}

void SampleWarnings::add(SamplePtr sample, const QString& detail)
{
    std::int32_t detail_index = -1;
    // Equal details share one entry: adding "a", "b", "a" gives indices 0, 1, 0. An empty detail
    // stays at -1.
    if (!detail.isEmpty()) {
        const auto found = _detail_index.constFind(detail);
        if (found != _detail_index.cend()) {
            detail_index = *found;
        } else {
            _details.append(detail);
            detail_index = static_cast<std::int32_t>(_details.size() - 1);
            _detail_index.insert(detail, detail_index);
        }
    }
    _lines.push_back({std::move(sample), -1, detail_index});
}

void SampleWarnings::append(const QString& line)
{
    _texts.append(line);
    _lines.push_back({nullptr, static_cast<std::int32_t>(_texts.size() - 1), -1});
}

QString SampleWarnings::operator[](std::size_t index) const
{
    const Line& line = _lines[index];
    if (line.text_index >= 0) return _texts[line.text_index];
    // A line with neither text nor a usable maker reads as an empty string.
    if (!line.sample || !_maker || !*_maker) return QString();
    return (*_maker)(*line.sample, line.detail_index >= 0 ? _details[line.detail_index] : QString());
}

QStringList SampleWarnings::to_list() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(size()));
    for (std::size_t i = 0; i < size(); ++i) out.append((*this)[i]);
    return out;
}

bool SampleWarnings::operator==(const SampleWarnings& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool SampleWarnings::operator==(const QStringList& lines) const
{
    return std::equal(begin(), end(), lines.begin(), lines.end());
}

}  // namespace varonite
