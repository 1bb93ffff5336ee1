/*
 * Checks the clock reading and the C string helpers against exact expected results, mostly with
 * tables of rows run through one loop. Where a helper is bounded by a capacity, the text goes into
 * a Guarded buffer: the helper writes into it, str() reads the result up to its terminator, and
 * guardIntact() then shows whether bytes after the capacity changed. Return values are checked
 * beside the text, because a cut result may still be valid, terminated text. Two pieces of state
 * outlive a single call: the process's current clock, which the first test replaces and puts back,
 * and the case buffer that changeCharToJava shares with tq_toupper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "foundation/TQStringHelpers.h"
#include "foundation/TQTextHelpers.h"

namespace {

// A buffer with guard bytes after its capacity, to catch writes past it.
struct Guarded {
    // Not zero, so that a stray terminator written just past the capacity is caught as well as
    // stray text.
    static constexpr char kGuard = '\x5a';
    std::vector<char> bytes;
    size_t capacity;
    // The usable part starts out filled with the guard value too, so it holds no terminator until
    // the helper writes one. Overruns are seen only within the eight extra bytes.
    explicit Guarded(size_t cap) : bytes(cap + 8, kGuard), capacity(cap) {}
    char* data() { return bytes.data(); }
    // Reads up to the first zero byte, so call it only after something has terminated the text.
    std::string str() const { return std::string(bytes.data()); }
    bool guardIntact() const {
        return std::all_of(bytes.begin() + static_cast<long>(capacity), bytes.end(),
                           [](char c) { return c == kGuard; });
    }
};

using Convert = bool (*)(const char*, char*, size_t);

}  // namespace

TEST(TextHelpers, CurrentMilliSecondFollowsTheCurrentClock) {
    // The reading is the sum of the two arguments: 1700000000000 + 1234 gives 1700000001234, and
    // advancing by 66 gives 1700000001300.
    platform::runloop::ManualClock manual(1234, 1700000000000);
    platform::runloop::setClock(&manual);
    EXPECT_EQ(getCurrentMilliSecond(), 1700000001234);
    manual.advance(66);
    EXPECT_EQ(getCurrentMilliSecond(), 1700000001300);
    // Must come before the checks below, which compare with the real time, and before the local
    // clock goes out of scope.
    platform::runloop::setClock(nullptr);

    // time() reads a coarse clock that may trail the fine one by a tick: allow a second each side.
    const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000 - 1000;
    const int64_t now = getCurrentMilliSecond();
    // time() drops the fraction of a second, so the upper bound needs one second for that and one
    // for the lag. If it reads 100 at 100.9 s, now is 100900 and the limit is 102000.
    const int64_t after = static_cast<int64_t>(std::time(nullptr)) * 1000 + 2000;
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
}

TEST(TextHelpers, ConversionsWithRoom) {
    struct Row {
        Convert fn;
        const char* name;
        std::string in, out;
    };
    // insertChar13 doesn't look at what precedes a line feed, so text that already has "\r\n" gets
    // a second "\r". eraseChar13 drops a lone "\r" too, and changeChar34Add92 leaves existing
    // backslashes as they are.
    const Row rows[] = {
        {insertChar13, "insertChar13", "a\nb\n", "a\r\nb\r\n"},
        {insertChar13, "insertChar13", "a\r\nb", "a\r\r\nb"},
        {eraseChar13, "eraseChar13", "a\r\nb\r", "a\nb"},
        {changeChar10ToBreak, "changeChar10ToBreak", "a\nb\n\n", "a\\nb\\n\\n"},
        {changeChar34Add92, "changeChar34Add92", "say \"hi\" \\", "say \\\"hi\\\" \\"},
        {insertChar13, "insertChar13", "", ""},
    };
    for (const Row& r : rows) {
        char dst[64];
        EXPECT_TRUE(r.fn(r.in.c_str(), dst, sizeof dst)) << r.name << " " << r.in;
        EXPECT_EQ(std::string(dst), r.out) << r.name << " " << r.in;
    }

    // Round trips.
    for (const char* src : {"one\ntwo\n\nthree", "", "\n", "no breaks"}) {
        char with13[64], back[64], escaped[64];
        insertChar13(src, with13);
        eraseChar13(with13, back);
        // Holds because none of the sources contains "\r"; eraseChar13 would remove those as well.
        EXPECT_STREQ(back, src);
        changeChar10ToBreak(src, escaped);
        // A real line feed and the two characters backslash and n count alike, so escaping keeps
        // the count: the first source gives 4 both ways.
        EXPECT_EQ(getnumLineBreaks(escaped), getnumLineBreaks(src)) << src;
    }
}

TEST(TextHelpers, ConversionsNeverWritePastTheCapacity) {
    // Worst case of the doubling conversions is twice the source plus one; every smaller buffer
    // gets a cut, terminated text that never ends in half of an inserted pair.
    struct Row {
        Convert fn;
        const char* in;
        size_t capacity;
        bool fits;
        std::string out;
    };
    // Three line feeds need 3 * 2 + 1 = 7 bytes. With 6 there is room for five characters, but the
    // fifth would be half a pair, so the text stops at four, just as with 5. A dropped "\r" needs
    // no room, which is why "abc\r" fits in 4.
    const Row rows[] = {
        {insertChar13, "\n\n\n", 7, true, "\r\n\r\n\r\n"},
        {insertChar13, "\n\n\n", 6, false, "\r\n\r\n"},
        {insertChar13, "\n\n\n", 5, false, "\r\n\r\n"},
        {changeChar10ToBreak, "a\nb", 4, false, "a\\n"},
        {changeChar10ToBreak, "a\nb", 3, false, "a"},
        {changeChar34Add92, "\"\"", 4, false, "\\\""},
        {eraseChar13, "abc\rdef", 4, false, "abc"},
        {eraseChar13, "abc\r", 4, true, "abc"},
        {insertChar13, "abc", 1, false, ""},
    };
    for (const Row& r : rows) {
        Guarded g(r.capacity);
        EXPECT_EQ(r.fn(r.in, g.data(), g.capacity), r.fits) << r.in << " cap " << r.capacity;
        EXPECT_EQ(g.str(), r.out) << r.in << " cap " << r.capacity;
        EXPECT_TRUE(g.guardIntact()) << r.in << " cap " << r.capacity;
    }
    // A null destination or a capacity of 0 leaves no place even for the terminator, so the call
    // fails and writes nothing.
    EXPECT_FALSE(insertChar13("a", nullptr, 4));
    char keep[2] = {'k', 0};
    EXPECT_FALSE(insertChar13("a", keep, 0));
    EXPECT_EQ(keep[0], 'k');
}

TEST(TextHelpers, ChangeCharToJava) {
    struct Row {
        const char* in;
        const char* out;
    };
    // Letters are lowered and each replaced character gets its own underscore, so the space and
    // bracket in "Size (ms)" give two in a row. Slash, dot and digits stay.
    for (const Row& r : {Row{"Grain Size (ms)", "grain_size__ms_"}, Row{"A;B", "a_b"}, Row{"x-y,z", "x_y_z"},
                         Row{"Path/1.5", "path/1.5"}, Row{"", ""}}) {
        char dst[64];
        EXPECT_EQ(changeCharToJava(r.in, dst), dst);
        EXPECT_STREQ(dst, r.out) << r.in;
    }
    // It borrows the thread's case buffer: an earlier tq_toupper result shows the new text.
    char* earlier = tq_toupper("first");
    char dst[16];
    changeCharToJava("Second One", dst);
    // The pointer still refers to the shared buffer, so a caller that wants to keep a tq_toupper
    // result must copy it before calling changeCharToJava.
    EXPECT_STREQ(earlier, "second_one");

    // Bounded by the destination and by the 511 characters of the case buffer.
    Guarded small(6);
    changeCharToJava("Long Name", small.data(), small.capacity);
    // A capacity of 6 holds five characters and the terminator.
    EXPECT_EQ(small.str(), "long_");
    EXPECT_TRUE(small.guardIntact());
    const std::string longText(1000, 'A');
    // Larger than the source, so the cut at 511 can come only from the case buffer.
    std::vector<char> big(2000, 'x');
    changeCharToJava(longText.c_str(), big.data(), big.size());
    EXPECT_EQ(std::string(big.data()), std::string(511, 'a'));
}

TEST(TextHelpers, LineCountsAndLines) {
    struct Row {
        std::string text;
        std::vector<std::string> lines;
    };
    // The count is the number of breaks plus one, so empty text has one line and a trailing break
    // adds an empty one. A backslash that isn't followed by n is ordinary text.
    const Row rows[] = {
        {"", {""}},
        {"a\nb", {"a", "b"}},
        {"a\\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n", {"a", ""}},
        {"a\\x", {"a\\x"}},
        {"\\n\n", {"", "", ""}},
        {"x\\", {"x\\"}},
        {"one\\ntwo\nthree", {"one", "two", "three"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(getnumLineBreaks(r.text.c_str()), r.lines.size()) << r.text;
        for (unsigned i = 0; i < r.lines.size(); ++i) {
            char line[32];
            // Old text in the buffer proves that an empty line is really written, not just left
            // alone.
            std::strcpy(line, "junk");
            EXPECT_TRUE(getLine(i, line, r.text.c_str())) << r.text << " line " << i;
            EXPECT_EQ(std::string(line), r.lines[i]) << r.text << " line " << i;
        }
        char past[32];
        std::strcpy(past, "junk");
        // Line numbers start at 0, so the count itself is the first one past the end; the call
        // fails and also empties the buffer.
        EXPECT_FALSE(getLine(static_cast<unsigned>(r.lines.size()), past, r.text.c_str())) << r.text;
        EXPECT_STREQ(past, "") << r.text;
    }

    // A line longer than the buffer is cut; nothing is written past it.
    Guarded g(4);
    // A cut line still returns true, unlike a cut conversion; false means that the line doesn't
    // exist.
    EXPECT_TRUE(getLine(1, g.data(), g.capacity, "a\nlonger line\nb"));
    EXPECT_EQ(g.str(), "lon");
    EXPECT_TRUE(g.guardIntact());
}

TEST(TextHelpers, ExchangeBracketContent) {
    struct Row {
        const char* in;
        int value;
        const char* out;
    };
    // Everything from the first "[" on is replaced, so "Env [a] x" loses its tail and "x[1][2]"
    // its second pair. Text without a bracket is left alone and still counts as success. The
    // lowest int is written as a subtraction because 2147483648 doesn't fit in an int.
    for (const Row& r : {Row{"Osc [3]", 12, "Osc [12]"}, Row{"Env [a] x", 2, "Env [2]"}, Row{"Osc", 7, "Osc"},
                         Row{"[", 5, "[5]"}, Row{"x[1][2]", -4, "x[-4]"}, Row{"[", -2147483647 - 1, "[-2147483648]"}}) {
        char buf[32];
        std::strcpy(buf, r.in);
        EXPECT_TRUE(exchangebracketcontent(buf, r.value)) << r.in;
        EXPECT_STREQ(buf, r.out) << r.in;
    }
    // No room for the number: unchanged and false.
    struct Fit {
        const char* in;
        int value;
        size_t capacity;
        bool fits;
        const char* out;
    };
    // "Osc [12]" is eight characters and needs 9 bytes with its terminator. The original needs 8,
    // so it fits in both buffers before the call.
    for (const Fit& f : {Fit{"Osc [3]", 12, 9, true, "Osc [12]"}, Fit{"Osc [3]", 12, 8, false, "Osc [3]"}}) {
        Guarded g(f.capacity);
        std::strcpy(g.data(), f.in);
        EXPECT_EQ(exchangebracketcontent(g.data(), g.capacity, f.value), f.fits);
        EXPECT_EQ(g.str(), f.out);
        EXPECT_TRUE(g.guardIntact());
    }
}

TEST(TextHelpers, StringExchange) {
    struct Row {
        std::string text, from, to;
        bool result;
        std::string out;
    };
    // Matches are taken from the left without overlap, so "aaa" with "aa" to "b" gives "ba".
    // Inserted text isn't searched again, which lets to contain from. The result is false when
    // nothing was replaced.
    const Row rows[] = {
        {"x", "y", "z", false, "x"},
        {"aXa", "a", "", true, "Xa"},  // empty to at position 0 ends after the first replacement
        {"xaa", "a", "", true, "x"},
        {"a\nb\nc", "\n", "\\n", true, "a\\nb\\nc"},
        {"abab", "ab", "x", true, "xx"},
        {"aaa", "aa", "b", true, "ba"},
        // Cases that never ended: empty from, and a one-character from equal to the last
        // character of to.
        {"abc", "", "x", false, "abc"},
        {"a", "a", "ba", true, "ba"},
        {"aa", "a", "xa", true, "xaxa"},
        {"nn", "n", "\\n", true, "\\n\\n"},
        {"", "a", "b", false, ""},
    };
    for (const Row& r : rows) {
        std::string text = r.text;
        EXPECT_EQ(stringexchange(text, r.from, r.to), r.result) << r.text << " / " << r.from;
        EXPECT_EQ(text, r.out) << r.text << " / " << r.from;
    }
}

TEST(TextHelpers, LimitedStrCpy) {
    struct Row {
        const char* src;
        unsigned size;
        const char* out;
    };
    // The size includes the terminator, so at most size - 1 characters are copied: 24 keeps 23,
    // and 1 leaves an empty string.
    for (const Row& r : {Row{"abcdef", 4, "abc"}, Row{"abc", 4, "abc"}, Row{"abcd", 4, "abc"}, Row{"abc", 1, ""},
                         Row{"Program name longer than 23", 24, "Program name longer tha"}}) {
        Guarded g(r.size);
        EXPECT_EQ(limitedStrCpy(g.data(), r.src, r.size), g.data());
        EXPECT_EQ(g.str(), r.out) << r.src << " " << r.size;
        EXPECT_TRUE(g.guardIntact()) << r.src;
    }
    // Size 0 writes nothing (not even before the buffer).
    char buf[4] = {'x', 'y', 'z', 0};
    EXPECT_EQ(limitedStrCpy(buf + 1, "abc", 0), buf + 1);
    EXPECT_STREQ(buf, "xyz");
}
