// TTextKernelsAvx512: the text kernels in their AVX-512BW form: 64 bytes classified in one
// step, straight into mask registers.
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
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("avx512bw");
}

}  // namespace
}  // namespace gridsnip::detail

GRIDSNIP_TARGET_BEGIN("avx512bw,avx2,popcnt")
#include "numbers/TKernelBody.h"
#include "numbers/TSse2Block.h"

namespace gridsnip::detail {
namespace {

// The 16-byte masks of SSE2; 64 bytes at once, each compare giving its mask
// straight, 64 bits for 64 bytes.
struct TAvx512Block : TSse2Block {
    static TTextKernels::TClasses Classify64(const char* p) {
        const __m512i b = _mm512_loadu_si512(p);
        const std::uint64_t blank = _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(' '));
        return {
            blank | _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8(9)),
                                           _mm512_set1_epi8(4)),
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8('0')), _mm512_set1_epi8(9)),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('.')),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('-')),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('0')),
            blank};
    }

    static std::uint64_t SpaceMask64(const char* p) {
        const __m512i b = _mm512_loadu_si512(p);
        return _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(' ')) |
               _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8(9)), _mm512_set1_epi8(4));
    }
};

}  // namespace
}  // namespace gridsnip::detail

namespace gridsnip::detail {

constinit const TTextKernels::TTable kAvx512Kernels =
    TKernelBody<TAvx512Block>::Table(TTextKernels::TForm::kAvx512, Present);

}  // namespace gridsnip::detail
GRIDSNIP_TARGET_END
