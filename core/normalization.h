#pragma once
// Reference compositions that element concentrations are normalised against.

#include "core/ordered_map.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// An immutable reference table: its own ordered copy of element -> reference value.
// Nothing is validated; users test the values they read.
class NormalizationTable {
public:
    NormalizationTable(QString name, std::vector<std::pair<QString, double>> values, QString source);
    NormalizationTable(QString name, const OrderedMap<QString, double>& values, QString source);

    const QString& name() const noexcept { return _name; }
    const OrderedMap<QString, double>& values() const noexcept { return _values; }
    const QString& source() const noexcept { return _source; }
    // The reference value under the exact element key.
    std::optional<double> value(const QString& element) const;
    bool contains(const QString& element) const { return _values.contains(element); }
    // Element keys in stored order.
    std::vector<QString> elements() const;

    bool operator==(const NormalizationTable& other) const;

private:
    QString _name;
    OrderedMap<QString, double> _values;
    QString _source;
};

const NormalizationTable& c1_chondrite();
const NormalizationTable& nakamura_1974_chondrite();
const NormalizationTable& primitive_mantle();
#define C1_CHONDRITE (::varonite::c1_chondrite())
#define NAKAMURA_1974_CHONDRITE (::varonite::nakamura_1974_chondrite())
#define PRIMITIVE_MANTLE (::varonite::primitive_mantle())

}  // namespace varonite
