// TTextKernels: byte classes, token ends and the plain-number test, in scalar, SSE2, AVX2 and
// AVX-512 forms.
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

TTextKernels::TForm TTextKernels::Best() {
#if GRIDSNIP_SSE2_KERNELS
    // What the processor reports through cpuid (and the system through the
    // registers it saves): asked once here, at start-up.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("popcnt")) {
        return TForm::kSse2;
    }
    if (!__builtin_cpu_supports("avx2")) {
        return TForm::kSse2Popcnt;
    }
    return __builtin_cpu_supports("avx512bw") ? TForm::kAvx512 : TForm::kAvx2;
#else
    return TForm::kScalar;
#endif
}

std::atomic<TTextKernels::TForm> TTextKernels::MbrForm{TTextKernels::Best()};

bool TTextKernels::Has(TForm form) {
    // The forms rank scalar < SSE2 < SSE2 with popcnt < AVX2 < AVX-512BW:
    // each needs what the one before it needs, and more.
    return static_cast<int>(form) <= static_cast<int>(Best());
}

bool TTextKernels::Use(TForm form) {
    if (!Has(form)) {
        return false;
    }
    MbrForm.store(form, std::memory_order_relaxed);
    return true;
}

bool TTextKernels::IsPlainNumber(const char* first, const char* last) {
    if (last - first > 300 || first == last) {
        return false;
    }
    bool digit = false;
    int points = 0;
    for (const char* p = first + (*first == '-' ? 1 : 0); p != last; ++p) {
        if (IsDigit(*p)) {
            digit = true;
        } else if (*p == '.') {
            ++points;
        } else {
            return false;
        }
    }
    return digit && points <= 1;
}

const char* TTextKernels::SkipPlainScalar(const char* p, const char* end, std::int64_t& count) {
    // The scalar token walk, stopped at the first token that is not plain.
    const char* stop = nullptr;
    std::int64_t left = count;
    const char* after = TokensScalar(p, end, left, [&](const char* token, const char* last) {
        if (IsPlainNumber(token, last)) {
            --count;
            return;
        }
        stop = token;
        left = 0;
    });
    return stop != nullptr ? stop : after;
}

#if GRIDSNIP_SSE2_KERNELS

namespace {

// The SIMD body of SkipPlain, compiled once for each block classification:
// SSE2 for any x86-64 and again for processors with the popcnt instruction
// (which std::popcount otherwise replaces with a library call), AVX2 and
// AVX-512BW. The AVX-512BW form pays on this project's machine: its
// classification is a handful of compares straight into mask registers.
template <TTextKernels::TClasses (*Classify)(const char*)>
[[gnu::always_inline]] inline const char* SkipPlainBody(const char* p, const char* end,
                                                        std::int64_t& count) {
    while (count > 0) {
        // White space between tokens is mostly one byte, where the scalar
        // loop beats a 16-byte mask (measured: CheckTokens in bench/micro).
        p = TTextKernels::SkipSpaceScalar(p, end);
        if (p == end) {
            return end;
        }
        // 64 bytes from a token start: when every token that ends in them is a
        // plain number, and there are no more of them than `count`, they are
        // all skipped at once, with no loop per byte.
        if (end - p >= 64) {
            const TTextKernels::TClasses m = Classify(p);
            const std::uint64_t nonSpace = ~m.MbrSpace;
            const std::uint64_t starts = nonSpace & ((m.MbrSpace << 1) | 1);
            const std::uint64_t ends = m.MbrSpace & (nonSpace << 1);
            if (ends != 0) {
                const int last = 63 - std::countl_zero(ends);
                const std::uint64_t region = ~(~std::uint64_t{0} << last);
                // A token's flaw may show on the white space that ends it.
                const std::uint64_t judged = region | (std::uint64_t{1} << last);
                const std::int64_t tokens = std::popcount(starts & region);
                if (tokens <= count && (TTextKernels::PlainMismatches(m, starts) & judged) == 0) {
                    count -= tokens;
                    p += last;
                    continue;
                }
            }
        }
        // Otherwise one token, by the scalar form.
        std::int64_t one = 1;
        const char* after = TTextKernels::SkipPlainScalar(p, end, one);
        if (one != 0) {
            return after;  // the start of a token that is not a plain number
        }
        --count;
        p = after;
    }
    return p;
}

const char* SkipPlainSse2(const char* p, const char* end, std::int64_t& count) {
    return SkipPlainBody<TTextKernels::Classify64>(p, end, count);
}

[[gnu::target("popcnt")]] const char* SkipPlainWithPopcnt(const char* p, const char* end,
                                                          std::int64_t& count) {
    return SkipPlainBody<TTextKernels::Classify64>(p, end, count);
}

[[gnu::target("avx2,popcnt")]] const char* SkipPlainAvx2(const char* p, const char* end,
                                                         std::int64_t& count) {
    return SkipPlainBody<TTextKernels::Classify64Avx2>(p, end, count);
}

[[gnu::target("avx512bw,avx2,popcnt")]] const char* SkipPlainAvx512(const char* p, const char* end,
                                                                    std::int64_t& count) {
    return SkipPlainBody<TTextKernels::Classify64Avx512>(p, end, count);
}

}  // namespace

#endif

const char* TTextKernels::SkipPlain(const char* p, const char* end, std::int64_t& count) {
#if GRIDSNIP_SSE2_KERNELS
    switch (Form()) {
        case TForm::kAvx512:
            return SkipPlainAvx512(p, end, count);
        case TForm::kAvx2:
            return SkipPlainAvx2(p, end, count);
        case TForm::kSse2Popcnt:
            return SkipPlainWithPopcnt(p, end, count);
        case TForm::kSse2:
            return SkipPlainSse2(p, end, count);
        case TForm::kScalar:
            break;
    }
#endif
    return SkipPlainScalar(p, end, count);
}

}  // namespace gridsnip::detail
