// TTextKernels: byte classes, token ends, the plain-number test and the exact copy, in one form
// for each instruction set, chosen once at start-up.
#include "numbers/TTextKernels.h"

#include "numbers/TTokenText.h"

namespace gridsnip::detail {

// The scalar form: loops over bytes, which every processor runs.
const TTextKernels::TTable kScalarKernels{TTextKernels::TForm::kScalar,
                                          [] { return true; },
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          TTextKernels::SkipSpaceScalar,
                                          TTextKernels::FindSpaceScalar,
                                          TTextKernels::AfterLastSpaceScalar,
                                          TTextKernels::SkipPlainScalar,
                                          TTokenText::CopyExactScalar,
                                          TTokenText::WriteRunScalar};

constinit std::atomic<const TTextKernels::TTable*> TTextKernels::MbrKernels{&kScalarKernels};

namespace {

// The choice, made once at start-up.
[[maybe_unused]] const bool kChosen = TTextKernels::Use(TTextKernels::Best());

}  // namespace

const TTextKernels::TTable* TTextKernels::Find(TForm form) {
    for (const TTable* table : Forms()) {
        if (table->MbrForm == form) {
            return table->MbrPresent() ? table : nullptr;
        }
    }
    return nullptr;
}

TTextKernels::TForm TTextKernels::Best() {
    // The last form the processor runs: the list goes from the scalar form to
    // the widest.
    TForm best = TForm::kScalar;
    for (const TTable* table : Forms()) {
        if (table->MbrPresent()) {
            best = table->MbrForm;
        }
    }
    return best;
}

bool TTextKernels::Has(TForm form) {
    return Find(form) != nullptr;
}

bool TTextKernels::Use(TForm form) {
    const TTable* table = Find(form);
    if (table == nullptr) {
        return false;
    }
    MbrKernels.store(table, std::memory_order_relaxed);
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

}  // namespace gridsnip::detail
