// TTextKernels: byte classes, token ends and the plain-number test, in scalar, SSE2, AVX2 and
// AVX-512 forms.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#if defined(__SSE2__) && !defined(GRIDSNIP_SCALAR_KERNELS)
#define GRIDSNIP_SSE2_KERNELS 1
// The SSE2 forms need nothing beyond x86-64; the AVX2 and AVX-512BW ones are
// compiled for those instruction sets function by function (gnu::target) and
// run only where the processor reports them, so the binary runs on any x86-64.
#include <immintrin.h>
#endif

namespace gridsnip::detail {

// The one home of the text rules that the readers apply byte by byte. Each
// kernel has one contract and several forms: the scalar form, a loop over
// bytes that runs anywhere and defines the contract, and the SIMD forms,
// which judge 16 or 64 bytes at once from bit masks. The 64-byte block
// classification (Classify64), on which SkipPlain and the command's run copy
// stand, has an SSE2 form (four 16-byte steps), an AVX2 form (two 32-byte
// steps) and an AVX-512BW form (one step, straight into mask registers);
// SkipPlain is compiled once for each (the SSE2 one twice, with and without
// the popcnt instruction). The kernels that look at 16 bytes (the blank
// between values, one token) keep their SSE2 form in the wider forms: they
// rarely go past the first 16 bytes. The bare names (SkipSpace, FindSpace,
// AfterLastSpace, SkipPlain, Tokens) run the form in use; the suffixed ones
// are the forms themselves.
//
// The form in use is the best one the build and the processor offer, chosen
// once at start-up from what the processor reports (cpuid); Use() changes it,
// so that every form can be run wherever it is available. A build with
// GRIDSNIP_SCALAR_KERNELS defined has the scalar form only. No kernel reads
// outside the bytes it is given, throws or allocates.
class TTextKernels {
  public:
    // kScalar is 0, so that a kernel called before start-up's choice is made
    // (from another static initialiser) runs the scalar form. Each form needs
    // what the one before it needs, and more: kAvx2 needs AVX2 and popcnt,
    // kAvx512 AVX-512BW besides.
    enum class TForm { kScalar = 0, kSse2, kSse2Popcnt, kAvx2, kAvx512 };

    // The form in use.
    static TForm Form() { return MbrForm.load(std::memory_order_relaxed); }
    // The best form of this build on this processor: the widest of the forms
    // above that the processor has (SSE2 on any x86-64), scalar in a build
    // without SSE2.
    static TForm Best();
    // True when this build and this processor have `form`.
    static bool Has(TForm form);
    // Makes `form` the form in use and returns true; returns false and changes
    // nothing when this build or this processor lacks it. Not to be called
    // while kernels run on other threads.
    static bool Use(TForm form);

    // ---- Byte classes ----------------------------------------------------------
    // The classic locale's white space: blank, tab, LF, VT, FF, CR.
    static constexpr bool IsSpace(char c) {
        return c == ' ' || static_cast<unsigned char>(static_cast<unsigned char>(c) - 9u) <= 4u;
    }
    static constexpr bool IsDigit(char c) {
        return static_cast<unsigned char>(static_cast<unsigned char>(c) - '0') <= 9u;
    }

#if GRIDSNIP_SSE2_KERNELS
    // The classes of a block of bytes as bit masks, bit i for byte i: white
    // space, digits, '.', '-', '0' and the blank (' ') alone.
    struct TClasses {
        std::uint64_t MbrSpace, MbrDigit, MbrPoint, MbrMinus, MbrZero, MbrBlank;
    };
    // IsSpace (and IsDigit, '.', '-', '0', ' ') of the 16 bytes at p (16
    // readable bytes).
    static std::uint32_t SpaceMask16(const char* p);
    static TClasses Classify16(const char* p);
    // The same for the 64 bytes at p (64 readable bytes), in the SSE2 form
    // and, for callers compiled for those instruction sets, the AVX2 and
    // AVX-512BW forms.
    static std::uint64_t SpaceMask64(const char* p);
    static TClasses Classify64(const char* p);
    [[gnu::target("avx2")]] static TClasses Classify64Avx2(const char* p);
    [[gnu::target("avx512bw")]] static TClasses Classify64Avx512(const char* p);
#endif

    // ---- Token ends ------------------------------------------------------------
    // The first byte of [p, end) that is not white space, or end.
    static const char* SkipSpace(const char* p, const char* end);
    static const char* SkipSpaceScalar(const char* p, const char* end);
    // The first white space in [p, end), or end.
    static const char* FindSpace(const char* p, const char* end);
    static const char* FindSpaceScalar(const char* p, const char* end);
    // Just after the last white space in [first, end), or first when there is
    // none: every token that starts before the result ends before it.
    static const char* AfterLastSpace(const char* first, const char* end);
    static const char* AfterLastSpaceScalar(const char* first, const char* end);
#if GRIDSNIP_SSE2_KERNELS
    static const char* SkipSpaceSse2(const char* p, const char* end);
    static const char* FindSpaceSse2(const char* p, const char* end);
    static const char* AfterLastSpaceSse2(const char* first, const char* end);
#endif

    // Calls each(first, last) for the whole tokens in [p, end), at most
    // `count` of them, lowering `count`; returns the end of the last one (p
    // when there is none). Tokens end at white space or at `end`: the caller
    // makes sure that no token goes on past `end`. The SSE2 form finds token
    // ends 64 bytes at a time from a mask of white space.
    template <typename Each>
    static const char* Tokens(const char* p, const char* end, std::int64_t& count, Each each);
    template <typename Each>
    static const char* TokensScalar(const char* p, const char* end, std::int64_t& count, Each each);
#if GRIDSNIP_SSE2_KERNELS
    template <typename Each>
    static const char* TokensSse2(const char* p, const char* end, std::int64_t& count, Each each);
#endif

    // ---- Plain numbers ---------------------------------------------------------
    // The plain-number test: an optional '-', digits with at most one point, at
    // least one digit, at most 300 characters. Every such token is a finite
    // number by TNumberText::ParseDouble (up to 300 digits either side of the
    // point stay within the normal range of doubles).
    static bool IsPlainNumber(const char* first, const char* last);

    // Skips white space and whole tokens that are plain numbers in [p, end), at
    // most `count` tokens, and lowers `count` by the number skipped. Tokens end
    // at white space or at `end`, as for Tokens. Returns the end of the last
    // token skipped when `count` reaches 0 (p itself when it starts at 0), the
    // first byte of a token that is not a plain number, or `end`. The SSE2
    // forms skip 64 bytes at once when every token ending in them is plain.
#if GRIDSNIP_SSE2_KERNELS
    // The plain-number test in mask form, for 64 classified bytes whose token
    // starts are `starts`: the bytes that make some token other than a plain
    // number (see the source). Tokens must end within the bytes judged.
    [[gnu::always_inline]] static std::uint64_t PlainMismatches(const TClasses& m,
                                                                std::uint64_t starts);
#endif
    static const char* SkipPlain(const char* p, const char* end, std::int64_t& count);
    static const char* SkipPlainScalar(const char* p, const char* end, std::int64_t& count);

  private:
#if GRIDSNIP_SSE2_KERNELS
    static constexpr std::uint64_t Bits32(int mask) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(mask));
    }
#endif
    static std::atomic<TForm> MbrForm;
};

// ---- Scalar forms ----------------------------------------------------------------

inline const char* TTextKernels::SkipSpaceScalar(const char* p, const char* end) {
    while (p != end && IsSpace(*p)) {
        ++p;
    }
    return p;
}

inline const char* TTextKernels::FindSpaceScalar(const char* p, const char* end) {
    while (p != end && !IsSpace(*p)) {
        ++p;
    }
    return p;
}

inline const char* TTextKernels::AfterLastSpaceScalar(const char* first, const char* end) {
    while (end != first && !IsSpace(end[-1])) {
        --end;
    }
    return end;
}

template <typename Each>
const char* TTextKernels::TokensScalar(const char* p, const char* end, std::int64_t& count,
                                       Each each) {
    while (count > 0) {
        p = SkipSpaceScalar(p, end);
        if (p == end) {
            return end;
        }
        const char* token = p;
        p = FindSpaceScalar(p, end);
        each(token, p);
        --count;
    }
    return p;
}

// ---- SSE2 forms ------------------------------------------------------------------
#if GRIDSNIP_SSE2_KERNELS

inline std::uint32_t TTextKernels::SpaceMask16(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Tab .. CR are 9 .. 13: b - 9 is at most 4, unsigned.
    const __m128i control = _mm_sub_epi8(b, _mm_set1_epi8(9));
    const __m128i space =
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                     _mm_cmpeq_epi8(_mm_max_epu8(control, _mm_set1_epi8(4)), _mm_set1_epi8(4)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(space));
}

inline TTextKernels::TClasses TTextKernels::Classify16(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // '0' .. '9' are 48 .. 57: b - 48 is at most 9, unsigned.
    const __m128i number = _mm_sub_epi8(b, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(number, _mm_set1_epi8(9)), _mm_set1_epi8(9));
    const auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(m)));
    };
    return {SpaceMask16(p),
            bits(digit),
            bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('.'))),
            bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))),
            bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('0'))),
            bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')))};
}

inline std::uint64_t TTextKernels::SpaceMask64(const char* p) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        mask |= static_cast<std::uint64_t>(SpaceMask16(p + 16 * k)) << (16 * k);
    }
    return mask;
}

inline TTextKernels::TClasses TTextKernels::Classify64(const char* p) {
    TClasses all{0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const TClasses part = Classify16(p + 16 * k);
        all.MbrSpace |= part.MbrSpace << (16 * k);
        all.MbrDigit |= part.MbrDigit << (16 * k);
        all.MbrPoint |= part.MbrPoint << (16 * k);
        all.MbrMinus |= part.MbrMinus << (16 * k);
        all.MbrZero |= part.MbrZero << (16 * k);
        all.MbrBlank |= part.MbrBlank << (16 * k);
    }
    return all;
}

[[gnu::target("avx2")]] inline TTextKernels::TClasses TTextKernels::Classify64Avx2(const char* p) {
    TClasses all{0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 2; ++k) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        // The same unsigned ranges as the 16-byte form.
        const __m256i control = _mm256_sub_epi8(b, _mm256_set1_epi8(9));
        const __m256i blank = _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' '));
        const __m256i space = _mm256_or_si256(
            blank,
            _mm256_cmpeq_epi8(_mm256_max_epu8(control, _mm256_set1_epi8(4)), _mm256_set1_epi8(4)));
        const __m256i number = _mm256_sub_epi8(b, _mm256_set1_epi8('0'));
        const __m256i digit =
            _mm256_cmpeq_epi8(_mm256_max_epu8(number, _mm256_set1_epi8(9)), _mm256_set1_epi8(9));
        const int shift = 32 * k;
        all.MbrSpace |= Bits32(_mm256_movemask_epi8(space)) << shift;
        all.MbrDigit |= Bits32(_mm256_movemask_epi8(digit)) << shift;
        all.MbrPoint |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('.'))))
                        << shift;
        all.MbrMinus |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('-'))))
                        << shift;
        all.MbrZero |= Bits32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('0'))))
                       << shift;
        all.MbrBlank |= Bits32(_mm256_movemask_epi8(blank)) << shift;
    }
    return all;
}

[[gnu::target("avx512bw")]] inline TTextKernels::TClasses TTextKernels::Classify64Avx512(
    const char* p) {
    // Comparisons give their masks straight, 64 bits for 64 bytes.
    const __m512i b = _mm512_loadu_si512(p);
    const std::uint64_t blank = _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(' '));
    return {blank | _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8(9)),
                                           _mm512_set1_epi8(4)),
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8('0')), _mm512_set1_epi8(9)),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('.')),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('-')),
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8('0')),
            blank};
}

// The plain-number test in mask form: the bytes that make some token of the
// block other than a plain number (any other character, a '-' that does not
// start its token, the end of a token without a digit, a second point in one
// token). Runs of token characters are separated by white space, so a carry
// started in one run stops at its end. Tokens longer than 300 bytes never end
// within 64 bytes, so the length limit needs no mask.
inline std::uint64_t TTextKernels::PlainMismatches(const TClasses& m, std::uint64_t starts) {
    const std::uint64_t nonSpace = ~m.MbrSpace;
    const std::uint64_t other = ~(m.MbrSpace | m.MbrDigit | m.MbrPoint | m.MbrMinus);
    // From each token start that is not a digit, a carry runs through the
    // non-digits and stops at the first digit, or, for a token without one, at
    // the white space after it.
    const std::uint64_t nonDigit = nonSpace & ~m.MbrDigit;
    const std::uint64_t noDigit = (nonDigit + (starts & nonDigit)) & ~nonDigit & m.MbrSpace;
    // From each byte after a point, a carry runs through the token's other
    // characters and stops at the next point (a second one) or white space.
    const std::uint64_t nonPoint = nonSpace & ~m.MbrPoint;
    const std::uint64_t afterPoint = m.MbrPoint << 1;
    const std::uint64_t secondPoint =
        ((nonPoint + (afterPoint & nonPoint)) & ~nonPoint & m.MbrPoint) | (afterPoint & m.MbrPoint);
    return other | (m.MbrMinus & ~starts) | noDigit | secondPoint;
}

inline const char* TTextKernels::SkipSpaceSse2(const char* p, const char* end) {
    for (; end - p >= 16; p += 16) {
        const std::uint32_t other = ~SpaceMask16(p) & 0xffffu;
        if (other != 0) {
            return p + std::countr_zero(other);
        }
    }
    return SkipSpaceScalar(p, end);
}

inline const char* TTextKernels::FindSpaceSse2(const char* p, const char* end) {
    for (; end - p >= 16; p += 16) {
        const std::uint32_t space = SpaceMask16(p);
        if (space != 0) {
            return p + std::countr_zero(space);
        }
    }
    return FindSpaceScalar(p, end);
}

inline const char* TTextKernels::AfterLastSpaceSse2(const char* first, const char* end) {
    for (; end - first >= 16; end -= 16) {
        const std::uint32_t space = SpaceMask16(end - 16);
        if (space != 0) {
            return end - 16 + (32 - std::countl_zero(space));
        }
    }
    return AfterLastSpaceScalar(first, end);
}

template <typename Each>
const char* TTextKernels::TokensSse2(const char* p, const char* end, std::int64_t& count,
                                     Each each) {
    while (count > 0) {
        p = SkipSpaceSse2(p, end);
        if (p == end) {
            return end;
        }
        if (end - p >= 64) {
            // Every token that starts and ends within these 64 bytes at once.
            const std::uint64_t space = SpaceMask64(p);
            std::uint64_t starts = ~space & ((space << 1) | 1);
            const std::uint64_t ends = space & (~space << 1);
            const char* next = p;
            while (starts != 0 && count > 0) {
                const int first = std::countr_zero(starts);
                const std::uint64_t after = ends & (~std::uint64_t{0} << first);
                if (after == 0) {
                    break;  // the token goes on past these 64 bytes
                }
                const int last = std::countr_zero(after);
                each(p + first, p + last);
                --count;
                next = p + last;
                starts &= starts - 1;
            }
            if (next != p) {
                p = next;
                continue;
            }
        }
        const char* token = p;
        p = FindSpaceSse2(p, end);
        each(token, p);
        --count;
    }
    return p;
}

#endif

// ---- The form in use -------------------------------------------------------------

inline const char* TTextKernels::SkipSpace(const char* p, const char* end) {
#if GRIDSNIP_SSE2_KERNELS
    if (Form() != TForm::kScalar) {
        return SkipSpaceSse2(p, end);
    }
#endif
    return SkipSpaceScalar(p, end);
}

inline const char* TTextKernels::FindSpace(const char* p, const char* end) {
#if GRIDSNIP_SSE2_KERNELS
    if (Form() != TForm::kScalar) {
        return FindSpaceSse2(p, end);
    }
#endif
    return FindSpaceScalar(p, end);
}

inline const char* TTextKernels::AfterLastSpace(const char* first, const char* end) {
#if GRIDSNIP_SSE2_KERNELS
    if (Form() != TForm::kScalar) {
        return AfterLastSpaceSse2(first, end);
    }
#endif
    return AfterLastSpaceScalar(first, end);
}

template <typename Each>
const char* TTextKernels::Tokens(const char* p, const char* end, std::int64_t& count, Each each) {
#if GRIDSNIP_SSE2_KERNELS
    if (Form() != TForm::kScalar) {
        return TokensSse2(p, end, count, each);
    }
#endif
    return TokensScalar(p, end, count, each);
}

}  // namespace gridsnip::detail
