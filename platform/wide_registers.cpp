#include "platform/wide_registers.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VARONITE_WIDE_REGISTERS 1
#endif

namespace varonite {

#if defined(VARONITE_WIDE_REGISTERS)
namespace {

__attribute__((target("avx"))) void zero_upper() { _mm256_zeroupper(); }

// Asked once: a processor without the wide registers has nothing to clear and would
// refuse the instruction.
const bool has_wide_registers = __builtin_cpu_supports("avx");

}  // namespace

void clear_wide_registers()
{
    if (has_wide_registers) zero_upper();
}
#else
void clear_wide_registers() {}
#endif

}  // namespace varonite
