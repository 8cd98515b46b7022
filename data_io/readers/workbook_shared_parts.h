#pragma once
// The parts every worksheet of a workbook shares, read once for all of them: the shared
// strings and the number formats of the styles part.

#include <QString>

#include <cstdint>
#include <vector>

namespace varonite {

class StyleIndexRule;
class ZipPackage;

// Most text the shared strings of one workbook may hold (UTF-8 bytes): far above a
// real workbook's, and small enough that holding it costs a few hundred megabytes.
inline constexpr std::int64_t MAX_SHARED_STRING_BYTES = 128LL * 1024 * 1024;
// The refusals when a shared-strings part holds more strings than the workbook may
// have cells, or more text than MAX_SHARED_STRING_BYTES.
QString too_many_shared_strings_message(const QString& part, std::int64_t max_strings);
QString too_much_shared_text_message(const QString& part);
// The strings of `part` (none for an empty name), streamed; more than `max_strings`
// strings or MAX_SHARED_STRING_BYTES of text are refused.
std::vector<QString> _fast_shared_strings(ZipPackage& archive, const QString& part, std::int64_t max_strings);
// The number format of each format record of the styles part `part` (none: General alone).
std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part);
// The same, with what the cells' style indexes are judged by set in `rule`: a styles
// part that cannot be read gives General alone, and a rule that warns once of it.
std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part, StyleIndexRule& rule);

}  // namespace varonite
