// TTextKernelsSse2: the text kernels in their SSE2 form, which every x86-64 processor runs.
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
    return true;
}

}  // namespace
}  // namespace gridsnip::detail

GRIDSNIP_TARGET_BEGIN("sse2")
#include "numbers/TKernelBody.h"
#include "numbers/TSse2Block.h"

namespace gridsnip::detail {

constinit const TTextKernels::TTable kSse2Kernels =
    TKernelBody<TSse2Block>::Table(TTextKernels::TForm::kSse2, Present);

}  // namespace gridsnip::detail
GRIDSNIP_TARGET_END
