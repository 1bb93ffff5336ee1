#pragma once
// Settings store of one product: string, integer and byte-block values under text keys in the
// settings domain "com.tealquarry." + application name. Every read sees what any writer (any
// object, any process) stored last; every write is stored at once and reports whether it was.
//
// Reads report a missing key (or a value of another kind) with false and leave their outputs
// untouched, so callers initialise outputs with their defaults first.
#include <cstddef>
#include <string>
#include <vector>

class TQRegistry {
public:
    // The second argument is not used.
    explicit TQRegistry(const char* applicationName, const char* unused = nullptr);
    ~TQRegistry() = default;

    const std::string& getDomain() const { return domain; }

    // Copies the string value with its terminator into out; false when it does not fit into
    // capacity bytes (out untouched).
    bool getkeyvalue(const char* key, char* out, size_t capacity = 512);
    bool setkeyvalue(const char* key, const char* value);

    // Integer values are stored as decimal text; a value outside int gives false.
    bool getkeyvalue(const char* key, int* out);
    bool setkeyvalue(const char* key, int value);

    // A block of length 0 gives *size = 0 and leaves *data alone; otherwise *data is a new
    // buffer (release with delete[]).
    bool getkeyvalue(const char* key, unsigned char** data, unsigned int* size);
    bool setkeyvalue(const char* key, const unsigned char* data, unsigned int size);

private:
    std::string domain;
};

// Recent-entry lists: entries under prefix + index ("P0", "P1", ...), index 0 the newest, in the
// domain of the current application.
//
// Appends the values of keys 0 .. count - 1 that exist, in index order. Always true.
bool getTQRecentList(const char* prefix, std::vector<std::string>* out, int count);
// Makes entry the newest entry of the list; the list keeps keys 0 .. count (count + 1 keys).
// False when a write failed.
bool setRecentEntry(const char* prefix, const char* entry, int count);

// The string setting key (read into 1024 bytes), or "error" when it is missing.
std::string regkeyToPath(const char* key);

// One access each to the settings of the current application (TQLIB::getApplicationName()).
bool getkeyvalue(const char* key, char* value, size_t capacity = 512);
bool getkeyvalue(const char* key, int* value);
int getkeyvalue(const char* key);  // 0 when absent
bool setkeyvalue(const char* key, const char* value);
bool setkeyvalue(const char* key, const unsigned char* data, unsigned int size);
bool setkeyvalue(const char* key, int value);
