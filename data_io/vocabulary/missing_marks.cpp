#include "data_io/vocabulary/missing_marks.h"

namespace varonite {

const std::vector<MissingMark>& missing_marks()
{
    using enum LaboratoryCodeMeaning;
    static const std::vector<MissingMark> marks{
        // Not detected, below the detection limit, or below a limit of the laboratory's
        // (method, practical quantitation, reporting, instrument, estimated quantitation).
        {u"nd", below_limit}, {u"bdl", below_limit}, {u"bd", below_limit}, {u"ld", below_limit},
        {u"dl", below_limit}, {u"lod", below_limit}, {u"bld", below_limit}, {u"mdl", below_limit},
        {u"bql", below_limit}, {u"notdetected", below_limit},
        {u"pql", below_limit, true}, {u"rl", below_limit, true}, {u"mrl", below_limit, true},
        {u"idl", below_limit, true}, {u"eql", below_limit, true}, {u"sql", below_limit, true},
        // Below the limit of quantification; found in traces only, too little to give a
        // figure (an older rock analysis's "tr", "tr.").
        {u"lq", below_limit}, {u"loq", below_limit}, {u"tr", below_limit}, {u"trace", below_limit},
        // Not analysed, not measured, not reported, unknown, none.
        {u"na", not_measured}, {u"nm", not_measured}, {u"nr", not_measured}, {u"nan", not_measured},
        {u"none", not_measured}, {u"unk", not_measured},
        // No sample taken, or not sufficient sample.
        {u"nss", not_sampled}, {u"ns", not_sampled}, {u"nsq", not_sampled}};
    return marks;
}

const std::vector<const char16_t*>& element_spellings_of_marks()
{
    static const std::vector<const char16_t*> spellings{u"Nd", u"Na"};
    return spellings;
}

const std::vector<ResultFlag>& result_flags()
{
    using enum LaboratoryCodeMeaning;
    // The qualifiers of a laboratory's data validation: estimated (J, biased high or
    // low J+ J-), estimated above the calibration (E), between the instrument's and the
    // reporting limit (B); not detected at the figure, which is the limit (U, UJ).
    static const std::vector<ResultFlag> flags{
        {u"UJ", below_limit, true}, {u"U", below_limit, true}, {u"J+", estimated, true}, {u"J-", estimated, true},
        {u"J", estimated, true},    {u"E", estimated, false},  {u"B", estimated, false}, {u"*", marked, true}};
    return flags;
}

const std::vector<FigureSign>& figure_signs()
{
    using enum LaboratoryCodeMeaning;
    static const std::vector<FigureSign> signs{{u'>', over_range}, {u'\u2265', over_range}, {u'*', marked},
                                               {u'#', marked},     {u'~', marked},          {u'\u2020', marked}};
    return signs;
}

}  // namespace varonite
