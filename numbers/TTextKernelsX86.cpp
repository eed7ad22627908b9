// TTextKernels: the forms of an x86-64 build, from the scalar one to the widest.
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

std::span<const TTextKernels::TTable* const> TTextKernels::Forms() {
    static constexpr const TTable* kForms[] = {&kScalarKernels, &kSse2Kernels, &kSse2PopcntKernels,
                                               &kAvx2Kernels, &kAvx512Kernels};
    return kForms;
}

}  // namespace gridsnip::detail
