// The JSON reader of project and template files: any bytes are read or refused with
// JsonSyntaxError, and whatever is read writes back as JSON that reads the same.
#include "core/errors.h"
#include "core/json_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    varonite::Record record;
    try {
        record = varonite::parse_json(bytes);
    } catch (const varonite::JsonSyntaxError&) {
        return 0;
    }
    QByteArray written;
    try {
        written = varonite::dump_json(record);
    } catch (const varonite::InvalidValueError&) {
        return 0;  // NaN and infinities are read but never written
    }
    // What was written must read again, to the same text.
    const varonite::Record again = varonite::parse_json(written);
    if (varonite::dump_json(again) != written) std::abort();
    return 0;
}
