// TCellParse: a row's tokens into doubles, by the format's full rule.
#pragma once

#include <cstdint>

#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

// The one place where the value sinks' tokens become doubles.
class TCellParse {
  public:
    // Takes tokens from [p, safe) as TWindowSink::Take does, each parsed by the
    // full rule and handed to `store`.
    template <typename Store>
    static const char* Tokens(const char* p, const char* safe, std::int64_t& count,
                              const char*& bad, const char*& badEnd, Store store) {
        bad = nullptr;
        // The block kernel finds the token ends; a bad token stops it.
        std::int64_t left = count;
        const char* end =
            TTextKernels::Tokens(p, safe, left, [&](const char* first, const char* last) {
                double value;
                if (bad == nullptr && (TNumberText::ParsePlainFast(first, last, value) ||
                                       TNumberText::ParseDouble(first, last, value))) {
                    store(value);
                    --count;
                    return;
                }
                if (bad == nullptr) {
                    bad = first;
                    badEnd = last;
                }
                left = 0;
            });
        return bad != nullptr ? bad : end;
    }
};

}  // namespace gridsnip::detail
