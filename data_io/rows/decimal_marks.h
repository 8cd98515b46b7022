#pragma once
// What the text cells of a column (or of a file) show of their decimal mark: a record
// every reader hands on beside its cells, filled while it reads them. Which texts show
// which mark is the number forms' to say (numbers/censored_values.h); a number cell
// shows nothing, its number being its own.

#include <cstdint>

namespace varonite {

enum class DecimalMark : std::uint8_t { unknown, point, comma, both };

struct DecimalMarkEvidence {
    bool point = false;  // a text shows a decimal point ("12.5", "1,234.5")
    bool comma = false;  // a text shows a decimal comma ("45,5", "<0,8")
    // Texts whose reading the mark decides: "1.037" (open by a point), "1,037" (by a comma).
    bool open_point = false;
    bool open_comma = false;

    DecimalMark mark() const
    {
        if (point && comma) return DecimalMark::both;
        if (point) return DecimalMark::point;
        if (comma) return DecimalMark::comma;
        return DecimalMark::unknown;
    }
    DecimalMarkEvidence& operator|=(const DecimalMarkEvidence& other)
    {
        point = point || other.point;
        comma = comma || other.comma;
        open_point = open_point || other.open_point;
        open_comma = open_comma || other.open_comma;
        return *this;
    }
    bool operator==(const DecimalMarkEvidence&) const = default;
};

}  // namespace varonite
