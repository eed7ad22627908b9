// TDescriptorAlias: whether a name reaches its file through a descriptor of a process.
#pragma once

#include <string>

namespace gridsnip::detail::TDescriptorAlias {

// Names such as /dev/stdin, /dev/fd/3 or /proc/self/fd/3 do not lead to a file
// by the file system's folders: they reopen whatever a descriptor holds. The
// kernel tells them apart, each platform in its own way.

// True when opening `name` passes through such a descriptor link; false when
// it does not, or when the platform cannot tell.
bool Through(const std::string& name);

}  // namespace gridsnip::detail::TDescriptorAlias
