#include "Platform/prefs/Prefs.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/files/RegularFile.h"
#include "Platform/notify/Notify.h"

#include <glib.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform::prefs {

namespace {

// All values of a domain live in this one group of its key file.
constexpr const char* kGroup = "settings";

// Serialises read-modify-write within the process; a lock file does it between processes.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

fs::path homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size < 1024)
        size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    struct passwd pw{};
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result)
        return {};
    if (!result->pw_dir || !*result->pw_dir)
        return {};
    return result->pw_dir;
}

// A domain names one file directly inside the store folder.
bool validDomain(const std::string& domain) {
    if (domain.empty() || domain == "." || domain == "..")
        return false;
    for (unsigned char c : domain)
        if (c == '/' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Key as it is written to the key file. Bytes the key-file syntax cannot hold as they are
// ('=', '[', ']', '%', controls, non-ASCII, a leading '#' or a space at either end) are written
// as %XX, so every non-empty key has its own unambiguous name.
std::string encodeKey(const std::string& key) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        const bool edge = i == 0 || i + 1 == key.size();
        const bool escape = c < 0x20 || c >= 0x7f || c == '=' || c == '[' || c == ']' || c == '%' ||
                            (i == 0 && c == '#') || (edge && c == ' ');
        if (escape) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

enum class Load { ok, missing, error };

bool isLink(const fs::path& file) {
    struct stat st{};
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// True the first time a file is named in this process: a notice about it is told once (store
// mutex held).
bool tellOnce(const fs::path& file) {
    static std::set<std::string> told;
    return told.insert(file.string()).second;
}

// Tells that a settings file or its lock file is not a regular file.
void noticeNotRegular(const fs::path& file) {
    if (tellOnce(file))
        platform::notify::notice("Settings", "The settings file " + file.string() +
                                                 " is not a regular file. It is not opened: the settings keep their "
                                                 "defaults and are not saved until it is removed.");
}

void noticeLockNotRegular(const fs::path& lockFile) {
    if (tellOnce(lockFile))
        platform::notify::notice("Settings", "The settings lock file " + lockFile.string() +
                                                 " is not a regular file. It is not opened: the settings are not "
                                                 "saved until it is removed.");
}

// Reads and parses the open file fd into kf, and closes it.
Load loadOpened(int fd, GKeyFile* kf);

// Reads the domain file into kf. A missing file is an empty store; so is a link at its name, which
// is never followed (a write replaces it). Only a regular file is opened, without waiting: anything
// else there (a pipe, a device, a folder) is an error, with a notice.
Load loadFile(const fs::path& file, GKeyFile* kf) {
    using platform::files::Opened;
    int fd = -1;
    switch (platform::files::openRegularForRead(file.c_str(), &fd, platform::files::FollowLinks::no)) {
    case Opened::regular: break;
    case Opened::missing:
    case Opened::link: return Load::missing;
    case Opened::notRegular: noticeNotRegular(file); return Load::error;
    case Opened::failed: return Load::error;
    }
    return loadOpened(fd, kf);
}

Load loadOpened(int fd, GKeyFile* kf) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0)
                return Load::error;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    GError* err = nullptr;
    const bool loaded = g_key_file_load_from_data(kf, bytes.data(), bytes.size(), G_KEY_FILE_KEEP_COMMENTS, &err);
    g_clear_error(&err);
    return loaded ? Load::ok : Load::error;
}

// One change of a value: the key (as callers name it) and the text to store, or nullopt to remove it.
using Change = std::pair<std::string, std::optional<std::string>>;

// The writes an open Batch of this thread gathers.
struct Pending {
    std::string domain;
    std::vector<Change> changes;
};
thread_local std::optional<Pending> tPending;

Pending* pendingFor(const std::string& domain) { return tPending && tPending->domain == domain ? &*tPending : nullptr; }

void gather(Pending& pending, const std::string& key, std::optional<std::string> value) {
    for (Change& c : pending.changes) {
        if (c.first == key) {
            c.second = std::move(value);
            return;
        }
    }
    pending.changes.emplace_back(key, std::move(value));
}

std::optional<std::string> readRawFile(const fs::path& file, const std::string& key) {
    if (file.empty() || key.empty())
        return std::nullopt;
    std::lock_guard lock(storeMutex());
    KeyFilePtr kf(g_key_file_new());
    if (loadFile(file, kf.get()) != Load::ok)
        return std::nullopt;
    GError* err = nullptr;
    GCharPtr v(g_key_file_get_string(kf.get(), kGroup, encodeKey(key).c_str(), &err));
    g_clear_error(&err);
    if (!v)
        return std::nullopt;
    return std::string(v.get());
}

std::optional<std::string> readRaw(const std::string& domain, const std::string& key) {
    if (const Pending* pending = pendingFor(domain)) {
        for (const Change& c : pending->changes)
            if (c.first == key)
                return c.second;
    }
    return readRawFile(domainFile(domain), key);
}

// Writes bytes to a temporary file beside target and renames it into place; a new file is
// readable by its owner only. A link at target is replaced, never written through. Anything else
// at target that is not a regular file (a pipe, a device, a folder) is never opened: the write
// fails with a notice and leaves it as it is.
bool replaceFile(const fs::path& target, const std::string& bytes) {
    using namespace platform::files;
    if (writeFileAtomically(target.string(), bytes.data(), bytes.size(), nullptr, 0600, LinkAtTarget::replace,
                            NotRegularTarget::refuse))
        return true;
    if (errno == ENOTSUP || errno == EISDIR)
        noticeNotRegular(target);
    return false;
}

// Opens (and creates) the lock file without waiting, never through a link: a link at its name is
// refused with a notice and replaced by a lock file of the store's own; the link's target is never
// touched. Anything else that is not a regular file (a pipe, a device) is refused with a notice and
// left as it is: -1.
int openLockFile(const fs::path& lockFile) {
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    struct stat st{};
    if (::lstat(lockFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        noticeLockNotRegular(lockFile);
        return -1;
    }
    int fd = ::open(lockFile.c_str(), kFlags, 0600);
    if (fd < 0 && errno == ELOOP) {
        platform::notify::notice("Settings", "The settings lock file " + lockFile.string() +
                                                 " is a link. It was not followed and is replaced by a file.");
        if (::unlink(lockFile.c_str()) != 0 && errno != ENOENT)
            return -1;
        fd = ::open(lockFile.c_str(), kFlags, 0600);
    }
    if (fd < 0)
        return -1;
    // The name may have changed between the look and the open.
    const bool looked = ::fstat(fd, &st) == 0;
    if (looked && S_ISREG(st.st_mode))
        return fd;
    ::close(fd);
    if (looked)
        noticeLockNotRegular(lockFile);
    return -1;
}

class FileLock {
public:
    explicit FileLock(const fs::path& lockFile) {
        fd_ = openLockFile(lockFile);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

fs::path lockFileOf(const fs::path& file) { return file.parent_path() / ("." + file.filename().string() + ".lock"); }

bool removeFile(const fs::path& file) {
    if (file.empty())
        return false;
    std::lock_guard lock(storeMutex());
    std::error_code ec;
    fs::remove(file, ec);
    const bool gone = !fs::exists(fs::symlink_status(file, ec));
    std::error_code ignored;
    fs::remove(lockFileOf(file), ignored);
    return gone;
}

// Applies one change to the loaded file; true when a value differs afterwards.
bool applyChange(GKeyFile* kf, const Change& change) {
    const std::string name = encodeKey(change.first);
    GError* err = nullptr;
    GCharPtr current(g_key_file_get_string(kf, kGroup, name.c_str(), &err));
    g_clear_error(&err);
    if (!change.second) {
        if (!g_key_file_has_key(kf, kGroup, name.c_str(), nullptr))
            return false;
        return g_key_file_remove_key(kf, kGroup, name.c_str(), nullptr) != FALSE;
    }
    if (current && *change.second == current.get())
        return false;
    g_key_file_set_string(kf, kGroup, name.c_str(), change.second->c_str());
    return true;
}

// Loads the domain, applies the changes and, when a value changed, writes it back atomically.
// A file that exists but cannot be read is left as it is and the write fails.
bool writeChanges(const std::string& domain, const std::vector<Change>& changes) {
    const fs::path file = domainFile(domain);
    if (file.empty())
        return false;
    if (changes.empty())
        return true;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (!fs::is_directory(file.parent_path(), ec))
        return false;
    std::lock_guard lock(storeMutex());
    FileLock fileLock(lockFileOf(file));
    if (!fileLock.held())
        return false;
    KeyFilePtr kf(g_key_file_new());
    if (loadFile(file, kf.get()) == Load::error)
        return false;
    bool changed = false;
    for (const Change& c : changes)
        changed = applyChange(kf.get(), c) || changed;
    if (!changed)
        return true;
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(kf.get(), &length, nullptr));
    if (!data)
        return false;
    if (isLink(file))
        platform::notify::notice("Settings", "The settings file " + file.string() +
                                                 " is a link. It was not followed and is replaced by a file.");
    return replaceFile(file, std::string(data.get(), length));
}

// A write of one value: gathered by an open batch of the domain, else written now.
bool writeValue(const std::string& domain, const std::string& key, std::optional<std::string> value) {
    if (domainFile(domain).empty() || key.empty())
        return false;
    if (Pending* pending = pendingFor(domain)) {
        gather(*pending, key, std::move(value));
        return true;
    }
    return writeChanges(domain, {Change(key, std::move(value))});
}

bool isBase64(const std::string& s) {
    if (s.size() % 4 != 0)
        return false;
    size_t pad = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '=') {
            ++pad;
            continue;
        }
        if (pad > 0)
            return false;  // padding only at the end
        if (!(std::isalnum(c) || c == '+' || c == '/'))
            return false;
    }
    return pad <= 2;
}

}  // namespace

fs::path storeFolder() {
    if (const char* d = std::getenv("MORVELIN_PREFS_DIR"); d && *d)
        return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/')
        return fs::path(x) / "tealquarry";
    const fs::path home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config" / "tealquarry";
}

fs::path domainFile(const std::string& domain) {
    if (!validDomain(domain))
        return {};
    const fs::path folder = storeFolder();
    if (folder.empty())
        return {};
    return folder / (domain + ".conf");
}

std::optional<std::string> getString(const std::string& domain, const std::string& key) { return readRaw(domain, key); }

bool setString(const std::string& domain, const std::string& key, const std::string& value) {
    // The key file holds UTF-8 text; anything else could not be read back.
    if (value.find('\0') != std::string::npos ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return false;
    return writeValue(domain, key, value);
}

std::optional<long long> getInteger(const std::string& domain, const std::string& key) {
    const auto text = readRaw(domain, key);
    if (!text || text->empty())
        return std::nullopt;
    long long v = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

bool setInteger(const std::string& domain, const std::string& key, long long value) {
    return setString(domain, key, std::to_string(value));
}

std::optional<std::vector<uint8_t>> getBytes(const std::string& domain, const std::string& key) {
    const auto text = readRaw(domain, key);
    if (!text || !isBase64(*text))
        return std::nullopt;
    if (text->empty())
        return std::vector<uint8_t>{};
    gsize length = 0;
    std::unique_ptr<guchar, GFreeDeleter> raw(g_base64_decode(text->c_str(), &length));
    if (!raw)
        return std::nullopt;
    return std::vector<uint8_t>(raw.get(), raw.get() + length);
}

bool setBytes(const std::string& domain, const std::string& key, const uint8_t* data, size_t size) {
    if (size > 0 && !data)
        return false;
    GCharPtr text(size > 0 ? g_base64_encode(data, size) : g_strdup(""));
    if (!text)
        return false;
    return setString(domain, key, text.get());
}

bool removeKey(const std::string& domain, const std::string& key) { return writeValue(domain, key, std::nullopt); }

bool removeDomain(const std::string& domain) {
    if (Pending* pending = pendingFor(domain))
        pending->changes.clear();
    return removeFile(domainFile(domain));
}

std::string storeProblem(const std::string& domain, bool forWrite) {
    if (!validDomain(domain))
        return "the settings domain '" + domain + "' names no file";
    const fs::path file = domainFile(domain);
    if (file.empty())
        return "there is no settings folder: no home folder is known";
    auto because = [](int error) { return std::string(" (") + std::strerror(error) + ")"; };
    const std::string named = "the settings file " + file.string();
    using platform::files::Opened;
    int fd = -1;
    switch (platform::files::openRegularForRead(file.c_str(), &fd, platform::files::FollowLinks::no)) {
    case Opened::regular: {
        KeyFilePtr kf(g_key_file_new());
        if (loadOpened(fd, kf.get()) != Load::ok)
            return named + " is damaged: it cannot be read as settings";
        break;
    }
    case Opened::notRegular: return named + " is not a regular file";
    case Opened::failed:
        if (errno != ENOTDIR)
            return named + " is not readable" + because(errno);
        break;  // told below, as a folder that is none
    case Opened::missing:
    case Opened::link: break;
    }
    // The folder, or the nearest folder above it that is there: a file there, or a folder this
    // process may not write in, takes no settings file.
    const fs::path folder = file.parent_path();
    fs::path there = folder;
    struct stat st{};
    int looked = ::stat(there.c_str(), &st);
    while (looked != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const fs::path up = there.parent_path();
        if (up.empty() || up == there)
            break;
        there = up;
        looked = ::stat(there.c_str(), &st);
    }
    if (looked != 0)
        return "the settings folder " + folder.string() + " cannot be looked at" + because(errno);
    const std::string made = there == folder ? "" : " cannot be made: " + there.string();
    if (!S_ISDIR(st.st_mode))
        return "the settings folder " + folder.string() +
               (made.empty() ? " is not a folder" : made + " is not a folder");
    if (!forWrite)
        return "";
    if (::access(there.c_str(), W_OK | X_OK) != 0)
        return "the settings folder " + folder.string() +
               (made.empty() ? " is not writable" : made + " is not writable") + because(errno);
    const fs::path lockFile = lockFileOf(file);
    if (::lstat(lockFile.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return "the settings lock file " + lockFile.string() + " is not a regular file";
        if (S_ISREG(st.st_mode) && ::access(lockFile.c_str(), R_OK | W_OK) != 0)
            return "the settings lock file " + lockFile.string() + " cannot be opened" + because(errno);
    }
    return "";
}

fs::path storeFolderUnder(const fs::path& home) {
    if (home.empty())
        return {};
    return home / ".config" / "tealquarry";
}

fs::path domainFileIn(const fs::path& folder, const std::string& domain) {
    if (folder.empty() || !validDomain(domain))
        return {};
    return folder / (domain + ".conf");
}

std::optional<std::string> getStringIn(const fs::path& folder, const std::string& domain, const std::string& key) {
    return readRawFile(domainFileIn(folder, domain), key);
}

bool removeDomainIn(const fs::path& folder, const std::string& domain) {
    return removeFile(domainFileIn(folder, domain));
}

Batch::Batch(const std::string& domain) : outermost_(!tPending) {
    if (outermost_)
        tPending.emplace(Pending{domain, {}});
}

Batch::~Batch() {
    if (!outermost_)
        return;
    commit();
    tPending.reset();
}

bool Batch::commit() {
    if (!outermost_)
        return true;
    const std::vector<Change> changes = std::move(tPending->changes);
    tPending->changes.clear();
    return writeChanges(tPending->domain, changes);
}

}  // namespace platform::prefs
