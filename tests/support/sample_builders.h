#pragma once
// A sample with a name and a few chemistry values, as the renderer tests build them.

#include "core/sample.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace varonite::testing_support {

inline SamplePtr chemistry_sample(const QString& name,
                                  std::initializer_list<std::pair<const char*, double>> chemistry)
{
    Sample s;
    s.sample_id = name;
    s.name = name;
    for (const auto& [k, v] : chemistry) s.chemistry.insert_or_assign(QString::fromUtf8(k), v);
    return make_sample(std::move(s));
}

}  // namespace varonite::testing_support
