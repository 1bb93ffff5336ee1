#include "foundation/TQNameSort.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

std::vector<TQDirHelper> helpers(const std::vector<std::string>& names) {
    std::vector<TQDirHelper> v;
    for (const std::string& n : names)
        v.emplace_back("/root/", n, true, false);
    return v;
}

std::vector<std::string> names(const std::vector<TQDirHelper>& v) {
    std::vector<std::string> out;
    for (const TQDirHelper& h : v)
        out.push_back(h.name);
    return out;
}

}  // namespace

TEST(TQNameSort, NaturalOrderPairs) {
    TQ_basenameCompareUp less;
    struct {
        const char* a;
        const char* b;
        bool aFirst;
        bool bFirst;
    } cases[] = {
        {"Pad 9.tqpe", "Pad 10.tqpe", true, false},
        {"b", "ba", true, false},
        {"a_b", "a0b", false, false},  // "_" ranks as "0"
        {"ABC", "abc", false, false},  // case folded
        {"x2", "x02", true, false},    // equal numbers: the shorter name first
        {"v2a", "v02b", true, true},   // the walk resumes where b's run ends: not a consistent order
        {"1", "1a", true, false},
        {"a", "B", true, false},
        {"\xC3\xA9", "a", true, false},                                          // bytes above 127 rank below ASCII
        {"item99999999999999999999", "item100000000000000000000", true, false},  // runs beyond 64 bits
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(less(std::string(c.a), std::string(c.b)), c.aFirst) << c.a << " / " << c.b;
        EXPECT_EQ(less(std::string(c.b), std::string(c.a)), c.bFirst) << c.b << " / " << c.a;
    }
}

TEST(TQNameSort, SortsListsInEachOrder) {
    std::vector<std::string> files = {"Pad 10.tqpe", "pad 2.tqpe", "Pad 9.tqpe", "Lead.tqpe", "Pad 1.tqpe"};
    sortCaseInsensitive(files);
    EXPECT_EQ(files, (std::vector<std::string>{"Lead.tqpe", "Pad 1.tqpe", "pad 2.tqpe", "Pad 9.tqpe", "Pad 10.tqpe"}));

    char n0[] = "z10", n1[] = "z9", n2[] = "A";
    char* arr[] = {n0, n1, n2};
    sortCaseInsensitive(arr, 3);
    EXPECT_STREQ(arr[0], "A");
    EXPECT_STREQ(arr[1], "z9");
    EXPECT_STREQ(arr[2], "z10");
    sortCaseInsensitive(nullptr, 5);  // nothing happens

    auto folders = helpers({"Teal Factory", "ambient", "Teal Extra", "Bass"});
    sortCaseInsensitiveFolders(folders);
    EXPECT_EQ(names(folders), (std::vector<std::string>{"Teal Extra", "Teal Factory", "ambient", "Bass"}));

    auto digits = helpers({"9", "10", "a_", "a0", "A", "teal x"});
    sortCaseInsensitiveFolders(digits);
    // Digits compare as characters; "teal " in lower case is not the maker's prefix.
    auto got = names(digits);
    EXPECT_EQ(got[0], "10");
    EXPECT_EQ(got[1], "9");
    EXPECT_EQ(got[2], "A");
    EXPECT_EQ(got[5], "teal x");

    std::vector<std::string> plain = {"b_", "b0", "Teal B", "B"};
    sortCaseInsensitiveFoldersString(plain);  // "_" (95) after "0" (48) when not mapped
    EXPECT_EQ(plain, (std::vector<std::string>{"Teal B", "B", "b0", "b_"}));

    std::vector<std::string> midi = {"Zoo", "User", "alpha", "Midi Programs"};
    sortCaseInsensitiveFolders_MidiUserLastString(midi);
    EXPECT_EQ(midi[0], "alpha");
    EXPECT_EQ(midi[1], "Zoo");
    std::vector<std::string> tail(midi.begin() + 2, midi.end());
    std::sort(tail.begin(), tail.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Midi Programs", "User"}));

    auto midiHelpers = helpers({"User", "midi programs", "Bank"});
    sortCaseInsensitiveFolders_MidiUserLast(midiHelpers);
    EXPECT_EQ(names(midiHelpers), (std::vector<std::string>{"Bank", "midi programs", "User"}));  // case-sensitive names
}

TEST(TQNameSort, HostileNamesNeverBreakTheSort) {
    // Names with digit runs of different lengths make the natural comparator inconsistent
    // ('v2a' and 'v02b' each precede the other); the sort must still keep every element.
    std::mt19937 rng(7);
    const char alphabet[] = "0_9aA1 b0";
    std::vector<std::string> v;
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        for (int k = 0, len = 1 + rng() % 8; k < len; ++k)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        v.push_back(s);
    }
    std::vector<std::string> before = v;
    sortCaseInsensitive(v);
    std::vector<std::string> a = before, b = v;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

TEST(TQNameSort, EqualNamesPrecedeNeitherWayInEveryOrder) {
    const char* names[] = {"Pad 10", "abc", "a1b", "x007", "Teal Bank 2", "User", "Midi Programs", "9"};
    for (const char* n : names) {
        const std::string s(n);
        EXPECT_FALSE(TQ_basenameCompareUp()(s, s)) << n;
        EXPECT_FALSE(TQ_basenameCompareUp()(n, n)) << n;
        EXPECT_FALSE(TQ_FolderCompareUpString()(s, s)) << n;
        EXPECT_FALSE(TQ_FolderCompare_MidiUserLastString()(s, s)) << n;
    }
    // Names that differ only by case or "_" against "0" are equal in the natural order.
    EXPECT_FALSE(TQ_basenameCompareUp()(std::string("Pad_10"), std::string("pad010")));
    EXPECT_FALSE(TQ_basenameCompareUp()(std::string("pad010"), std::string("Pad_10")));
    // A sort keeps equal names together and the order of the rest.
    std::vector<std::string> list = {"b 2", "A 10", "b 2", "a 9", "B 2"};
    sortCaseInsensitive(list);
    EXPECT_EQ(list[0], "a 9");
    EXPECT_EQ(list[1], "A 10");
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(list[i] == "b 2" || list[i] == "B 2") << list[i];
}
