// TSse2Block: the classes of a block of bytes by SSE2, 16 bytes at a time.
#pragma once

// Included, as TKernelBody.h is, only inside the target region of an x86-64
// form's source, after <immintrin.h>; in an unnamed namespace, so that each
// form compiles its own copy. The wider forms keep its 16-byte masks.
namespace gridsnip::detail {
namespace {

struct TSse2Block {
    static std::uint64_t Bits(__m128i mask) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(mask)));
    }

    static std::uint32_t SpaceMask16(const char* p) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Tab .. CR are 9 .. 13: b - 9 is at most 4, unsigned.
        const __m128i control = _mm_sub_epi8(b, _mm_set1_epi8(9));
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_max_epu8(control, _mm_set1_epi8(4)), _mm_set1_epi8(4)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(space));
    }

    static TTextKernels::TClasses Classify16(const char* p) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // '0' .. '9' are 48 .. 57: b - 48 is at most 9, unsigned.
        const __m128i number = _mm_sub_epi8(b, _mm_set1_epi8('0'));
        const __m128i digit =
            _mm_cmpeq_epi8(_mm_max_epu8(number, _mm_set1_epi8(9)), _mm_set1_epi8(9));
        return {SpaceMask16(p),
                Bits(digit),
                Bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('.'))),
                Bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))),
                Bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('0'))),
                Bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')))};
    }

    // The 64-byte forms: four 16-byte steps.
    static std::uint64_t SpaceMask64(const char* p) {
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            mask |= static_cast<std::uint64_t>(SpaceMask16(p + 16 * k)) << (16 * k);
        }
        return mask;
    }

    static TTextKernels::TClasses Classify64(const char* p) {
        TTextKernels::TClasses all{0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const TTextKernels::TClasses part = Classify16(p + 16 * k);
            all.MbrSpace |= part.MbrSpace << (16 * k);
            all.MbrDigit |= part.MbrDigit << (16 * k);
            all.MbrPoint |= part.MbrPoint << (16 * k);
            all.MbrMinus |= part.MbrMinus << (16 * k);
            all.MbrZero |= part.MbrZero << (16 * k);
            all.MbrBlank |= part.MbrBlank << (16 * k);
        }
        return all;
    }
};

}  // namespace
}  // namespace gridsnip::detail
