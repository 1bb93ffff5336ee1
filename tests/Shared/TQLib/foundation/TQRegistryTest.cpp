/*
 * Exercises a preferences store reached in two ways: through a registry object bound to an
 * application name, and through free functions that take only a key. The fixture sets the same
 * application name for both, so a value written by one route can be read by the other. The tests
 * write text, integers or byte blocks, then read them into variables pre-filled with known values,
 * which shows both what came back and what was left alone. Recent lists live in the same store, as
 * keys made of a base name plus an index.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Platform/prefs/Prefs.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    // The free helpers receive no application name, so it must be set before a test body mixes
    // them with reg.
    void SetUp() override { TQLIB::setApplicationName("Morvelin"); }
    TQRegistry reg{"Morvelin", "ignored"};

    // Stores each value under "recent" plus its index. A failing ASSERT returns from this helper
    // only; the calling test carries on.
    void setList(std::initializer_list<std::pair<int, const char*>> entries) {
        for (auto [i, v] : entries)
            ASSERT_TRUE(reg.setkeyvalue(("recent" + std::to_string(i)).c_str(), v));
    }
    // Reads indexes 0 to n - 1 and puts "-" for a missing key, so a gap stays visible at its
    // position.
    std::vector<std::string> keys(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char buf[512];
            out.push_back(reg.getkeyvalue(("recent" + std::to_string(i)).c_str(), buf) ? buf : "-");
        }
        return out;
    }
};

}  // namespace

TEST_F(Registry, DomainIsTheMakersPrefixAndTheApplicationName) {
    EXPECT_EQ(reg.getDomain(), "com.tealquarry.Morvelin");
    ASSERT_TRUE(reg.setkeyvalue("presetpath0", "/x/"));
    // Looking into the file itself proves that the write reached the disk, which a read through
    // reg could not.
    const fs::path file = fs::path(std::getenv("MORVELIN_PREFS_DIR")) / "com.tealquarry.Morvelin.conf";
    EXPECT_NE(tqtest::readFile(file).find("presetpath0=/x/"), std::string::npos);
    // Separate objects and the free helpers see the same store.
    char out[512] = "";
    EXPECT_TRUE(TQRegistry("Morvelin", nullptr).getkeyvalue("presetpath0", out));
    EXPECT_STREQ(out, "/x/");
    EXPECT_EQ(regkeyToPath("presetpath0"), "/x/");
    // A different application name selects a different domain, so the key is not found there.
    EXPECT_FALSE(TQRegistry("Other", nullptr).getkeyvalue("presetpath0", out));
}

TEST_F(Registry, IntegersRoundTripAndReadAsText) {
    ASSERT_TRUE(reg.setkeyvalue("seven", 7));
    int v = 0;
    EXPECT_TRUE(reg.getkeyvalue("seven", &v));
    EXPECT_EQ(v, 7);
    char text[512] = "";
    EXPECT_TRUE(reg.getkeyvalue("seven", text));
    EXPECT_STREQ(text, "7");

    // Text reads as an integer only if all of it is a number within 32 bits: 2147483648 is one
    // above the maximum, and "7x" has a trailing letter.
    const struct {
        const char* stored;
        bool ok;
        int value;
    } cases[] = {
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"7x", false, 0},
        {"", false, 0},
        {"/x/", false, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(reg.setkeyvalue("n", c.stored));
        // 42 is in no row, so finding it afterwards proves that a failed read did not touch the
        // output. The one-argument getkeyvalue has no such signal and returns 0 on failure.
        int out = 42;
        EXPECT_EQ(reg.getkeyvalue("n", &out), c.ok) << c.stored;
        EXPECT_EQ(out, c.ok ? c.value : 42) << c.stored;
        EXPECT_EQ(getkeyvalue("n"), c.ok ? c.value : 0) << c.stored;
    }
}

TEST_F(Registry, MissingKeysLeaveEveryOutputAlone) {
    char text[512] = "keep";
    int number = 5;
    unsigned char marker = 0;
    unsigned char* data = &marker;
    unsigned int size = 77;
    EXPECT_FALSE(reg.getkeyvalue("never", text));
    EXPECT_FALSE(reg.getkeyvalue("never", &number));
    EXPECT_FALSE(reg.getkeyvalue("never", &data, &size));
    EXPECT_FALSE(getkeyvalue("never", text));
    EXPECT_FALSE(getkeyvalue("never", &number));
    EXPECT_EQ(getkeyvalue("never"), 0);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(number, 5);
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(regkeyToPath("never"), "error");
    EXPECT_FALSE(reg.getkeyvalue(nullptr, text));
    // The cast picks the text overload; a bare nullptr would match the integer one as well.
    EXPECT_FALSE(reg.getkeyvalue("never", static_cast<char*>(nullptr)));
}

TEST_F(Registry, ReadsNeverWritePastTheCallersCapacity) {
    // The capacity must also hold the terminator: 511 characters fit in 512 bytes, 512 do not. An
    // empty value still needs one byte, so capacity 0 fails.
    const struct {
        size_t length, capacity;
        bool fits;
    } cases[] = {{511, 512, true},   {512, 512, false}, {600, 512, false},
                 {1023, 1024, true}, {0, 1, true},      {0, 0, false}};
    for (const auto& c : cases) {
        const std::string value(c.length, 'v');
        ASSERT_TRUE(setkeyvalue("long", value.c_str()));
        std::vector<char> buf(1100, 'Z');
        EXPECT_EQ(getkeyvalue("long", buf.data(), c.capacity), c.fits) << c.length << "/" << c.capacity;
        if (c.fits) {
            EXPECT_EQ(std::string(buf.data()), value);
        }
        // After a successful read, the bytes beyond the terminator must still be 'Z'. After a
        // refused one this starts at 0, because not even a shortened value may be written.
        const size_t untouchedFrom = c.fits ? c.length + 1 : 0;
        for (size_t i = untouchedFrom; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 'Z') << i;
    }
    // The default capacity is 512; regkeyToPath reads up to 1024.
    ASSERT_TRUE(setkeyvalue("path", std::string(700, 'p').c_str()));
    // 700 characters plus terminator exceed 512 but not 1024, so only regkeyToPath succeeds. At
    // 1024 characters the terminator no longer fits there either, giving "error".
    std::vector<char> buf(1100, 'Z');
    EXPECT_FALSE(getkeyvalue("path", buf.data()));
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(regkeyToPath("path"), std::string(700, 'p'));
    ASSERT_TRUE(setkeyvalue("path", std::string(1024, 'p').c_str()));
    EXPECT_EQ(regkeyToPath("path"), "error");
}

TEST_F(Registry, ByteBlocks) {
    const unsigned char bytes[] = {0, 1, 2, 0xfe, 0xff};
    ASSERT_TRUE(reg.setkeyvalue("blob", bytes, sizeof bytes));
    unsigned char* data = nullptr;
    unsigned int size = 0;
    ASSERT_TRUE(reg.getkeyvalue("blob", &data, &size));
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(data, bytes, size), 0);
    // A non-empty block arrives in an array that the caller must release with delete[].
    delete[] data;

    ASSERT_TRUE(setkeyvalue("empty", bytes, 0));
    unsigned char marker = 0;
    // Reading an empty block succeeds and sets the size to 0 but leaves the pointer as it was, so
    // there is nothing to free.
    data = &marker;
    size = 9;
    EXPECT_TRUE(reg.getkeyvalue("empty", &data, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, &marker);
    EXPECT_FALSE(reg.setkeyvalue("bad", nullptr, 4));
}

TEST_F(Registry, WritersReportWhetherTheValuePersisted) {
    // A store folder that cannot be created: every writer must say so.
    const fs::path blocker = tqtest::makeTempDir() / "file";
    tqtest::writeFile(blocker, "x");
    // The parent of this folder is a regular file, so the folder cannot be created.
    setenv("MORVELIN_PREFS_DIR", (blocker / "sub").c_str(), 1);
    const unsigned char b = 1;
    EXPECT_FALSE(reg.setkeyvalue("k", "v"));
    EXPECT_FALSE(reg.setkeyvalue("k", 1));
    EXPECT_FALSE(reg.setkeyvalue("k", &b, 1));
    EXPECT_FALSE(setkeyvalue("k", "v"));
    EXPECT_FALSE(setkeyvalue("k", 1));
    EXPECT_FALSE(setkeyvalue("k", &b, 1));
    EXPECT_FALSE(setRecentEntry("recent", "a", 2));
    EXPECT_FALSE(reg.setkeyvalue(nullptr, "v"));
}

TEST_F(Registry, SetRecentEntryMovesOrDropsEntries) {
    // With a, b, c stored, "b" moves to the front and only a shifts down. A new "d" with count 2
    // pushes everything down and c falls off; count 3 keeps it at index 3. A count of 0 or less
    // just replaces index 0.
    const struct {
        const char* entry;
        int count;
        std::vector<std::string> want;  // keys 0..3 afterwards, "-" = missing
    } cases[] = {
        {"b", 2, {"b", "a", "c", "-"}},  {"d", 2, {"d", "a", "b", "-"}},  // c was under index 2 = count: overwritten
        {"a", 2, {"a", "b", "c", "-"}},  {"c", 2, {"c", "a", "b", "-"}},
        {"d", 3, {"d", "a", "b", "c"}},  // count + 1 keys
        {"d", -1, {"d", "b", "c", "-"}}, {"d", 0, {"d", "b", "c", "-"}},
    };
    for (const auto& c : cases) {
        // Starts each case from an empty store. Otherwise the index 3 written by the count 3 case
        // would still be there where later rows expect "-".
        ASSERT_TRUE(platform::prefs::removeDomain(reg.getDomain()));
        setList({{0, "a"}, {1, "b"}, {2, "c"}});
        EXPECT_TRUE(setRecentEntry("recent", c.entry, c.count));
        EXPECT_EQ(keys(4), c.want) << c.entry << " " << c.count;
    }
}

TEST_F(Registry, RecentListsSkipMissingKeys) {
    setList({{0, "a"}, {2, "c"}});
    std::vector<std::string> out{"kept"};
    // Found entries are appended after what the vector already holds, and the gap at index 1 adds
    // nothing.
    EXPECT_TRUE(getTQRecentList("recent", &out, 3));
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "c"}));
    out.clear();
    EXPECT_TRUE(getTQRecentList("recent", &out, 0));
    EXPECT_TRUE(out.empty());

    // A missing key below leaves the key above as it was.
    EXPECT_TRUE(setRecentEntry("recent", "d", 2));
    EXPECT_EQ(keys(3), (std::vector<std::string>{"d", "a", "c"}));
    // A null entry counts as success and changes nothing.
    EXPECT_TRUE(setRecentEntry("recent", nullptr, 2));
    EXPECT_EQ(keys(3), (std::vector<std::string>{"d", "a", "c"}));
}
