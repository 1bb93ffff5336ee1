#include "Platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform::files {

bool writeAll(int fd, const void* data, size_t size, size_t* sent) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        if (sent)
            *sent += static_cast<size_t>(n);
    }
    return true;
}

namespace {

void closeQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Folder and name of a path: "a/b" -> ("a", "b"), "b" -> (".", "b"), "/b" -> ("/", "b").
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLength = 8;
// The longest part of the file's name a temporary's name keeps: ".", 200 bytes and ".tmp-" with
// the eight letters make 214, within the 255 bytes a name may have.
constexpr size_t kNameRoom = 200;

// Eight letters no other process can guess.
std::string randomPart() {
    unsigned char bytes[kRandomLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: a per-process counter mixed with the clock and the process id.
        static std::atomic<unsigned long long> counter{0};
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        unsigned long long x =
            (counter++ * 0x9E3779B97F4A7C15ull) ^ (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
            static_cast<unsigned long long>(ts.tv_sec) ^ (static_cast<unsigned long long>(getpid()) << 40);
        for (unsigned char& b : bytes) {
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s;
    for (unsigned char b : bytes)
        s += kLetters[b % (sizeof kLetters - 1)];
    return s;
}

std::string inFolder(const std::string& folder, const std::string& entry) {
    return (folder == "/" ? "/" : folder + "/") + entry;
}

std::string temporaryPrefix(const std::string& folder, const std::string& name) {
    return inFolder(folder, "." + name + ".tmp-");
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether entry is a temporary name of the file: ".<name>.tmp-" and eight letters or digits.
bool isTemporaryOf(const char* entry, const std::string& name) {
    const std::string prefix = "." + name + ".tmp-";
    const size_t length = std::strlen(entry);
    if (length != prefix.size() + kRandomLength || std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (size_t i = prefix.size(); i < length; ++i)
        if (!std::strchr(kLetters, entry[i]))
            return false;
    return true;
}

// Removes the temporaries of name in folder that a writer left behind: regular files (never a
// link) of this user that no live writer holds locked. own is the caller's temporary.
void removeStaleTemporaries(const std::string& folder, const std::string& name, const std::string& own) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name))
            continue;
        const std::string path = inFolder(folder, entry->d_name);
        struct stat named{};
        if (path == own || ::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{}, still{};
        // A writer that is alive holds its lock; the name must still be the file that was locked.
        if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &still) == 0 && sameFile(still, opened))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// An unnamed file in the spool folder (*folder) that vanishes when closed.
int openSpool(std::string* folder) {
    *folder = spoolFolder();
    int fd = ::open(folder->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string pattern = *folder + "/.spool-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

// The name a chain of links at path ends at: each link's text, taken relative to the link's own
// folder unless it starts with '/'. The end may not exist. False with errno when a link cannot be
// read or the chain does not end (ELOOP).
bool followLinks(const std::string& path, std::string* named) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0 && errno != ENOENT)
            return false;
        if (!S_ISLNK(st.st_mode)) {  // the end: a file of another kind, or nothing
            *named = at;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
        if (n < 0)
            return false;
        if (n == 0 || size_t(n) >= sizeof text) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        std::string to(text, size_t(n));
        if (to[0] != '/') {
            std::string folder, name;
            splitPath(at, folder, name);
            to = inFolder(folder, to);
        }
        at = std::move(to);
    }
    errno = ELOOP;
    return false;
}

// The descriptor of this process that a chain of links at path passes through (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N), or -1.
int ownDescriptor(const std::string& path) {
    const std::string fdFolder = "/proc/" + std::to_string(::getpid()) + "/fd";
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::string folder, name;
        splitPath(at, folder, name);
        char resolved[PATH_MAX];
        if (!name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos &&
            ::realpath(folder.c_str(), resolved) && fdFolder == resolved)
            return std::atoi(name.c_str());
        char text[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
        if (n <= 0 || size_t(n) >= sizeof text)
            return -1;
        std::string to(text, size_t(n));
        at = to[0] == '/' ? to : inFolder(folder, to);
    }
    return -1;
}

// The descriptor of this process that path names when it is open for writing, else -1.
int ownWritableDescriptor(const std::string& path) {
    const int own = ownDescriptor(path);
    const int flags = own >= 0 ? ::fcntl(own, F_GETFL) : -1;
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY ? own : -1;
}

}  // namespace

std::string spoolFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string spoolFailure(const std::string& folder, int err, bool made) {
    const std::string text = std::strerror(err);
    if (!made)
        return "no spool file can be made in '" + folder + "': " + text;
    if (err == ENOSPC || err == EFBIG || err == EDQUOT)
        return "the spool file in '" + folder + "' filled up: " + text;
    return "the spool file in '" + folder + "' cannot be written: " + text;
}

int openTemporaryFor(const std::string& finalPath, mode_t mode, std::string* tempPath, int* lockFd) {
    *lockFd = -1;
    tempPath->clear();
    std::string folder, name;
    splitPath(finalPath, folder, name);
    if (name.empty()) {
        errno = EISDIR;
        return -1;
    }
    if (name.size() > kNameRoom)
        name.resize(kNameRoom);  // room for the dot and the suffix within a name's length limit
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = temporaryPrefix(folder, name) + randomPart();
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        // Locked while it is written, through a read-only descriptor of its own (where it cannot
        // be opened or locked it stays unlocked, and then nobody removes it as stale either).
        // Another save may have taken it for stale before the lock: then the name no longer leads
        // to it and another is made.
        // The open does not wait, whatever has taken the name meanwhile.
        int lock = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (lock >= 0)
            ::flock(lock, LOCK_EX | LOCK_NB);
        struct stat written{}, locked{}, named{};
        bool ours = ::fstat(fd, &written) == 0 && ::lstat(temp.c_str(), &named) == 0 && sameFile(written, named);
        if (ours && lock >= 0)
            ours = ::fstat(lock, &locked) == 0 && sameFile(written, locked);
        if (!ours) {
            closeQuietly(fd);
            closeQuietly(lock);
            continue;
        }
        removeStaleTemporaries(folder, name, temp);
        *tempPath = std::move(temp);
        *lockFd = lock;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(std::string* error, const std::string& what, int err) {
    return refuse(error, what, err, err ? std::strerror(err) : std::string());
}

bool AtomicFile::refuse(std::string* error, const std::string& what, int err, const std::string& why) {
    mReason = why.empty() ? what : why;
    if (error)
        *error = why.empty() ? what : what + ": " + why;
    discard();
    if (err)
        errno = err;  // for callers that read the reason there
    return false;
}

bool AtomicFile::open(const std::string& target, std::string* error, mode_t newFileMode, LinkAtTarget links,
                      NotRegularTarget others) {
    discard();
    mTarget = target;
    mReason.clear();
    const std::string cannot = "cannot write '" + target + "'";
    if (target.empty())
        return fail(error, "no file name to write", 0);

    struct stat st{};
    bool replace = true;
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && links == LinkAtTarget::replace) {
            mFinal = target;
        } else if (const int own = others == NotRegularTarget::writeInPlace && S_ISLNK(st.st_mode)
                                       ? ownWritableDescriptor(target)
                                       : -1;
                   own >= 0) {
            // A descriptor of ours is written through it as it was opened: a regular file at its
            // position (at the end when it appends), so that what the shell wrote before and after
            // it stays; a pipe or socket opened non-blocking is waited on.
            mOut = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
            if (mOut < 0)
                return fail(error, cannot, errno);
            return openSpoolFor(error, cannot);
        } else if (S_ISLNK(st.st_mode)) {
            // What the chain ends at is the kernel's to tell: a descriptor's link (/dev/stdout)
            // reads "pipe:[N]", no name. The links' text is read only for a chain to nothing.
            struct stat to{};
            if (::stat(target.c_str(), &to) == 0) {
                if (S_ISREG(to.st_mode)) {
                    char resolved[PATH_MAX];
                    if (!::realpath(target.c_str(), resolved))
                        return fail(error, cannot, errno);
                    mFinal = resolved;
                    mMode = to.st_mode & 07777;
                    mKeepMode = true;
                } else {
                    st = to;
                    replace = false;
                }
            } else if (errno == ENOENT) {
                // A link to nothing: the file it names is made, in a folder that must exist.
                std::string named;
                if (!followLinks(target, &named))
                    return fail(error, cannot, errno);
                struct stat end{};
                if (::lstat(named.c_str(), &end) == 0)
                    return refuse(error, cannot, 0, "it changed while it was opened");
                std::string folder, name;
                splitPath(named, folder, name);
                char resolved[PATH_MAX];
                struct stat in{};
                int err = 0;
                if (!::realpath(folder.c_str(), resolved) || ::stat(resolved, &in) != 0)
                    err = errno;
                else if (!S_ISDIR(in.st_mode))
                    err = ENOTDIR;
                if (err != 0) {
                    const std::string link = "it links to '" + named + "', ";
                    return refuse(error, cannot, err,
                                  err == ENOENT ? link + "in a folder that does not exist"
                                                : link + "whose folder cannot be used: " + std::strerror(err));
                }
                mFinal = inFolder(resolved, name);
            } else {
                return fail(error, cannot, errno);
            }
        } else if (S_ISREG(st.st_mode)) {
            mFinal = target;
            mMode = st.st_mode & 07777;
            mKeepMode = true;
        } else {
            replace = false;
        }
        if (!replace && S_ISDIR(st.st_mode))
            return fail(error, cannot, EISDIR);
    } else if (errno == ENOENT) {
        mFinal = target;
    } else {
        return fail(error, cannot, errno);
    }

    if (!replace) {
        if (others == NotRegularTarget::refuse)
            return refuse(error, cannot, ENOTSUP, "it is not a regular file");
        mOut = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (mOut < 0 && errno == ENXIO) {
            // A socket cannot be opened by name; one of this process's descriptors is written as is.
            const int own = ownDescriptor(target);
            mOut = own >= 0 ? ::fcntl(own, F_DUPFD_CLOEXEC, 0) : -1;
            if (own < 0)
                errno = ENXIO;
        }
        if (mOut < 0)
            return fail(error, cannot, errno);
        struct stat now{};
        if (::fstat(mOut, &now) != 0)
            return fail(error, cannot, errno);
        if (S_ISREG(now.st_mode))
            return refuse(error, cannot, 0, "it changed while it was opened");
        return openSpoolFor(error, cannot);
    }

    // An existing target keeps its own mode (given at commit); until then only the owner reads.
    mFd = openTemporaryFor(mFinal, mKeepMode ? 0600 : newFileMode, &mTemp, &mLock);
    if (mFd < 0) {
        const int err = errno;
        if (err == EEXIST)
            return refuse(error, cannot, err, "no free temporary name");
        return fail(error, cannot, err);
    }
    return true;
}

bool AtomicFile::openSpoolFor(std::string* error, const std::string& cannot) {
    mFd = openSpool(&mSpoolFolder);
    if (mFd < 0) {
        const int err = errno;
        return refuse(error, cannot, err, spoolFailure(mSpoolFolder, err, false));
    }
    return true;
}

bool AtomicFile::write(const void* data, size_t size, std::string* error) {
    if (mFd < 0) {
        if (error)
            *error = "no file open for writing";
        return false;
    }
    if (size == 0)
        return true;
    if (!data || !writeAll(mFd, data, size)) {
        const int err = data ? errno : EINVAL;
        if (data)
            writeFailed(err);
        else
            mReason = std::strerror(err);
        if (error)
            *error = "writing '" + mTarget + "' failed: " + mReason;
        errno = err;
        return false;
    }
    return true;
}

const std::string& AtomicFile::writeFailed(int err) {
    mReason = mOut >= 0 ? spoolFailure(mSpoolFolder, err, true) : std::strerror(err);
    return mReason;
}

bool AtomicFile::commit(std::string* error) {
    if (mFd < 0)
        return fail(error, "no file open for writing", 0);
    const std::string failed = "writing '" + mTarget + "' failed";

    if (mOut >= 0) {
        const off_t total = ::lseek(mFd, 0, SEEK_END);
        if (total < 0 || ::lseek(mFd, 0, SEEK_SET) != 0)
            return fail(error, failed, errno);
        // Once bytes went out the failure says how many: the target holds them.
        size_t sent = 0;
        auto sendFailed = [&](int err) {
            if (sent == 0)
                return fail(error, failed, err);
            return refuse(error, failed, err,
                          std::string(std::strerror(err)) + "; " + std::to_string(sent) + " of " +
                              std::to_string(total) + " bytes went out");
        };
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return sendFailed(errno);
            if (n == 0)
                break;
            if (!writeAll(mOut, buffer, static_cast<size_t>(n), &sent))
                return sendFailed(errno);
        }
        const int closed = ::close(mOut);
        mOut = -1;
        if (closed != 0)
            return sendFailed(errno);
        discard();
        return true;
    }

    if (::fsync(mFd) != 0)
        return fail(error, failed, errno);
    if (mKeepMode && ::fchmod(mFd, mMode) != 0)
        return fail(error, failed, errno);
    const int closed = ::close(mFd);
    mFd = -1;
    if (closed != 0)
        return fail(error, failed, errno);
    if (::rename(mTemp.c_str(), mFinal.c_str()) != 0)
        return fail(error, "cannot put '" + mTarget + "' in place", errno);
    mTemp.clear();
    closeQuietly(mLock);

    // The rename itself lasts once the folder is synced; a folder that cannot be synced (some file
    // systems refuse) does not undo a file that is already in place.
    std::string folder, name;
    splitPath(mFinal, folder, name);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    discard();
    return true;
}

void AtomicFile::discard() {
    closeQuietly(mFd);
    closeQuietly(mOut);
    if (!mTemp.empty())
        ::unlink(mTemp.c_str());
    mTemp.clear();
    closeQuietly(mLock);
    mFinal.clear();
    mMode = 0;
    mKeepMode = false;
}

bool writeFileAtomically(const std::string& target, const void* data, size_t size, std::string* error,
                         mode_t newFileMode, LinkAtTarget links, NotRegularTarget others, std::string* reason) {
    if (size > 0 && !data) {
        if (error)
            *error = "nothing to write to '" + target + "'";
        if (reason)
            *reason = std::strerror(EINVAL);
        errno = EINVAL;
        return false;
    }
    AtomicFile f;
    if (f.open(target, error, newFileMode, links, others) && f.write(data, size, error) && f.commit(error))
        return true;
    const int err = errno;
    if (reason)
        *reason = f.reason();
    f.discard();
    errno = err;
    return false;
}

const char* nothingWrittenNote(const std::string& reason) {
    return reason.find(" bytes went out") != std::string::npos ? "" : "; nothing was written";
}

bool isStandardOutput(const std::string& path) {
    struct stat named{}, out{};
    return !path.empty() && ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           sameFile(named, out);
}

}  // namespace platform::files
