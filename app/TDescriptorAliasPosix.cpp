// TDescriptorAlias: whether a name reaches its file through a descriptor of a process.
#include "app/TDescriptorAlias.h"

namespace gridsnip::detail {

// Where the kernel offers no way to ask, no name counts as an alias; the
// output's other checks (by identity) still apply.
bool TDescriptorAlias::Through(const std::string&) {
    return false;
}

}  // namespace gridsnip::detail
