// TTextKernelsNeon: the text kernels in their NEON form, which every aarch64 processor runs.
#include <arm_neon.h>

#include <bit>
#include <cstring>

#include "numbers/TTextKernels.h"
#include "numbers/TTokenText.h"
// Advanced SIMD is part of every aarch64 processor: no target region.
#include "numbers/TKernelBody.h"

namespace gridsnip::detail {
namespace {

// The classes of 16-byte vectors. NEON has no instruction that gathers the
// top bit of each byte (x86's movemask): each byte of a compare's result
// (0 or 0xff) keeps its own bit of a byte (1, 2, 4 .. 128), and pairwise
// additions then fold eight neighbours into one byte.
struct TNeonBlock {
    static uint8x16_t Load(const char* p) {
        return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
    }
    // White space: the blank, and tab .. CR (9 .. 13: b - 9 is at most 4, unsigned).
    static uint8x16_t Space(uint8x16_t b) {
        return vorrq_u8(vceqq_u8(b, vdupq_n_u8(' ')),
                        vcleq_u8(vsubq_u8(b, vdupq_n_u8(9)), vdupq_n_u8(4)));
    }
    // '0' .. '9' are 48 .. 57: b - 48 is at most 9, unsigned.
    static uint8x16_t Digit(uint8x16_t b) {
        return vcleq_u8(vsubq_u8(b, vdupq_n_u8('0')), vdupq_n_u8(9));
    }
    static uint8x16_t Is(uint8x16_t b, char c) {
        return vceqq_u8(b, vdupq_n_u8(static_cast<std::uint8_t>(c)));
    }
    static uint8x16_t Weighted(uint8x16_t mask) {
        static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                      1, 2, 4, 8, 16, 32, 64, 128};
        return vandq_u8(mask, vld1q_u8(kWeights));
    }
    // Bit i for byte i of one mask.
    static std::uint64_t Bits16(uint8x16_t mask) {
        const uint8x16_t w = Weighted(mask);
        return vaddv_u8(vget_low_u8(w)) | static_cast<std::uint64_t>(vaddv_u8(vget_high_u8(w)))
                                              << 8;
    }
    // Bit 16 k + i for byte i of mask k: three rounds of pairwise additions
    // leave byte 2 k + j holding the bits of bytes 8 j .. 8 j + 7 of mask k.
    static std::uint64_t Bits64(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
        const uint8x16_t low = vpaddq_u8(Weighted(m0), Weighted(m1));
        const uint8x16_t high = vpaddq_u8(Weighted(m2), Weighted(m3));
        uint8x16_t all = vpaddq_u8(low, high);
        all = vpaddq_u8(all, all);
        return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
    }

    static std::uint32_t SpaceMask16(const char* p) {
        return static_cast<std::uint32_t>(Bits16(Space(Load(p))));
    }

    static TTextKernels::TClasses Classify16(const char* p) {
        const uint8x16_t b = Load(p);
        return {Bits16(Space(b)),   Bits16(Digit(b)),   Bits16(Is(b, '.')),
                Bits16(Is(b, '-')), Bits16(Is(b, '0')), Bits16(Is(b, ' '))};
    }

    static std::uint64_t SpaceMask64(const char* p) {
        return Bits64(Space(Load(p)), Space(Load(p + 16)), Space(Load(p + 32)),
                      Space(Load(p + 48)));
    }

    static TTextKernels::TClasses Classify64(const char* p) {
        const uint8x16_t b[4] = {Load(p), Load(p + 16), Load(p + 32), Load(p + 48)};
        const auto bits = [&b](auto classOf) {
            return Bits64(classOf(b[0]), classOf(b[1]), classOf(b[2]), classOf(b[3]));
        };
        return {bits(Space),
                bits(Digit),
                bits([](uint8x16_t v) { return Is(v, '.'); }),
                bits([](uint8x16_t v) { return Is(v, '-'); }),
                bits([](uint8x16_t v) { return Is(v, '0'); }),
                bits([](uint8x16_t v) { return Is(v, ' '); })};
    }
};

}  // namespace

constinit const TTextKernels::TTable kNeonKernels =
    TKernelBody<TNeonBlock>::Table(TTextKernels::TForm::kNeon, [] { return true; });

}  // namespace gridsnip::detail
