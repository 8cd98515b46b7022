#include "diagrams/sample_warnings.h"

#include <utility>

namespace varonite {

SampleWarnings::SampleWarnings(Maker maker) : _maker(std::make_shared<const Maker>(std::move(maker))) {}

void SampleWarnings::add(SamplePtr sample)
{
    _lines.push_back({std::move(sample), -1});
}

void SampleWarnings::append(const QString& line)
{
    _texts.append(line);
    _lines.push_back({nullptr, _texts.size() - 1});
}

QString SampleWarnings::operator[](std::size_t index) const
{
    const Line& line = _lines[index];
    if (line.text_index >= 0) return _texts[line.text_index];
    return line.sample && _maker && *_maker ? (*_maker)(*line.sample) : QString();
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
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

bool SampleWarnings::operator==(const QStringList& lines) const
{
    if (size() != static_cast<std::size_t>(lines.size())) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != lines[static_cast<qsizetype>(i)]) return false;
    return true;
}

}  // namespace varonite
