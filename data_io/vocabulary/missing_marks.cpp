#include "data_io/vocabulary/missing_marks.h"

namespace varonite {

const std::vector<const char16_t*>& missing_marks()
{
    static const std::vector<const char16_t*> marks{
        // Not detected, below the detection limit.
        u"nd", u"bdl", u"bd", u"ld", u"dl", u"lod", u"bld", u"mdl",
        // Not analysed, not measured, not reported, none.
        u"na", u"nm", u"nr", u"nan", u"none",
        // Below the limit of quantification.
        u"lq", u"loq"};
    return marks;
}

const std::vector<const char16_t*>& element_spellings_of_marks()
{
    static const std::vector<const char16_t*> spellings{u"Nd", u"Na"};
    return spellings;
}

}  // namespace varonite
