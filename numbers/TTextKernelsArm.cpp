// TTextKernels: the forms of an aarch64 build, from the scalar one to the widest.
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

std::span<const TTextKernels::TTable* const> TTextKernels::Forms() {
    static constexpr const TTable* kForms[] = {&kScalarKernels, &kNeonKernels};
    return kForms;
}

}  // namespace gridsnip::detail
