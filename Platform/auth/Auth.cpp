/*
 * Grants removal rights after a confirmation and removes files and trees relative to open folder
 * descriptors, so that a renamed or swapped path does not redirect the work. requestRights() sets
 * the granted flag that removeItem() demands; freeRights() clears it. removeItem() checks the path
 * as text, walks down from its base one descriptor at a time, removes the last part and looks
 * again. removeAt() and removeContents() call each other to take down a tree, and removeTree()
 * enters the same pair without looking at any rights.
 */
#include "Platform/auth/Auth.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace platform::auth {

namespace {

// Normalizing "/a/x/../b/" gives "/a/b/", whose filename is empty; taking the parent turns it into
// "/a/b". The root "/" has no filename either and is its own parent, so the loop must stop there.
fs::path withoutTrailingSlash(const fs::path& p) {
    fs::path n = p.lexically_normal();
    while (!n.has_filename() && n != n.root_path() && !n.empty())
        n = n.parent_path();
    return n;
}

// An open folder, closed on leaving the scope.
struct Folder {
    int fd = -1;
    Folder() = default;
    explicit Folder(int f) : fd(f) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0)
            ::close(fd);
    }
    // The old descriptor is closed here, so a subfolder has to be opened through it before reset()
    // is called.
    void reset(int f) {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

int removeAt(int parent, const std::string& name);

// Removes everything inside the open folder; the first error is returned, the rest still goes.
int removeContents(int folder) {
    // closedir() closes the descriptor it was given, so the listing runs on a duplicate and folder
    // stays usable for removeAt().
    const int listFd = ::dup(folder);
    if (listFd < 0)
        return errno;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        const int err = errno;
        ::close(listFd);
        return err;
    }
    // The names are collected first, so that nothing is deleted while the directory stream is
    // still being read.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    int first = 0;
    for (const std::string& name : names) {
        const int err = removeAt(folder, name);
        if (err && !first)
            first = err;
    }
    return first;
}

// Removes the entry name of the open folder parent: a folder with its contents, anything else
// (a link included) as it is. 0 or an errno value.
int removeAt(int parent, const std::string& name) {
    struct stat st{};
    // An entry that vanished meanwhile is what the caller wanted, so ENOENT counts as success here
    // and at the unlinks below.
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) {
        // O_NOFOLLOW makes the open fail if the folder was replaced by a link since fstatat(),
        // instead of emptying the link's target.
        Folder sub(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.fd < 0)
            return errno;
        if (const int err = removeContents(sub.fd))
            return err;
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            return errno;
        return 0;
    }
    if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

std::error_code errnoCode(int err) { return std::error_code(err, std::generic_category()); }

}  // namespace

fs::path mapUnderRoot(const fs::path& root, const std::string& path) {
    const fs::path p(path);
    if (path.empty() || !p.is_absolute())
        return {};
    // The leading slash has to go, since root / "/x" would be just "/x". With root "/tmp/r",
    // "/../etc/x" normalizes to "/etc/x" and becomes "/tmp/r/etc/x".
    const fs::path relative = p.lexically_normal().relative_path();
    if (relative.empty())
        return root;
    return root / relative;
}

bool requestRights(Rights& rights, const std::string& prompt, const Confirmation& confirm) {
    // Cleared first, so an earlier grant does not survive a request that fails or is refused.
    rights.granted = false;
    std::error_code ec;
    if (rights.root.empty() || !rights.root.is_absolute() || !fs::is_directory(rights.root, ec))
        return false;
    if (!confirm)
        return false;
    rights.granted = confirm(prompt);
    return rights.granted;
}

void freeRights(Rights& rights) { rights.granted = false; }

bool itemExists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(path, ec);
    // A missing path may set ec as well, so the type is looked at before ec.
    if (s.type() == fs::file_type::not_found)
        return false;
    // A path that cannot be examined counts as there: it is never claimed removed.
    return ec || fs::exists(s);
}

std::error_code removeTree(const fs::path& path) {
    const fs::path normal = withoutTrailingSlash(path);
    // An empty path or "/" has no name to remove within a parent.
    if (!normal.has_filename())
        return errnoCode(EINVAL);
    const fs::path parent = normal.has_parent_path() ? normal.parent_path() : fs::path(".");
    Folder folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return errno == ENOENT ? std::error_code() : errnoCode(errno);
    const int err = removeAt(folder.fd, normal.filename().string());
    return err ? errnoCode(err) : std::error_code();
}

RemoveResult removeItem(const Rights& rights, const fs::path& path, const fs::path& within) {
    RemoveResult r;
    if (!rights.granted) {
        r.error = "no rights to remove " + path.string();
        return r;
    }
    if (path.empty() || !path.is_absolute()) {
        r.error = "refused to remove a relative path: \"" + path.string() + "\"";
        return r;
    }
    const fs::path normal = withoutTrailingSlash(path);
    // The root is refused even when within names a folder above it, where the check below would
    // let it pass.
    if (normal == normal.root_path() || normal == withoutTrailingSlash(rights.root)) {
        r.error = "refused to remove " + path.string();
        return r;
    }
    const fs::path base = withoutTrailingSlash(within.empty() ? rights.root : within);
    // Compared part by part, not as a string prefix: from base "/r/a", "/r/ab" gives "../ab" and
    // is refused, "/r/a/b/c" gives "b/c", and the base itself gives ".".
    const fs::path relative = normal.lexically_relative(base);
    if (!base.is_absolute() || relative.empty() || relative == "." || *relative.begin() == "..") {
        r.error = "refused to remove " + path.string() + ": it is not inside " + base.string();
        return r;
    }

    // Down from the base, one folder at a time, never through a link.
    Folder folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        if (errno == ENOENT) {
            r.gone = true;
        } else {
            r.error = base.string() + ": " + errnoCode(errno).message();
        }
        return r;
    }
    std::vector<std::string> parts;
    for (const fs::path& p : relative)
        parts.push_back(p.string());
    fs::path reached = base;
    // Stops before the last part, which is the item itself and may be a link. For "b/c" the loop
    // opens b, and c is removed from it.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        reached /= parts[i];
        struct stat st{};
        if (::fstatat(folder.fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                r.gone = true;  // nothing can be below what is missing
            else
                r.error = reached.string() + ": " + errnoCode(errno).message();
            return r;
        }
        if (S_ISLNK(st.st_mode)) {
            r.error = "refused to remove " + path.string() + ": " + reached.string() +
                      " is a link, and links are not followed";
            return r;
        }
        if (!S_ISDIR(st.st_mode)) {
            r.gone = true;  // nothing can be below what is no folder
            return r;
        }
        // O_NOFOLLOW covers a link put here after the check above.
        const int next = ::openat(folder.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            r.error = reached.string() + ": " + errnoCode(errno).message();
            return r;
        }
        folder.reset(next);
    }
    const std::string& name = parts.back();
    // An error other than ENOENT counts as present, so an item that cannot be examined is not
    // reported gone.
    auto present = [&] {
        struct stat st{};
        return ::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    };
    if (!present()) {
        r.gone = true;
        return r;
    }
    std::error_code ec;
    // A supplied function gets the path as the caller gave it; the built-in removal works by name
    // in the folder reached above.
    if (rights.remove) {
        ec = rights.remove(path);
    } else if (const int err = removeAt(folder.fd, name)) {
        ec = errnoCode(err);
    }
    if (ec) {
        // Success alone is not enough: a function that reports none of its errors but leaves the
        // item is caught by the second look.
        r.error = ec.message();
    } else if (present()) {
        r.error = "still there after removal";
    } else {
        r.gone = true;
    }
    return r;
}

bool isDesktopMetadata(const std::string& name) { return name == ".DS_Store" || name.rfind("._", 0) == 0; }

std::optional<std::vector<std::string>> listContents(const fs::path& folder, std::string* error) {
    std::error_code ec;
    // The link itself is examined, so a link to a folder is refused as "not a folder".
    const fs::file_status s = fs::symlink_status(folder, ec);
    if (ec || s.type() != fs::file_type::directory) {
        if (error)
            *error = ec ? ec.message() : "not a folder";
        return std::nullopt;
    }
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    // An error while advancing ends the loop with ec set, and the names read so far are dropped
    // rather than returned as a full list.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isDesktopMetadata(name))
            names.push_back(std::move(name));
    }
    if (ec) {
        if (error)
            *error = ec.message();
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform::auth
