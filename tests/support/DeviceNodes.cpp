/*
 * Makes a character device node and returns its path only after lstat shows the requested type and
 * numbers and an open for writing succeeds. Each failed step goes through refuse, which records
 * the reason, removes the node and returns an empty path.
 */
#include "support/DeviceNodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace tqtest {

fs::path makeCharacterDevice(const fs::path& dir, const std::string& name, unsigned major, unsigned minor,
                             std::string* why) {
    const fs::path node = dir / name;
    // The error code arrives by value, so building the message cannot overwrite it.
    auto refuse = [&](const std::string& what, int error) {
        if (why)
            *why = what + " " + node.string() + ": " + std::strerror(error);
        ::unlink(node.c_str());
        return fs::path();
    };
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return refuse("cannot make the device node", errno);
    // No system call failed at this point, so errno says nothing useful and a fixed code is
    // passed.
    if (!isCharacterDevice(node, major, minor))
        return refuse("did not make the device node", EINVAL);
    const int fd = ::open(node.c_str(), O_WRONLY | O_NOFOLLOW);
    if (fd < 0)
        return refuse("cannot open the device node", errno);
    ::close(fd);
    return node;
}

fs::path makeNullDevice(const fs::path& dir, std::string* why) { return makeCharacterDevice(dir, "null", 1, 3, why); }

bool isCharacterDevice(const fs::path& path, unsigned major, unsigned minor) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::major(st.st_rdev) == major &&
           ::minor(st.st_rdev) == minor;
}

}  // namespace tqtest
