#include "core/normalization.h"

namespace varonite {

NormalizationTable::NormalizationTable(QString name, std::vector<std::pair<QString, double>> values, QString source)
    : _name(std::move(name)), _source(std::move(source))
{
    for (auto& [element, value] : values) _values.insert_or_assign(element, value);
}

NormalizationTable::NormalizationTable(QString name, const OrderedMap<QString, double>& values, QString source)
    : _name(std::move(name)), _values(values), _source(std::move(source))
{
}

std::optional<double> NormalizationTable::value(const QString& element) const
{
    auto it = _values.find(element);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::vector<QString> NormalizationTable::elements() const
{
    std::vector<QString> out;
    out.reserve(_values.size());
    for (const auto& [element, value] : _values) out.push_back(element);
    return out;
}

bool NormalizationTable::operator==(const NormalizationTable& other) const
{
    if (_name != other._name || _source != other._source || _values.size() != other._values.size()) return false;
    auto a = _values.begin();
    auto b = other._values.begin();
    for (; a != _values.end(); ++a, ++b)
        if (a->first != b->first || !(a->second == b->second)) return false;
    return true;
}

const NormalizationTable& c1_chondrite()
{
    static const NormalizationTable table(
        QStringLiteral("C1 chondrite"),
        std::vector<std::pair<QString, double>>{
            {"La", 0.237},  {"Ce", 0.612},   {"Pr", 0.095},  {"Nd", 0.467},  {"Sm", 0.153},
            {"Eu", 0.058},  {"Gd", 0.2055},  {"Tb", 0.0374}, {"Dy", 0.254},  {"Ho", 0.0566},
            {"Er", 0.1655}, {"Tm", 0.0255},  {"Yb", 0.17},   {"Lu", 0.0254},
        },
        QStringLiteral("Sun & McDonough (1989), C1 chondrite"));
    return table;
}

const NormalizationTable& nakamura_1974_chondrite()
{
    static const NormalizationTable table(
        QStringLiteral("Nakamura (1974) chondrite"),
        std::vector<std::pair<QString, double>>{{"La", 0.329}, {"Yb", 0.22}},
        QStringLiteral("Nakamura (1974), Geochimica et Cosmochimica Acta 38, 757-775; representative ordinary "
                       "chondrites, Table 4"));
    return table;
}

const NormalizationTable& primitive_mantle()
{
    static const NormalizationTable table(
        QStringLiteral("Primitive mantle"),
        std::vector<std::pair<QString, double>>{
            {"Rb", 0.635}, {"Cs", 0.032}, {"Ba", 6.989},  {"Th", 0.085}, {"U", 0.021},   {"Nb", 0.713},
            {"Ta", 0.041}, {"K", 250.0},  {"La", 0.687},  {"Ce", 1.775}, {"Pb", 0.185},  {"Pr", 0.276},
            {"Sr", 21.1},  {"Nd", 1.354}, {"Zr", 11.2},   {"Hf", 0.309}, {"Sm", 0.444},  {"Eu", 0.168},
            {"Ti", 1300.0}, {"Gd", 0.596}, {"Tb", 0.108}, {"Dy", 0.737}, {"Y", 4.55},    {"Ho", 0.164},
            {"Er", 0.48},  {"Tm", 0.074}, {"Yb", 0.493},  {"Lu", 0.074},
        },
        QStringLiteral("Sun & McDonough (1989), primitive mantle"));
    return table;
}

}  // namespace varonite
