/*
 * Runs tables of inputs and expected results through helpers for letter case, paths, extensions,
 * bounded copies, note names, tags and text replacement, plus a small text holder with optional
 * ownership. Many helpers edit a char buffer in place, so the loops copy the row's input in again
 * before each call. Where a capacity matters, the buffer carries extra marked bytes behind it, and
 * the test checks both the resulting text and that those bytes survived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TQString.h"
#include "foundation/TQStringHelpers.h"

namespace {

// A buffer with guard bytes after its capacity, to catch writes past it.
struct Guarded {
    static constexpr char kGuard = '\x5a';
    // Holds the capacity plus 8 guard bytes, all set to the guard value at first.
    std::vector<char> bytes;
    size_t capacity;
    // Copies at most cap bytes, so a longer text is cut without a terminator, and a null text
    // leaves guard bytes only. In both cases the helper under test must write the terminator
    // before str() is called.
    Guarded(const char* text, size_t cap) : bytes(cap + 8, kGuard), capacity(cap) {
        if (text)
            std::memcpy(bytes.data(), text, std::min(std::strlen(text) + 1, cap));
    }
    char* data() { return bytes.data(); }
    // Reads up to the first zero byte, so one must exist within the buffer.
    std::string str() const { return std::string(bytes.data()); }
    bool guardIntact() const {
        for (size_t i = capacity; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

}  // namespace

TEST(CaseHelpers, ConversionsAndCharacterClasses) {
    // The byte 0xe4 is outside ASCII and must come through unchanged; only a to z are converted.
    char text[] = "abz ABZ 09 \xe4!";
    tq_ToUpper(text);
    EXPECT_STREQ(text, "ABZ ABZ 09 \xe4!");
    EXPECT_EQ(tq_ToUpper(std::string("mix 7\xe4")), "MIX 7\xe4");
    EXPECT_STREQ(tq_toupper("Grain-size 9"), "GRAIN-SIZE 9");
    EXPECT_STREQ(tq_toupper2("abc"), "ABC");
    EXPECT_STREQ(tq_tolower("Grain-SIZE \xc4"), "grain-size \xc4");

    struct Row {
        std::string in, out;
    };
    // A letter is raised at the start or after a space or tab, even with a digit in between, as in
    // "1st" to "1St". A hyphen does not count as a break, and other letters keep their case, so
    // "wORLD" becomes "WORLD".
    for (const Row& r : {Row{"x 1st", "X 1St"}, Row{"a-b", "A-b"}, Row{"hello  wORLD", "Hello  WORLD"}, Row{"", ""},
                         Row{" \tlead", " \tLead"}, Row{"9lives", "9Lives"}}) {
        std::string s = r.in;
        capitalize(s);
        EXPECT_EQ(s, r.out) << r.in;
    }

    for (int c = 0; c < 256; ++c) {
        // Byte values from 192 up count as alphanumeric for TQisalnum, but 128 to 191 do not.
        const bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
        EXPECT_EQ(TQisalnum(static_cast<unsigned char>(c)), expected) << c;
        // Where char is signed, values from 128 up arrive here as negative numbers and must still
        // be reported as non-digits.
        EXPECT_EQ(alphanum_isdigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
    }
}

TEST(CaseHelpers, SharedBufferSemanticsPerThread) {
    // tq_toupper and tq_tolower share a buffer; tq_toupper2 has its own.
    char* first = tq_toupper("one");
    char* second = tq_tolower("TWO");
    // Both calls return the same address, so the second overwrites the first result. A caller that
    // needs both must copy the first.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "two");
    char* other = tq_toupper2("three");
    EXPECT_NE(other, first);
    EXPECT_STREQ(tq_toupper("x"), "X");
    EXPECT_STREQ(other, "THREE");

    // Long texts are cut at 511 characters, never written past the buffer.
    const std::string longText(2000, 'q');
    EXPECT_EQ(std::string(tq_toupper(longText.c_str())), std::string(511, 'Q'));
    EXPECT_EQ(std::strlen(tq_toupper2(longText.c_str())), 511u);
    // A null text gives an empty string, not a null pointer.
    EXPECT_STREQ(tq_toupper(nullptr), "");

    // Another thread converting at the same time never disturbs this thread's result.
    char* mine = tq_toupper2("main thread");
    // The worker calls the same function over and over while this thread rereads its earlier
    // result. With one buffer for all threads, "WORKER" could show up in mine.
    std::thread t([] {
        for (int i = 0; i < 1000; ++i) {
            EXPECT_STREQ(tq_toupper2("worker"), "WORKER");
        }
    });
    for (int i = 0; i < 1000; ++i)
        ASSERT_STREQ(mine, "MAIN THREAD");
    t.join();
}

TEST(TextTests, CompareBeginAndContainsStr) {
    // Both checks need the text to be longer than the part, so equal strings fail, and so does an
    // empty part in an empty text. An empty part in "abc" passes. Case matters.
    struct Row {
        const char* text;
        const char* part;
        bool begins, contains;
    };
    // clang-format off
  const Row rows[] = {
      {"abc", "abc", false, false}, {"abc", "", true, true},   {"", "", false, false},
      {"abc", "ab", true, true},    {"abc", "bc", false, true}, {"abc", "Ab", false, false},
      {"xabcx", "abc", false, true}, {"ab", "abc", false, false},
  };
    // clang-format on
    for (const Row& r : rows) {
        EXPECT_EQ(compareBegin(r.text, r.part), r.begins) << r.text << " / " << r.part;
        EXPECT_EQ(containsStr(r.text, r.part), r.contains) << r.text << " / " << r.part;
    }
}

TEST(PathHelpers, SeparatorsAndFolders) {
    struct Row {
        const char* in;
        bool catResult;
        const char* afterCat;
        bool killResult;
        const char* afterKill;
    };
    // The results say whether the buffer changed. Only '/' counts as a separator here, so "a\"
    // still gets one appended, and an empty text stays empty instead of turning into the root
    // folder.
    const Row rows[] = {
        {"/a/", false, "/a/", true, "/a"},
        {"/a", true, "/a/", false, "/a"},
        {"", false, "", false, ""},
        {"a\\", true, "a\\/", false, "a\\"},
    };
    for (const Row& r : rows) {
        char buf[16];
        std::strcpy(buf, r.in);
        EXPECT_EQ(catseperatorifnotthere(buf), r.catResult) << r.in;
        EXPECT_STREQ(buf, r.afterCat);
        // The call above may have appended a separator, so the input is restored first.
        std::strcpy(buf, r.in);
        EXPECT_EQ(killseperatorifhere(buf), r.killResult) << r.in;
        EXPECT_STREQ(buf, r.afterKill);
    }
    EXPECT_FALSE(catseperatorifnotthere(nullptr, 8));
    EXPECT_FALSE(killseperatorifhere(nullptr));

    // A full buffer gets nothing appended and nothing written past it.
    Guarded full("/abc", 5);
    EXPECT_FALSE(catseperatorifnotthere(full.data(), full.capacity));
    EXPECT_EQ(full.str(), "/abc");
    EXPECT_TRUE(full.guardIntact());
    // "/abc" plus a slash and the terminator takes 6 bytes, one more than the full buffer above
    // has.
    Guarded room("/abc", 6);
    EXPECT_TRUE(catseperatorifnotthere(room.data(), room.capacity));
    EXPECT_EQ(room.str(), "/abc/");
    EXPECT_TRUE(room.guardIntact());

    // Both functions cut at the last separator of either kind; oneDirUp drops it and
    // getpathfromfilepath keeps it. A trailing separator is the last one, so "/a/b/" only goes up
    // to "/a/b". If the only separator is the leading one, or there is none, oneDirUp changes
    // nothing and the path comes out empty.
    struct UpRow {
        const char* in;
        const char* up;
        const char* path;
    };
    // clang-format off
  const UpRow upRows[] = {
      {"/a/b", "/a", "/a/"},       {"/a/b/", "/a/b", "/a/b/"},  {"/a", "/a", ""},
      {"a/b/c", "a/b", "a/b/"},    {"abc", "abc", ""},          {"c.txt", "c.txt", ""},
      {"/a/b/c.txt", "/a/b", "/a/b/"}, {"/c.txt", "/c.txt", ""}, {"x\\y\\z", "x\\y", "x\\y\\"},
      {"", "", ""},
  };
    // clang-format on
    for (const UpRow& r : upRows) {
        char buf[32];
        std::strcpy(buf, r.in);
        oneDirUp(buf);
        EXPECT_STREQ(buf, r.up) << r.in;
        std::strcpy(buf, r.in);
        getpathfromfilepath(buf);
        EXPECT_STREQ(buf, r.path) << r.in;
    }

    struct FolderRow {
        std::string in, out;
    };
    // The result is the name between the last two separators, or the whole input if there is no
    // such folder. The explicit length 11 keeps the zero byte and "/d/e" in the string; the answer
    // "b" shows that the text after the zero is ignored.
    for (const FolderRow& r :
         {FolderRow{"/a/b/c.txt", "b"}, FolderRow{"/a/b/", "b"}, FolderRow{"a\\b/c", "b"},
          FolderRow{"/c.txt", "/c.txt"}, FolderRow{"c.txt", "c.txt"}, FolderRow{std::string("/a/b/c\0/d/e", 11), "b"}})
        EXPECT_EQ(getFolderName(r.in), r.out) << r.in;
}

TEST(PathHelpers, FileNames) {
    struct Row {
        std::string in, withExt, withoutExt;
    };
    // The name starts after the last separator, whichever kind that is. The extension is cut at
    // the last dot, so "b.c.tqpe" gives "b.c", while ".hidden" leaves nothing.
    const Row rows[] = {
        {"/a/b.c.tqpe", "b.c.tqpe", "b.c"},
        {"a\\b/c", "c", "c"},
        {"a/b\\c", "c", "c"},
        {"/x/.hidden", ".hidden", ""},
        {"/x/name", "name", "name"},
        {"plain.wav", "plain.wav", "plain"},
        {"/dir.d/", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(getFileNameWithExtension(r.in), r.withExt) << r.in;
        EXPECT_EQ(getFileNameWithoutExtension(r.in), r.withoutExt) << r.in;
    }

    struct NameRow {
        const char* in;
        const char* out;
    };
    // Unlike the functions above, getfilename cuts at the first dot, so "song.take2.wav" becomes
    // "song". A dot that starts the name is skipped, which keeps ".hidden" whole.
    for (const NameRow& r :
         {NameRow{"/x/song.take2.wav", "song"}, NameRow{".hidden", ".hidden"}, NameRow{"/x/.hidden.wav", ".hidden"},
          NameRow{"a\\b.c", "b"}, NameRow{"noext", "noext"}, NameRow{"", ""}, NameRow{"/x/", ""}}) {
        char buf[32];
        std::strcpy(buf, r.in);
        getfilename(buf);
        EXPECT_STREQ(buf, r.out) << r.in;
    }
    // Names longer than any fixed working buffer are handled whole.
    std::string longPath = "/f/" + std::string(3000, 'n') + ".wav";
    std::vector<char> big(longPath.begin(), longPath.end());
    big.push_back(0);
    getfilename(big.data());
    EXPECT_EQ(std::string(big.data()), std::string(3000, 'n'));
}

TEST(PathHelpers, ExtensionQueries) {
    struct ExtRow {
        std::string in, ext;
    };
    // The search for the last dot ignores separators, so a dot in a folder name yields ".d/b".
    for (const ExtRow& r :
         {ExtRow{"x.tqpe", ".tqpe"}, ExtRow{"x", ""}, ExtRow{"/a.d/b", ".d/b"}, ExtRow{"a.b.c", ".c"}})
        EXPECT_EQ(getFileExtension(r.in), r.ext) << r.in;

    struct GetRow {
        const char* in;
        const char* out;
    };
    // The buffer is replaced by its extension, cut to 15 characters including the dot. Without a
    // dot it stays as it was, and the return value is 0 either way.
    for (const GetRow& r : {GetRow{"a/b.wav", ".wav"}, GetRow{"x.abcdefghijklmnop", ".abcdefghijklmn"},
                            GetRow{"noext", "noext"}, GetRow{"a.b.c", ".c"}}) {
        char buf[32];
        std::strcpy(buf, r.in);
        EXPECT_EQ(getextension(buf), 0);
        EXPECT_STREQ(buf, r.out) << r.in;
    }

    struct CmpRow {
        const char* name;
        const char* ext;
        bool result;
    };
    // This is a plain suffix comparison: no dot is required, so "filetqpe" matches, and an empty
    // extension matches every name here. Case matters.
    for (const CmpRow& r : {CmpRow{"a.tqpe", "tqpe", true}, CmpRow{"a.tqpe", "tqde", false}, CmpRow{"a.tqpe", "", true},
                            CmpRow{"pe", "tqpe", false}, CmpRow{"filetqpe", "tqpe", true},
                            CmpRow{"a.TQPE", "tqpe", false}, CmpRow{"", "", true}})
        EXPECT_EQ(compareextension(r.name, r.ext), r.result) << r.name << " / " << r.ext;

    struct HasRow {
        const char* path;
        const char* ext;
        bool result;
    };
    // clang-format off
  const HasRow hasRows[] = {
      {"ab.wav", nullptr, true},    {"a.wav", nullptr, false},   {"/dir.d/file", nullptr, false},
      {"ab.tqpe", "tqpe", true},    {"ab.tqde", "tqpe", false},  {"ab.wav", "wav", true},
      {"ab.xwav", "wav", true},     {"ab.av", "wav", false},     {"abwav", "wav", false},
      {"ab.wav", "", false},        {"a", nullptr, false},       {"", "wav", false},
      {".wav", nullptr, false},     {"/x/ab.wav", "wav", true},  {"/x/a/wav", "wav", false},
  };
    // clang-format on
    for (const HasRow& r : hasRows)
        EXPECT_EQ(hasExtension(r.path, r.ext), r.result) << r.path << " / " << (r.ext ? r.ext : "null");
}

TEST(PathHelpers, ExtensionEditsStayInsideTheBuffer) {
    struct CatRow {
        const char* in;
        const char* ext;
        bool result;
        const char* out;
    };
    // The dot and extension are added only if the text does not already end in the extension, with
    // or without a dot: "songtqpe" is left alone. "pe" is shorter than the extension, so it cannot
    // match.
    for (const CatRow& r : {CatRow{"song", "tqpe", true, "song.tqpe"}, CatRow{"song.tqpe", "tqpe", false, "song.tqpe"},
                            CatRow{"songtqpe", "tqpe", false, "songtqpe"}, CatRow{"pe", "tqpe", true, "pe.tqpe"},
                            CatRow{"song", "", false, "song"}}) {
        char buf[32];
        std::strcpy(buf, r.in);
        EXPECT_EQ(catextensionifnotthere(buf, r.ext), r.result) << r.in;
        EXPECT_STREQ(buf, r.out) << r.in;
    }

    struct StripRow {
        const char* in;
        std::string ext;
        const char* out;
    };
    // The file name is cut at its first dot, then the new extension is added, with a dot supplied
    // if it lacks one. Dots in folder names are ignored. In "a.b" only one character precedes the
    // dot, so nothing is stripped and the result is "a.b.x".
    for (const StripRow& r : {StripRow{"/p/song.old.wav", "tqpe", "/p/song.tqpe"}, StripRow{"ab.c", ".x", "ab.x"},
                              StripRow{"a.b", "x", "a.b.x"}, StripRow{"/d.d/song", "tqpe", "/d.d/song.tqpe"},
                              StripRow{"/p/song", ".wav", "/p/song.wav"}, StripRow{"x\\a.b.c", "y", "x\\a.y"}}) {
        char buf[32];
        std::strcpy(buf, r.in);
        std::string ext = r.ext;
        EXPECT_EQ(stripAndRepairExtension(buf, ext), buf) << r.in;
        EXPECT_STREQ(buf, r.out) << r.in;
    }

    // Exactly enough room, and one byte short: no write past the capacity, nothing half done.
    struct Fit {
        const char* in;
        std::string ext;
        size_t capacity;
        const char* expected;
    };
    // The result and its terminator must fit: "name.tqpe" needs 10 bytes and "nm.tqpe" needs 8.
    // "n.old" keeps its ending, so "n.old.tqpe" needs 11. One byte less leaves the input whole,
    // with the old extension still on it.
    for (const Fit& f : {Fit{"name", "tqpe", 10, "name.tqpe"}, Fit{"name", "tqpe", 9, "name"},
                         Fit{"nm.old", "tqpe", 8, "nm.tqpe"}, Fit{"nm.old", "tqpe", 7, "nm.old"},
                         Fit{"n.old", "tqpe", 10, "n.old"}, Fit{"n.old", "tqpe", 11, "n.old.tqpe"}}) {
        Guarded g(f.in, f.capacity);
        std::string ext = f.ext;
        char* result = stripAndRepairExtension(g.data(), g.capacity, ext);
        EXPECT_EQ(g.str(), f.expected) << f.in << " cap " << f.capacity;
        // A null result means the buffer was left unchanged.
        EXPECT_EQ(result != nullptr, std::string(f.expected) != f.in) << f.in;
        EXPECT_TRUE(g.guardIntact()) << f.in;

        Guarded c(f.in, f.capacity);
        const bool appended = catextensionifnotthere(c.data(), c.capacity, f.ext.c_str());
        // Nothing is stripped here, so the sum is old text, dot, extension and terminator.
        // "nm.old" would need 6 + 1 + 4 + 1 = 12 bytes and is refused at 8.
        EXPECT_EQ(appended, std::strlen(f.in) + 1 + f.ext.size() + 1 <= f.capacity) << f.in;
        EXPECT_TRUE(c.guardIntact()) << f.in;
    }
}

TEST(CopyHelpers, TQStrCpyNeverWritesPastSize) {
    struct Row {
        const char* src;
        unsigned long size;
        bool result;
        const char* out;
    };
    // The size includes the terminator, and the result is true only if the whole source fitted.
    // "abcd" with size 4 is cut to "abc" and reports false.
    for (const Row& r : {Row{"abcdef", 4, false, "abc"}, Row{"abc", 4, true, "abc"}, Row{"abcd", 4, false, "abc"},
                         Row{"", 1, true, ""}, Row{"a", 1, false, ""}}) {
        // The filler is at least as long as the capacity, so the buffer starts without a
        // terminator and only the copy can supply one.
        Guarded g("zzzzzzzz", r.size);
        EXPECT_EQ(TQStrCpy(g.data(), r.src, r.size), r.result) << r.src << " " << r.size;
        EXPECT_EQ(g.str(), r.out) << r.src;
        EXPECT_TRUE(g.guardIntact()) << r.src;
    }
    // Size 0: nothing written at all.
    char one[2] = {'q', 0};
    EXPECT_FALSE(TQStrCpy(one, "abc", 0));
    EXPECT_EQ(one[0], 'q');
    EXPECT_FALSE(TQStrCpy(nullptr, "abc", 4));
    char buf[4] = "xy";
    EXPECT_FALSE(TQStrCpy(buf, nullptr, 4));
    // A null source fails but still leaves an empty string, so the old "xy" cannot be mistaken for
    // the result.
    EXPECT_STREQ(buf, "");
}

TEST(NoteNames, ValToNoteIsClampedAndBounded) {
    struct Row {
        int value;
        const char* out;
    };
    // n = value * 127 rounded; only 0 and 1 are inside the note range, everything else clamps.
    for (const Row& r : {Row{0, "C -2"}, Row{1, "G 8"}, Row{2, "G 8"}, Row{-1, "C -2"}, Row{2147483647, "G 8"},
                         Row{-2147483647 - 1, "C -2"}, Row{100000, "G 8"}}) {
        Guarded g(nullptr, 13);
        valtonote(r.value, g.data(), g.capacity);
        EXPECT_EQ(g.str(), r.out) << r.value;
        EXPECT_TRUE(g.guardIntact());
    }
    char small[4];
    valtonote(0, small);
    // "C -2" needs 5 bytes with its terminator, so in 4 bytes the last character is dropped.
    EXPECT_STREQ(small, "C -");
}

TEST(TagHelpers, FindAndContent) {
    struct Row {
        std::string tag, text;
        size_t pos;
        std::string content;
    };
    // The position is that of the opening tag: "<b>1</b>" takes 8 characters, so the next tag is
    // at 8. The content runs to the next '<', whether or not that begins the closing tag; without
    // one it is empty, the same as for a tag that is not found.
    const Row rows[] = {
        {"name", "<name>Pad 3</name>", 0, "Pad 3"},
        {"name", "<name>x", 0, ""},
        {"name", "<name>x<", 0, "x"},
        {"name", "<name>", 0, ""},
        {"name", "ab<name><", 2, ""},
        {"name", "<nam>x<", std::string::npos, ""},
        {"a", "<b>1</b><a>2</a>", 8, "2"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(findTag(r.tag, r.text), r.pos) << r.text;
        EXPECT_EQ(getTagContent(r.tag, r.text), r.content) << r.text;
    }
}

TEST(ReplaceSplitVowels, ReplaceAll) {
    struct Row {
        std::string text, from, to;
        size_t start;
        bool result;
        std::string out;
    };
    // The search goes on behind the inserted text, so replacing "a" by "aa" ends after three steps
    // instead of finding its own output. Starting at 1 in "abab" skips the first match. An empty
    // search text or a start at or past the end changes nothing and returns false.
    const Row rows[] = {
        {"aaa", "a", "aa", 0, true, "aaaaaa"}, {"abab", "ab", "x", 1, true, "abx"}, {"abc", "", "x", 0, false, "abc"},
        {"abc", "b", "x", 4, false, "abc"},    {"abc", "z", "x", 0, false, "abc"},  {"aaaa", "aa", "b", 0, true, "bb"},
        {"a.b.c", ".", "", 0, true, "abc"},    {"abc", "c", "d", 3, false, "abc"},
    };
    for (const Row& r : rows) {
        std::string text = r.text;
        EXPECT_EQ(replaceAll(text, r.from, r.to, r.start), r.result) << r.text;
        EXPECT_EQ(text, r.out) << r.text;
    }
}

TEST(ReplaceSplitVowels, SplitAndRemoveVocals) {
    using V = std::vector<std::string>;
    struct Row {
        const char* text;
        char sep;
        V pieces;
    };
    // There is one piece more than there are separators, and empty pieces are kept, so an empty
    // text gives one empty piece.
    for (const Row& r : {Row{"a,b,,c", ',', V{"a", "b", "", "c"}}, Row{"a,", ',', V{"a", ""}}, Row{"", ',', V{""}},
                         Row{",", ',', V{"", ""}}, Row{"abc", ';', V{"abc"}}})
        EXPECT_EQ(TQ_split(r.text, r.sep), r.pieces) << r.text;

    struct VRow {
        const char* in;
        const char* out;
    };
    // Vowels of either case are removed, y is kept, and a "0" is appended even when nothing else
    // remains.
    for (const VRow& r : {VRow{"Granular", "Grnlr0"}, VRow{"", "0"}, VRow{"aeiou", "0"}, VRow{"AEIOUy", "y0"}})
        EXPECT_EQ(removeVocals(r.in), r.out) << r.in;
}

TEST(TQStringHolder, OwnershipAndAssign) {
    // Run under the leak checker: every owned array must be freed exactly once.
    {
        TQString empty;
        EXPECT_EQ(empty.text, nullptr);
        // An empty holder already counts as owning, although it has no array yet.
        EXPECT_TRUE(empty.owns);
    }
    {
        TQString sized(16);
        ASSERT_NE(sized.text, nullptr);
        EXPECT_TRUE(sized.owns);
        std::strcpy(sized.text, "fits");
    }
    {
        // Without a second argument the holder takes over the array and frees it with delete[], so
        // it must come from new[].
        TQString taken(new char[4]{'a', 'b', 'c', 0});
        EXPECT_TRUE(taken.owns);
        // Replacing an owned text frees it (no leak).
        taken.assign(new char[2]{'x', 0}, true);
        EXPECT_STREQ(taken.text, "x");
        // Assigning the same array again keeps it alive.
        taken.assign(taken.text, true);
        // If the old array were freed without comparing the pointers first, this would read freed
        // memory.
        EXPECT_STREQ(taken.text, "x");
    }
    char stack[] = "borrowed";
    {
        // Passing false marks the text as borrowed; freeing this stack array would be undefined
        // behaviour.
        TQString borrowed(stack, false);
        borrowed.assign(new char[3]{'o', 'k', 0}, true);  // nothing owned before: nothing freed
        EXPECT_STREQ(borrowed.text, "ok");
        borrowed.assign(stack, false);  // owned "ok" is freed, the stack text is not
    }
    EXPECT_STREQ(stack, "borrowed");
    // A negative size allocates nothing and leaves the text null.
    TQString negative(-3);
    EXPECT_EQ(negative.text, nullptr);
}
