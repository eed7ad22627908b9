// TDescriptorAlias: whether a name reaches its file through a descriptor of a process.
#include "app/TDescriptorAlias.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace gridsnip::detail {

bool TDescriptorAlias::Through(const std::string& name) {
    // The kernel refuses to pass a descriptor's link (a "magic link" under
    // /proc) when asked to: the name opens without that, or it is an alias.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how);
    if (fd >= 0) {
        close(static_cast<int>(fd));
        return false;
    }
    return errno == ELOOP;
}

}  // namespace gridsnip::detail
