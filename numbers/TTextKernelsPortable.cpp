// TTextKernels: the forms of a build for any other processor, or of a build with the scalar form
// only (GRIDSNIP_SCALAR_KERNELS).
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

std::span<const TTextKernels::TTable* const> TTextKernels::Forms() {
    static constexpr const TTable* kForms[] = {&kScalarKernels};
    return kForms;
}

}  // namespace gridsnip::detail
