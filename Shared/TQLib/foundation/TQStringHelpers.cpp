/*
 * Edits and takes apart text and paths, either in the caller's buffer or as a new string. The path
 * helpers that take a capacity check the final length before their first write, so a refusal
 * leaves the path as it was. Some path helpers stop only at "/" and others at the backslash too,
 * so one cannot simply replace another. The only state kept between calls is the pair of
 * conversion buffers of each thread.
 */
#include "foundation/TQStringHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kCaseBufferSize = 512;
// Per thread, so that threads never see each other's conversions.
thread_local char toupperstr[kCaseBufferSize];
thread_local char toupperstr2[kCaseBufferSize];

enum class CaseOp { upper, lower };

// Stops one short of the buffer size to leave room for the terminator, and gives an empty string
// for null. Each byte is read before the same index is written, so text may be the buffer itself.
char* convertInto(char* buffer, const char* text, CaseOp op) {
    size_t n = 0;
    if (text) {
        for (; n + 1 < kCaseBufferSize && text[n]; ++n) {
            char c = text[n];
            if (op == CaseOp::upper && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            if (op == CaseOp::lower && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            buffer[n] = c;
        }
    }
    buffer[n] = 0;
    return buffer;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The last len(suffix) characters of text equal suffix; compared from the end.
bool endsWith(const char* text, size_t textLen, const char* suffix, size_t suffixLen) {
    // Also keeps the indexes below from running under the start of text.
    if (textLen < suffixLen)
        return false;
    for (size_t i = 0; i < suffixLen; ++i)
        if (text[textLen - 1 - i] != suffix[suffixLen - 1 - i])
            return false;
    return true;
}

}  // namespace

// ---- Case and character classes ----

void tq_ToUpper(char* text) {
    if (!text)
        return;
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 32);
}

std::string tq_ToUpper(const std::string& text) {
    std::string out(text);
    // The cast matters because toupper is undefined for negative values other than EOF. Unlike the
    // in-place overload, this one follows the C locale.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

char* tq_toupper(const char* text) { return convertInto(toupperstr, text, CaseOp::upper); }
char* tq_toupper2(const char* text) { return convertInto(toupperstr2, text, CaseOp::upper); }
char* tq_tolower(const char* text) { return convertInto(toupperstr, text, CaseOp::lower); }

void capitalize(std::string& text) {
    // Only a letter clears the flag, so digits and punctuation do not use it up: "3rd (take"
    // becomes "3Rd (Take".
    bool upNext = true;
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            upNext = true;
        } else if (std::isalpha(u)) {
            if (upNext)
                c = static_cast<char>(std::toupper(u));
            upNext = false;
        }
    }
}

bool TQisalnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

bool alphanum_isdigit(char c) { return c >= '0' && c <= '9'; }

// ---- Text tests ----

bool compareBegin(const char* text, const char* prefix) {
    if (!text || !prefix)
        return false;
    const size_t n = std::strlen(prefix);
    return n < std::strlen(text) && std::strncmp(text, prefix, n) == 0;
}

bool containsStr(const char* text, const char* part) {
    if (!text || !part)
        return false;
    return std::strlen(part) < std::strlen(text) && std::strstr(text, part) != nullptr;
}

// ---- Path separators and folders ----

bool catseperatorifnotthere(char* path, size_t capacity) {
    if (!path || !path[0])
        return false;
    // strnlen never looks beyond the capacity, so a buffer without a terminator is detected and
    // not overrun.
    const size_t len = strnlen(path, capacity);
    if (len >= capacity)
        return false;  // not terminated inside its buffer
    if (path[len - 1] == '/')
        return false;
    // Two more bytes are needed, for "/" and the terminator: with a capacity of 8, a path of 6
    // characters is extended and one of 7 is refused.
    if (len + 2 > capacity)
        return false;
    path[len] = '/';
    path[len + 1] = 0;
    return true;
}

bool killseperatorifhere(char* path) {
    if (!path || !path[0])
        return false;
    const size_t len = std::strlen(path);
    if (path[len - 1] != '/')
        return false;
    path[len - 1] = 0;
    return true;
}

void oneDirUp(char* path) {
    if (!path)
        return;
    // Index 0 is left out, so a leading separator is not cut away: "/a/b" becomes "/a", and a
    // further call changes nothing.
    for (size_t i = std::strlen(path); i-- > 1;) {
        if (isSeparator(path[i])) {
            path[i] = 0;
            return;
        }
    }
}

void getpathfromfilepath(char* path) {
    if (!path)
        return;
    // Index 0 is not examined: "/a/b.wav" becomes "/a/", but "/b.wav" becomes empty, just as
    // "b.wav" does. Writing at i + 1 stays inside the text, since the separator stands before the
    // terminator.
    for (size_t i = std::strlen(path); i >= 1; --i) {
        if (isSeparator(path[i])) {
            path[i + 1] = 0;
            return;
        }
    }
    path[0] = 0;
}

std::string getFolderName(const std::string& path) {
    const std::string p(path.c_str());  // up to an embedded zero byte
    const size_t last = p.find_last_of("/\\");
    // The test for 0 also keeps last - 1 below from wrapping round. For "/a/b/c.wav" the last two
    // separators are at 2 and 4, which gives "b".
    if (last == std::string::npos || last == 0)
        return p;
    const size_t before = p.find_last_of("/\\", last - 1);
    if (before == std::string::npos)
        return p;
    return p.substr(before + 1, last - before - 1);
}

// ---- File names ----

std::string getFileNameWithExtension(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string getFileNameWithoutExtension(const std::string& path) {
    std::string name = getFileNameWithExtension(path);
    // Only the last extension goes: "a.b.wav" gives "a.b", and a name such as ".cfg" gives an
    // empty string.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

void getfilename(char* path) {
    if (!path)
        return;
    const char* element = path;
    for (const char* p = path; *p; ++p)
        if (isSeparator(*p))
            element = p + 1;
    size_t n = 0;
    // The first character is taken whatever it is, so a leading "." does not end the name:
    // "/x/.cfg.bak" becomes ".cfg". The first later "." does end it, so "a.b.wav" becomes "a".
    if (element[0]) {
        n = 1;
        while (element[n] && element[n] != '.')
            ++n;
    }
    std::memmove(path, element, n);  // the name never grows, so it fits the path's buffer
    path[n] = 0;
}

// ---- Extensions ----

std::string getFileExtension(const std::string& path) {
    // The search is not limited to the last element: "/a.b/c" gives ".b/c".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

int getextension(char* path) {
    if (!path)
        return 0;
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return 0;
    const size_t n = std::min<size_t>(std::strlen(dot), 15);
    // Source and target lie in the same buffer and may overlap, which memmove allows and memcpy
    // does not.
    std::memmove(path, dot, n);
    path[n] = 0;
    return 0;
}

bool compareextension(const char* name, const char* ext) {
    if (!name || !ext)
        return false;
    return endsWith(name, std::strlen(name), ext, std::strlen(ext));
}

bool catextensionifnotthere(char* path, size_t capacity, const char* ext) {
    if (!path || !ext || !ext[0])
        return false;
    const size_t len = strnlen(path, capacity);
    if (len >= capacity)
        return false;
    const size_t extLen = std::strlen(ext);
    if (endsWith(path, len, ext, extLen))
        return false;
    // The two extra bytes are for the "." and the terminator.
    if (len + 1 + extLen + 1 > capacity)
        return false;
    path[len] = '.';
    std::memcpy(path + len + 1, ext, extLen + 1);
    return true;
}

bool hasExtension(const char* path, const char* ext) {
    if (!path)
        return false;
    if (ext && !ext[0])
        return false;
    const size_t len = std::strlen(path);
    if (len < 2)
        return false;
    size_t remaining = ext ? std::strlen(ext) : 0;
    // Walks back to the nearest ".", comparing with ext on the way. An ext shorter than the
    // extension is enough: "song.wav" matches "av" as well as "wav". Reaching "/" first means the
    // last element has no extension, and a "." at index 0 or 1 does not count.
    for (size_t i = len - 1; i >= 1; --i) {
        const char c = path[i];
        if (c == '/')
            return false;
        if (remaining > 0) {
            if (c != ext[remaining - 1])
                return false;
            --remaining;
        }
        if (c == '.')
            return i >= 2;
    }
    return false;
}

char* stripAndRepairExtension(char* path, size_t capacity, const std::string& ext) {
    if (!path)
        return nullptr;
    const size_t len = strnlen(path, capacity);
    if (len >= capacity)
        return nullptr;

    // Where the path ends once the extensions of its last element are gone.
    size_t cut = len;
    // Looks for the last "." of the last element. If there is none, or it stands before index 2,
    // cut stays at the end and the new extension is simply appended.
    for (size_t i = len; i-- > 1;) {
        if (path[i] == '/')
            break;
        if (path[i] == '.') {
            if (i >= 2) {
                // Goes on to the first "." of the element, as each hit moves cut further left:
                // "song.tar.gz" gives 8 and then 4, so with "wav" the result is "song.wav".
                for (size_t j = len; j-- > 1;) {
                    if (isSeparator(path[j]))
                        break;
                    if (path[j] == '.')
                        cut = j;
                }
            }
            break;
        }
    }

    const bool dotted = !ext.empty() && ext[0] == '.';
    const std::string suffix = dotted ? ext : "." + ext;
    const size_t extLen = std::strlen(suffix.c_str());
    // Checked before anything is written, since the caller relies on an unchanged path when the
    // result is null.
    if (cut + extLen + 1 > capacity)
        return nullptr;
    std::memcpy(path + cut, suffix.c_str(), extLen + 1);
    return path;
}

// ---- Copies, notes, tags ----

bool TQStrCpy(char* dst, const char* src, unsigned long size) {
    if (!dst || size == 0)
        return false;
    dst[0] = 0;
    if (!src)
        return false;
    const size_t n = std::strlen(src);
    if (n < size) {
        std::memcpy(dst, src, n + 1);
        return true;
    }
    // The text is cut to leave room for the terminator: "abcd" with size 4 leaves "abc" and gives
    // false.
    std::memcpy(dst, src, size - 1);
    dst[size - 1] = 0;
    return false;
}

void valtonote(int value, char* dst, size_t capacity) {
    if (!dst || capacity == 0)
        return;
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};
    // Adding 0.5 makes the later cast round to the nearest note. Value 0 gives note 0, "C" with
    // octave (0 - 24) / 12 = -2; value 1 gives 127.5, limited to 127, where 127 % 12 = 7 is "G"
    // and 103 / 12 is 8.
    float f = static_cast<float>(value) * 127.0f + 0.5f;
    f = std::clamp(f, 0.0f, 127.0f);  // notes outside 0..127 have no name in the table
    const int n = static_cast<int>(f);
    std::snprintf(dst, capacity, "%s %d", kNames[n % 12], (n - 24) / 12);
}

size_t findTag(std::string tag, const std::string& text) { return text.find("<" + tag + ">"); }

std::string getTagContent(std::string tag, const std::string& text) {
    const size_t pos = findTag(tag, text);
    if (pos == std::string::npos)
        return std::string();
    // The 2 stands for "<" and ">". For tag "name" in "x<name>Lead</name>", pos is 1, start is 7
    // and end is 11, which gives "Lead". Without a following "<" the result is empty, not the rest
    // of the text.
    const size_t start = pos + tag.size() + 2;
    if (start >= text.size())
        return std::string();
    const size_t end = text.find('<', start);
    if (end == std::string::npos)
        return std::string();
    return text.substr(start, end - start);
}

// ---- Replacing, splitting, vowels ----

bool replaceAll(std::string& text, const std::string& from, const std::string& to, size_t start) {
    // An empty from would match at every position without moving prev forward, so the loop below
    // would not end.
    if (from.empty() || start > text.size())
        return false;
    size_t pos = text.find(from, start);
    if (pos == std::string::npos)
        return false;
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, start);
    size_t prev = start;
    // The search resumes after the replaced part of the old text: "aaa" with "aa" replaced by "b"
    // gives "ba".
    while (pos != std::string::npos) {
        out.append(text, prev, pos - prev);
        out += to;
        prev = pos + from.size();
        pos = text.find(from, prev);
    }
    out.append(text, prev, std::string::npos);
    text.swap(out);
    return true;
}

std::vector<std::string> TQ_split(const char* text, char separator) {
    // Starting with one piece means that null or empty text gives one empty string, not an empty
    // vector. "a,,b," split at "," gives "a", "", "b" and "".
    std::vector<std::string> pieces(1);
    if (!text)
        return pieces;
    for (const char* p = text; *p; ++p) {
        if (*p == separator)
            pieces.emplace_back();
        else
            pieces.back() += *p;
    }
    return pieces;
}

std::string removeVocals(const char* text) {
    std::string out;
    if (text)
        for (const char* p = text; *p; ++p)
            if (!std::strchr("AEIOUaeiou", *p))
                out += *p;
    // Added in every case, so null gives "0" and "Bass Lead" gives "Bss Ld0".
    out += '0';
    return out;
}
