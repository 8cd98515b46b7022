/*
 * Holds the fixed word tables for reading an instrument export's column headers. Each function
 * builds its table on the first call, as a function-local static, and returns a const reference to
 * that one table, so the reference stays valid until static objects are destroyed at exit. The
 * functions share no state and may be called in any order.
 */
#include "data_io/vocabulary/instrument_families.h"

namespace varonite {

const std::vector<FamilyWords>& instrument_family_words()
{
    using enum FamilyMember;
    // Spellings with and without a space are rows of their own: "error1s" and "error 1s" both give
    // uncertainty. "compound error" goes to compound, although "error" alone is an uncertainty.
    static const std::vector<FamilyWords> words{
        {"concentration", concentration},
        {"conc", concentration},
        {"error1s", uncertainty},
        {"error 1s", uncertainty},
        {"error 1 s", uncertainty},
        {"error1sigma", uncertainty},
        {"error 1sigma", uncertainty},
        {"error2s", uncertainty},
        {"error 2s", uncertainty},
        {"error", uncertainty},
        {"err", uncertainty},
        {"+/-", uncertainty},
        {"lod", limit},
        {"lld", limit},
        {"mdl", limit},
        {"limit", limit},
        {"detection limit", limit},
        {"user factor slope", calibration},
        {"user factor offset", calibration},
        {"user factor", calibration},
        {"calibration slope", calibration},
        {"calibration offset", calibration},
        {"compound", compound},
        {"compound level", compound},
        {"compound error", compound},
    };
    return words;
}

const std::vector<const char*>& units_column_headers()
{
    static const std::vector<const char*> headers{"units", "unit"};
    return headers;
}

const std::vector<const char*>& emission_line_views()
{
    static const std::vector<const char*> views{"a", "r", "ax", "rad", "axial", "radial", "av", "rv",
                                                "axial view", "radial view", "dual", "attn"};
    return views;
}

const std::vector<const char*>& mass_resolution_marks()
{
    static const std::vector<const char*> marks{"LR", "MR", "HR"};
    return marks;
}

const std::vector<MonatomicIon>& monatomic_ions()
{
    // A single charge is the bare sign, a higher one has its digit first: "+" for Na, "2+" for Ca.
    static const std::vector<MonatomicIon> ions{
        {"F", "-"},   {"Cl", "-"},  {"Br", "-"},  {"I", "-"},   {"Li", "+"},  {"Na", "+"},  {"K", "+"},
        {"Rb", "+"},  {"Cs", "+"},  {"Be", "2+"}, {"Mg", "2+"}, {"Ca", "2+"}, {"Sr", "2+"}, {"Ba", "2+"},
        // Metals of one oxidation state in a water too.
        {"Al", "3+"}, {"Zn", "2+"}, {"Cd", "2+"},
    };
    return ions;
}

}  // namespace varonite
