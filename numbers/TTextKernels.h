// TTextKernels: byte classes, token ends, the plain-number test and the exact copy, in one form
// for each instruction set, chosen once at start-up.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <span>

namespace gridsnip::detail {

// The one home of the text rules that the readers and the window writer apply
// byte by byte. Each kernel has one contract and several forms: the scalar
// form, a loop over bytes that runs anywhere and defines the contract, and the
// block forms, which judge 16 or 64 bytes at once from bit masks. The block
// forms are written once (TKernelBody, over a small type that classifies a
// block of bytes in one instruction set) and compiled by one source per
// instruction set: TTextKernelsSse2.cpp, TTextKernelsSse2Popcnt.cpp,
// TTextKernelsAvx2.cpp and TTextKernelsAvx512.cpp on x86-64,
// TTextKernelsNeon.cpp on aarch64. Each form is a table of functions (TTable);
// the bare names (SkipSpace, FindSpace, AfterLastSpace, SkipPlain, Tokens,
// and TTokenText's CopyExact and WriteRun) call through the table in use.
//
// The table in use is the best one the build and the processor offer, chosen
// once at start-up from what the processor reports; Use() changes it, so that
// every form can be run wherever it is available (the tests force each one).
// A build with GRIDSNIP_SCALAR_KERNELS has the scalar form only. No kernel
// reads outside the bytes it is given, throws or allocates.
class TTextKernels {
  public:
    // kScalar runs anywhere. On x86-64 each of kSse2 .. kAvx512 needs what the
    // one before it needs, and more: kSse2Popcnt popcnt, kAvx2 AVX2 and popcnt,
    // kAvx512 AVX-512BW besides. kNeon is aarch64's Advanced SIMD.
    enum class TForm { kScalar = 0, kSse2, kSse2Popcnt, kAvx2, kAvx512, kNeon };

    // The classes of a block of bytes as bit masks, bit i for byte i: white
    // space, digits, '.', '-', '0' and the blank (' ') alone.
    struct TClasses {
        std::uint64_t MbrSpace, MbrDigit, MbrPoint, MbrMinus, MbrZero, MbrBlank;
    };

    // One form: its kernels, each with the contract of the function of the
    // same name below (or TTokenText's). The block masks are null in the
    // scalar form.
    struct TTable {
        TForm MbrForm;
        bool (*MbrPresent)();  // whether this processor runs the form
        // The classes of the 16 or 64 bytes at p (that many readable bytes).
        TClasses (*Classify16)(const char* p);
        TClasses (*Classify64)(const char* p);
        std::uint64_t (*SpaceMask64)(const char* p);
        const char* (*SkipSpace)(const char* p, const char* end);
        const char* (*FindSpace)(const char* p, const char* end);
        const char* (*AfterLastSpace)(const char* first, const char* end);
        const char* (*SkipPlain)(const char* p, const char* end, std::int64_t& count);
        const char* (*CopyExact)(const char* first, const char* limit, char* to, char*& written);
        const char* (*WriteRun)(const char* first, const char* safe, std::int64_t& count, char*& to,
                                const char* end, const char*& bad, const char*& badEnd);
    };

    // The form in use, and its table.
    static TForm Form() { return Kernels().MbrForm; }
    static const TTable& Kernels() { return *MbrKernels.load(std::memory_order_relaxed); }
    // The best form of this build on this processor: the widest one the
    // processor has (SSE2 on any x86-64, NEON on any aarch64), else scalar.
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

    // ---- Token ends ------------------------------------------------------------
    // The first byte of [p, end) that is not white space, or end.
    static const char* SkipSpace(const char* p, const char* end) {
        return Kernels().SkipSpace(p, end);
    }
    static const char* SkipSpaceScalar(const char* p, const char* end);
    // The first white space in [p, end), or end.
    static const char* FindSpace(const char* p, const char* end) {
        return Kernels().FindSpace(p, end);
    }
    static const char* FindSpaceScalar(const char* p, const char* end);
    // Just after the last white space in [first, end), or first when there is
    // none: every token that starts before the result ends before it.
    static const char* AfterLastSpace(const char* first, const char* end) {
        return Kernels().AfterLastSpace(first, end);
    }
    static const char* AfterLastSpaceScalar(const char* first, const char* end);

    // Calls each(first, last) for the whole tokens in [p, end), at most
    // `count` of them, lowering `count`; returns the end of the last one (p
    // when there is none). Tokens end at white space or at `end`: the caller
    // makes sure that no token goes on past `end`. The block forms find token
    // ends 64 bytes at a time from the form's mask of white space.
    template <typename Each>
    static const char* Tokens(const char* p, const char* end, std::int64_t& count, Each each);
    template <typename Each>
    static const char* TokensScalar(const char* p, const char* end, std::int64_t& count, Each each);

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
    // first byte of a token that is not a plain number, or `end`. The block
    // forms skip 64 bytes at once when every token ending in them is plain.
    static const char* SkipPlain(const char* p, const char* end, std::int64_t& count) {
        return Kernels().SkipPlain(p, end, count);
    }
    static const char* SkipPlainScalar(const char* p, const char* end, std::int64_t& count);

  private:
    // The forms of this build, from the scalar one to the widest: one list for
    // each processor family (TTextKernelsX86.cpp, TTextKernelsArm.cpp,
    // TTextKernelsPortable.cpp).
    static std::span<const TTable* const> Forms();
    // The table of `form` when this build and this processor have it, else null.
    static const TTable* Find(TForm form);

    // The scalar table until start-up has made its choice, so that a kernel
    // called from another static initialiser runs the scalar form.
    static std::atomic<const TTable*> MbrKernels;
};

// Each form's table, defined in the form's own source; a build defines those
// of its processor family only, and lists them in its Forms().
extern const TTextKernels::TTable kScalarKernels;
extern const TTextKernels::TTable kSse2Kernels;
extern const TTextKernels::TTable kSse2PopcntKernels;
extern const TTextKernels::TTable kAvx2Kernels;
extern const TTextKernels::TTable kAvx512Kernels;
extern const TTextKernels::TTable kNeonKernels;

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

// ---- The form in use -------------------------------------------------------------

template <typename Each>
const char* TTextKernels::Tokens(const char* p, const char* end, std::int64_t& count, Each each) {
    // The walk stays here, where `each` is inlined; the form gives the masks.
    const TTable& kernels = Kernels();
    if (kernels.SpaceMask64 == nullptr) {
        return TokensScalar(p, end, count, each);
    }
    while (count > 0) {
        p = kernels.SkipSpace(p, end);
        if (p == end) {
            return end;
        }
        if (end - p >= 64) {
            // Every token that starts and ends within these 64 bytes at once.
            const std::uint64_t space = kernels.SpaceMask64(p);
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
        p = kernels.FindSpace(p, end);
        each(token, p);
        --count;
    }
    return p;
}

}  // namespace gridsnip::detail
