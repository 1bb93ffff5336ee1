#pragma once
// Preferences store: values of one settings domain (e.g. "com.tealquarry.Morvelin") kept in one
// key file per domain. Every read re-reads the file; every write is atomic (temporary file +
// rename) and reports whether the value persisted. A write that leaves every value as it was
// does not rewrite the file.
//
// Location: $MORVELIN_PREFS_DIR when set, else $XDG_CONFIG_HOME/tealquarry, else
// ~/.config/tealquarry (HOME, or the password database when HOME is unset). A domain names one
// file in that folder ("<domain>.conf"); a domain that is empty, "." or "..", or holds a "/" is
// refused. Keys are any non-empty text. Writes from several threads or processes are serialised
// (a lock file beside the domain file); a file that exists but cannot be parsed is never
// overwritten: writes to it fail. Neither the domain file nor the lock file is used through a
// link: a link at either name reads as no file, and a write replaces it (with a notice) without
// touching what it names. Anything else at either name that is not a regular file (a pipe, a
// device, a socket, a folder) is never opened for writing and no read or write waits on it: the
// write fails, with a notice once per file and process, and leaves it as it is.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::prefs {

// Folder that holds the domain files; empty when no home folder can be found.
std::filesystem::path storeFolder();

// File of one domain; empty when storeFolder() is empty.
std::filesystem::path domainFile(const std::string& domain);

// String values are UTF-8 text without NUL bytes; other values are refused (false).
std::optional<std::string> getString(const std::string& domain, const std::string& key);
bool setString(const std::string& domain, const std::string& key, const std::string& value);

// Integers are stored as decimal text. A read accepts a whole integer text ("7", "-3"),
// nothing else ("7x", "", "1.5" give nullopt).
std::optional<long long> getInteger(const std::string& domain, const std::string& key);
bool setInteger(const std::string& domain, const std::string& key, long long value);

// Byte blocks are stored as base64.
std::optional<std::vector<uint8_t>> getBytes(const std::string& domain, const std::string& key);
bool setBytes(const std::string& domain, const std::string& key, const uint8_t* data, size_t size);

bool removeKey(const std::string& domain, const std::string& key);

// Removes the whole domain (its file). True when it is gone afterwards (also when it never existed).
bool removeDomain(const std::string& domain);

// Why the store of a domain cannot be read (or, forWrite, written): words naming the file or
// folder and the reason, such as "the settings file /s/d.conf is not readable (Permission
// denied)"; empty when nothing is found wrong. It only looks: it creates, changes and tells
// nothing, and waits on nothing.
std::string storeProblem(const std::string& domain, bool forWrite);

// The store of a given home folder, where it lies when nothing in the environment moves it
// (<home>/.config/tealquarry): for tools that work on a home folder other than the running
// user's. Empty for an empty home.
std::filesystem::path storeFolderUnder(const std::filesystem::path& home);

// The operations above on the store in a given folder instead of storeFolder().
std::filesystem::path domainFileIn(const std::filesystem::path& folder, const std::string& domain);
std::optional<std::string> getStringIn(const std::filesystem::path& folder, const std::string& domain,
                                       const std::string& key);
bool removeDomainIn(const std::filesystem::path& folder, const std::string& domain);

// Gathers the writes of the thread that made it to one domain and writes the file once, when it
// ends (or at commit()), and only when a value changed. While it is open, the thread's reads of
// the domain see the gathered values and its writes report true for a value the store can hold
// (whether the file took it is commit()'s result). Batches of the same domain on one thread join
// the outermost one; writes to another domain pass straight through.
class Batch {
public:
    explicit Batch(const std::string& domain);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Writes what was gathered (nothing when no value changes); true when the file holds it.
    // An inner batch commits nothing and reports true. Later writes are gathered again.
    bool commit();

private:
    bool outermost_ = false;
};

}  // namespace platform::prefs
