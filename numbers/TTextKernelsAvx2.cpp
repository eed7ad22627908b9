// TTextKernelsAvx2: the text kernels in their AVX2 form: 64 bytes classified in two 32-byte
// steps.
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
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2");
}

}  // namespace
}  // namespace gridsnip::detail

GRIDSNIP_TARGET_BEGIN("avx2,popcnt")
#include "numbers/TKernelBody.h"
#include "numbers/TSse2Block.h"

namespace gridsnip::detail {
namespace {

// The 16-byte masks of SSE2; 64 bytes in two 32-byte steps.
struct TAvx2Block : TSse2Block {
    static std::uint64_t Bits(__m256i mask) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(mask)));
    }

    static TTextKernels::TClasses Classify64(const char* p) {
        TTextKernels::TClasses all{0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 2; ++k) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            // The same unsigned ranges as the 16-byte form.
            const __m256i control = _mm256_sub_epi8(b, _mm256_set1_epi8(9));
            const __m256i blank = _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' '));
            const __m256i space = _mm256_or_si256(
                blank, _mm256_cmpeq_epi8(_mm256_max_epu8(control, _mm256_set1_epi8(4)),
                                         _mm256_set1_epi8(4)));
            const __m256i number = _mm256_sub_epi8(b, _mm256_set1_epi8('0'));
            const __m256i digit = _mm256_cmpeq_epi8(_mm256_max_epu8(number, _mm256_set1_epi8(9)),
                                                    _mm256_set1_epi8(9));
            const int shift = 32 * k;
            all.MbrSpace |= Bits(space) << shift;
            all.MbrDigit |= Bits(digit) << shift;
            all.MbrPoint |= Bits(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('.'))) << shift;
            all.MbrMinus |= Bits(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('-'))) << shift;
            all.MbrZero |= Bits(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('0'))) << shift;
            all.MbrBlank |= Bits(blank) << shift;
        }
        return all;
    }

    static std::uint64_t SpaceMask64(const char* p) { return Classify64(p).MbrSpace; }
};

}  // namespace
}  // namespace gridsnip::detail

namespace gridsnip::detail {

constinit const TTextKernels::TTable kAvx2Kernels =
    TKernelBody<TAvx2Block>::Table(TTextKernels::TForm::kAvx2, Present);

}  // namespace gridsnip::detail
GRIDSNIP_TARGET_END
