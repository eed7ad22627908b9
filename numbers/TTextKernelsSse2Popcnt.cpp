// TTextKernelsSse2Popcnt: the text kernels in their SSE2 form, with the popcnt instruction
// (without it, std::popcount is a library call).
#include <immintrin.h>

#include <bit>
#include <cstring>

#include "numbers/TKernelTarget.h"
#include "numbers/TTextKernels.h"
#include "numbers/TTokenText.h"

namespace gridsnip::detail {
namespace {

// What the processor reports (cpuid), asked outside the target region.
bool Present() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
}

}  // namespace
}  // namespace gridsnip::detail

GRIDSNIP_TARGET_BEGIN("popcnt")
#include "numbers/TKernelBody.h"
#include "numbers/TSse2Block.h"

namespace gridsnip::detail {

constinit const TTextKernels::TTable kSse2PopcntKernels =
    TKernelBody<TSse2Block>::Table(TTextKernels::TForm::kSse2Popcnt, Present);

}  // namespace gridsnip::detail
GRIDSNIP_TARGET_END
