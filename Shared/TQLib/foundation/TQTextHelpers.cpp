#include "foundation/TQTextHelpers.h"

#include <cstdio>
#include <cstring>

#include "Platform/runloop/Clock.h"
#include "foundation/TQStringHelpers.h"

namespace {

// Bounded output into a caller's buffer; always terminated (capacity > 0).
class Out {
public:
    Out(char* dst, size_t capacity) : dst_(dst), cap_(capacity) {}
    bool valid() const { return dst_ && cap_ > 0; }
    // Appends all of the bytes or none of them.
    bool put(const char* s, size_t n) {
        if (len_ + n + 1 > cap_) {
            cut_ = true;
            return false;
        }
        std::memcpy(dst_ + len_, s, n);
        len_ += n;
        return true;
    }
    bool put(char c) { return put(&c, 1); }
    bool finish() {
        dst_[len_] = 0;
        return !cut_;
    }

private:
    char* dst_;
    size_t cap_;
    size_t len_ = 0;
    bool cut_ = false;
};

// Copies src to dst, handing every byte to map(c, out); stops at the first byte that no longer
// fits.
template <typename Map>
bool convert(const char* src, char* dst, size_t capacity, Map map) {
    Out out(dst, capacity);
    if (!out.valid())
        return false;
    if (src)
        for (const char* p = src; *p; ++p)
            if (!map(*p, out))
                break;
    return out.finish();
}

// Length of the break starting at p: 1 for a line feed, 2 for backslash-n, else 0.
size_t breakLength(const char* p) {
    if (p[0] == '\n')
        return 1;
    if (p[0] == '\\' && p[1] == 'n')
        return 2;
    return 0;
}

}  // namespace

int64_t getCurrentMilliSecond() { return platform::runloop::wallMs(); }

bool insertChar13(const char* src, char* dst, size_t capacity) {
    return convert(src, dst, capacity, [](char c, Out& out) { return c == '\n' ? out.put("\r\n", 2) : out.put(c); });
}

bool eraseChar13(const char* src, char* dst, size_t capacity) {
    return convert(src, dst, capacity, [](char c, Out& out) { return c == '\r' || out.put(c); });
}

bool changeChar10ToBreak(const char* src, char* dst, size_t capacity) {
    return convert(src, dst, capacity, [](char c, Out& out) { return c == '\n' ? out.put("\\n", 2) : out.put(c); });
}

bool changeChar34Add92(const char* src, char* dst, size_t capacity) {
    return convert(src, dst, capacity, [](char c, Out& out) { return c == '"' ? out.put("\\\"", 2) : out.put(c); });
}

char* changeCharToJava(const char* src, char* dst, size_t capacity) {
    const bool ok =
        convert(src, dst, capacity, [](char c, Out& out) { return out.put(std::strchr(" (),-;", c) ? '_' : c); });
    (void)ok;
    if (!dst || capacity == 0)
        return dst;
    // Lower-cased through the thread's case buffer, then copied back (the result never grows).
    const char* lower = tq_tolower(dst);
    std::memcpy(dst, lower, std::strlen(lower) + 1);
    return dst;
}

unsigned int getnumLineBreaks(const char* text) {
    unsigned int lines = 1;
    if (!text)
        return lines;
    for (const char* p = text; *p;) {
        const size_t b = breakLength(p);
        if (b) {
            ++lines;
            p += b;
        } else {
            ++p;
        }
    }
    return lines;
}

bool getLine(unsigned int index, char* dst, size_t capacity, const char* text) {
    Out out(dst, capacity);
    if (!out.valid())
        return false;
    unsigned int line = 0;
    if (text) {
        for (const char* p = text; *p;) {
            const size_t b = breakLength(p);
            if (b) {
                ++line;
                if (line > index) {
                    out.finish();
                    return true;
                }
                p += b;
                continue;
            }
            if (line == index)
                out.put(*p);  // a line longer than the buffer is cut
            ++p;
        }
    }
    if (line == index) {
        out.finish();
        return true;
    }
    dst[0] = 0;
    return false;
}

bool exchangebracketcontent(char* text, size_t capacity, int value) {
    if (!text || capacity == 0)
        return false;
    const size_t len = strnlen(text, capacity);
    if (len >= capacity)
        return false;
    char* bracket = std::strchr(text, '[');
    if (!bracket)
        return true;
    char number[16];
    const int n = std::snprintf(number, sizeof number, "[%d]", value);
    const size_t at = static_cast<size_t>(bracket - text);
    if (at + static_cast<size_t>(n) + 1 > capacity)
        return false;
    std::memcpy(bracket, number, static_cast<size_t>(n) + 1);
    return true;
}

bool stringexchange(std::string& text, std::string from, std::string to) {
    if (from.empty())
        return false;
    size_t pos = text.find(from);
    if (pos == std::string::npos)
        return false;
    // Resuming at the last inserted character would find a one-character from there again and
    // again: it resumes behind the inserted text instead.
    const bool resumeBehind = from.size() == 1 && !to.empty() && to.back() == from[0];
    for (;;) {
        text.replace(pos, from.size(), to);
        // Unsigned on purpose: after an empty to at position 0 this wraps past the end and ends the
        // search.
        const size_t resume = resumeBehind ? pos + to.size() : pos + to.size() - 1;
        if (resume > text.size())
            return true;
        pos = text.find(from, resume);
        if (pos == std::string::npos)
            return true;
    }
}

char* limitedStrCpy(char* dst, const char* src, unsigned int size) {
    if (!dst || size == 0)
        return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    const size_t n = strnlen(src, size);
    if (n < size) {
        std::memcpy(dst, src, n + 1);
    } else {
        std::memcpy(dst, src, size - 1);
        dst[size - 1] = 0;
    }
    return dst;
}
