/*
 * Orders file and folder names for display with comparators that ignore the case of ASCII letters.
 * Base names are compared naturally, with digit runs taken as numbers, while folder names are
 * compared character by character after certain names have been moved to the front or the end. The
 * sort functions at the end pair each comparator with one shared merge sort that keeps tied names
 * in their incoming order.
 */
#include "foundation/TQNameSort.h"

#include <cstring>
#include <utility>

namespace {

inline char foldChar(char c, bool mapUnderscore) {
    // An underscore ranks like the digit 0 and so ahead of the letters.
    if (mapUnderscore && c == '_')
        return '0';
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c + 32);
    return c;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the decimal numbers of two digit runs of any length: <0, 0 or >0.
int compareDigitRuns(const char* a, size_t na, const char* b, size_t nb) {
    // One digit is kept, so "000" compares as "0". Without leading zeros the longer run is the
    // larger number, and runs of equal length compare like text; nothing is converted, so long
    // runs cannot overflow.
    while (na > 1 && *a == '0')
        ++a, --na;
    while (nb > 1 && *b == '0')
        ++b, --nb;
    if (na != nb)
        return na < nb ? -1 : 1;
    return std::memcmp(a, b, na);
}

bool naturalLess(const char* a, size_t la, const char* b, size_t lb) {
    const size_t minLen = la < lb ? la : lb;
    size_t i = 0;
    bool charOnly = false;  // the character right behind equal numbers is compared as a character
    while (i < minLen) {
        // For "track2" and "track10" the runs are "2" and "10", and the shorter run puts "track2"
        // first.
        if (!charOnly && isDigit(a[i]) && isDigit(b[i])) {
            size_t ea = i, eb = i;
            while (ea < la && isDigit(a[ea]))
                ++ea;
            while (eb < lb && isDigit(b[eb]))
                ++eb;
            int c = compareDigitRuns(a + i, ea - i, b + i, eb - i);
            if (c != 0)
                return c < 0;
            if (eb >= minLen)
                return la < lb;
            i = eb;
            charOnly = true;
            continue;
        }
        charOnly = false;
        // As signed values, bytes from 0x80 up are negative and sort before ASCII; foldedLess
        // compares unsigned and puts them after it.
        signed char ca = static_cast<signed char>(foldChar(a[i], true));
        signed char cb = static_cast<signed char>(foldChar(b[i], true));
        if (ca != cb)
            return ca < cb;
        ++i;
    }
    return la < lb;
}

// Digits have no special meaning here: "Bank 10" sorts before "Bank 2" because '1' is below '2'.
bool foldedLess(const std::string& a, const std::string& b, bool mapUnderscore) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(foldChar(a[i], mapUnderscore));
        unsigned char cb = static_cast<unsigned char>(foldChar(b[i], mapUnderscore));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

bool tealFirstLess(const std::string& a, const std::string& b, bool mapUnderscore) {
    // The match is case-sensitive and may lie anywhere in the name.
    bool ta = a.find("Teal ") != std::string::npos;
    bool tb = b.find("Teal ") != std::string::npos;
    if (ta != tb)
        return ta;
    return foldedLess(a, b, mapUnderscore);
}

bool midiUserLastLess(const std::string& a, const std::string& b) {
    bool la = a == "Midi Programs" || a == "User";
    bool lb = b == "Midi Programs" || b == "User";
    // When both names are special the answer is false in either order, so they tie.
    if (la || lb)
        return !la && lb;
    return foldedLess(a, b, false);
}

// Bottom-up merge sort. Names come from the user's folders, so the comparator is never trusted
// to be a consistent ordering: every index stays within its range whatever it answers.
template <typename T, typename Less>
void safeSort(std::vector<T>& v, Less less) {
    const size_t n = v.size();
    if (n < 2)
        return;
    // The copy gives tmp its full size, so the merge below can assign to every index.
    std::vector<T> tmp(v);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are clamped to n. With 5 elements and width 2, the run starting at 4 gets
            // mid = hi = 5 and is copied over unmerged.
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            // The right element goes first only when it is strictly less, which keeps ties in
            // order.
            while (i < mid && j < hi)
                tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                tmp[k++] = std::move(v[i++]);
            while (j < hi)
                tmp[k++] = std::move(v[j++]);
        }
        // After the swap v holds the merged runs, and tmp holds moved-from elements that the next
        // pass overwrites.
        v.swap(tmp);
    }
}

}  // namespace

bool TQ_basenameCompareUp::operator()(const std::string& a, const std::string& b) const {
    // Lengths count up to the first zero byte.
    return naturalLess(a.c_str(), std::strlen(a.c_str()), b.c_str(), std::strlen(b.c_str()));
}

bool TQ_basenameCompareUp::operator()(const char* a, const char* b) const {
    if (!a)
        a = "";
    if (!b)
        b = "";
    return naturalLess(a, std::strlen(a), b, std::strlen(b));
}

bool TQ_FolderCompareUp::operator()(const TQDirHelper& a, const TQDirHelper& b) const {
    return tealFirstLess(a.name, b.name, true);
}

// Underscores stay as they are here, unlike in TQ_FolderCompareUp: "Pad1" comes before "Pad_",
// where the other puts "Pad_" first.
bool TQ_FolderCompareUpString::operator()(const std::string& a, const std::string& b) const {
    return tealFirstLess(a, b, false);
}

bool TQ_FolderCompare_MidiUserLast::operator()(const TQDirHelper& a, const TQDirHelper& b) const {
    return midiUserLastLess(a.name, b.name);
}

bool TQ_FolderCompare_MidiUserLastString::operator()(const std::string& a, const std::string& b) const {
    return midiUserLastLess(a, b);
}

// Rearranges the pointers and leaves the texts where they are. Null entries are allowed, since the
// comparator takes them as empty names.
void sortCaseInsensitive(char** names, unsigned long n) {
    if (!names || n < 2)
        return;
    std::vector<char*> v(names, names + n);
    safeSort(v, [](const char* a, const char* b) { return TQ_basenameCompareUp()(a, b); });
    for (unsigned long i = 0; i < n; ++i)
        names[i] = v[i];
}

void sortCaseInsensitive(std::vector<std::string>& names) { safeSort(names, TQ_basenameCompareUp()); }
void sortCaseInsensitiveFolders(std::vector<TQDirHelper>& entries) { safeSort(entries, TQ_FolderCompareUp()); }
void sortCaseInsensitiveFoldersString(std::vector<std::string>& names) { safeSort(names, TQ_FolderCompareUpString()); }
void sortCaseInsensitiveFolders_MidiUserLast(std::vector<TQDirHelper>& entries) {
    safeSort(entries, TQ_FolderCompare_MidiUserLast());
}
void sortCaseInsensitiveFolders_MidiUserLastString(std::vector<std::string>& names) {
    safeSort(names, TQ_FolderCompare_MidiUserLastString());
}
