/*
 * Reads and writes one product's settings through the platform preference store. The store holds
 * the values; a TQRegistry object keeps just the domain string, so objects with the same domain
 * work on the same data. The members check their pointers and ranges and then make a single prefs
 * call. The free functions build a temporary object for the current application, while the
 * recent-entry functions take only the domain from it and address their numbered keys directly.
 */
#include "foundation/TQRegistry.h"

#include <climits>
#include <cstring>
#include <optional>

#include "Platform/prefs/Prefs.h"
#include "foundation/TQLIB.h"

namespace prefs = platform::prefs;

namespace {
constexpr const char* kDomainPrefix = "com.tealquarry.";

std::string keyAt(const char* prefix, int index) { return std::string(prefix) + std::to_string(index); }
}  // namespace

TQRegistry::TQRegistry(const char* applicationName, const char*)
    : domain(std::string(kDomainPrefix) + (applicationName ? applicationName : "")) {}

bool TQRegistry::getkeyvalue(const char* key, char* out, size_t capacity) {
    if (!key || !out)
        return false;
    const auto value = prefs::getString(domain, key);
    // The terminator counts towards the capacity: a 511-character value fits the default 512
    // bytes, a 512-character one does not.
    if (!value || value->size() + 1 > capacity)
        return false;
    std::memcpy(out, value->c_str(), value->size() + 1);
    return true;
}

bool TQRegistry::setkeyvalue(const char* key, const char* value) {
    if (!key || !value)
        return false;
    return prefs::setString(domain, key, value);
}

bool TQRegistry::getkeyvalue(const char* key, int* out) {
    if (!key || !out)
        return false;
    const auto value = prefs::getInteger(domain, key);
    // The range test has to come before the cast, which would otherwise cut a wider stored integer
    // to some unrelated int.
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return false;
    *out = static_cast<int>(*value);
    return true;
}

bool TQRegistry::setkeyvalue(const char* key, int value) {
    if (!key)
        return false;
    return prefs::setInteger(domain, key, value);
}

bool TQRegistry::getkeyvalue(const char* key, unsigned char** data, unsigned int* size) {
    if (!key || !data || !size)
        return false;
    const auto block = prefs::getBytes(domain, key);
    if (!block || block->size() > UINT_MAX)
        return false;
    *size = static_cast<unsigned int>(block->size());
    if (!block->empty()) {
        *data = new unsigned char[block->size()];
        std::memcpy(*data, block->data(), block->size());
    }
    return true;
}

bool TQRegistry::setkeyvalue(const char* key, const unsigned char* data, unsigned int size) {
    // A null pointer is accepted only together with size 0, which stores an empty block.
    if (!key || (size > 0 && !data))
        return false;
    return prefs::setBytes(domain, key, data, size);
}

bool getTQRecentList(const char* prefix, std::vector<std::string>* out, int count) {
    if (!prefix || !out)
        return true;
    const std::string domain = TQRegistry(TQLIB::getApplicationName()).getDomain();
    // A missing index is skipped rather than taken as the end, so a gap in the keys does not hide
    // later entries. The vector is appended to, not cleared.
    for (int i = 0; i < count; ++i)
        if (auto v = prefs::getString(domain, keyAt(prefix, i)))
            out->push_back(*v);
    return true;
}

bool setRecentEntry(const char* prefix, const char* entry, int count) {
    if (!prefix || !entry)
        return true;
    const std::string domain = TQRegistry(TQLIB::getApplicationName()).getDomain();
    bool ok = true;
    if (count >= 0) {
        int found = -1;
        for (int i = count; i >= 0 && found < 0; --i)
            if (prefs::getString(domain, keyAt(prefix, i)) == std::optional<std::string>(entry))
                found = i;
        // Shift the entries above the found one (or the whole list) one index down the list.
        const int top = found > 0 ? found : (found == 0 ? 0 : count);
        // Runs from the top down so that each entry is copied before it is overwritten. With A, B,
        // C, D under 0 to 3 and C entered again, found is 2: B moves to 2, A to 1, and C is
        // written to 0, giving C, A, B, D. A failed write does not stop the shift; it only turns
        // the result false.
        for (int j = top; j >= 1; --j)
            if (auto below = prefs::getString(domain, keyAt(prefix, j - 1)))
                ok = prefs::setString(domain, keyAt(prefix, j), *below) && ok;
    }
    return prefs::setString(domain, keyAt(prefix, 0), entry) && ok;
}

std::string regkeyToPath(const char* key) {
    char buffer[1024];
    // A value that needs more than the buffer fails as a whole, so it also gives "error" and not a
    // cut path.
    if (!getkeyvalue(key, buffer, sizeof buffer))
        return "error";
    return buffer;
}

bool getkeyvalue(const char* key, char* value, size_t capacity) {
    return TQRegistry(TQLIB::getApplicationName()).getkeyvalue(key, value, capacity);
}

bool getkeyvalue(const char* key, int* value) {
    return TQRegistry(TQLIB::getApplicationName()).getkeyvalue(key, value);
}

int getkeyvalue(const char* key) {
    // A failed read leaves this 0 in place, so an absent key and a stored 0 look the same to the
    // caller.
    int value = 0;
    getkeyvalue(key, &value);
    return value;
}

bool setkeyvalue(const char* key, const char* value) {
    return TQRegistry(TQLIB::getApplicationName()).setkeyvalue(key, value);
}

bool setkeyvalue(const char* key, const unsigned char* data, unsigned int size) {
    return TQRegistry(TQLIB::getApplicationName()).setkeyvalue(key, data, size);
}

bool setkeyvalue(const char* key, int value) { return TQRegistry(TQLIB::getApplicationName()).setkeyvalue(key, value); }
