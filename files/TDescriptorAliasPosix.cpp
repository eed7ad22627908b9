// TDescriptorAlias: whether a name reaches its file through a descriptor of a process.
#include "files/TDescriptorAlias.h"

namespace gridsnip::detail::TDescriptorAlias {

// Where the kernel offers no way to ask, no name counts as an alias; the
// output's other checks (by identity) still apply.
bool Through(const std::string&) {
    return false;
}

}  // namespace gridsnip::detail::TDescriptorAlias
