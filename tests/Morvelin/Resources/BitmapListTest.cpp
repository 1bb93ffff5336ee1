// The bundle's resource folder against the image list of the editor's bitmap set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "BundleFiles.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Folds A to Z only, independent of the locale, on a copy that leaves the caller's string as it
// was. Without folding, "BG Value.BMP" would sort before "background.bmp", since 'B' is a smaller
// byte than 'b'.
std::string folded(std::string s) {
    for (char& c : s)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

}  // namespace

TEST(BitmapList, TheBundleHoldsExactlyTheListedImagesAndTheFontConfiguration) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bundlefiles::resources())) {
        ASSERT_TRUE(entry.is_regular_file()) << entry.path();
        names.push_back(entry.path().filename().string());
    }
    std::set<std::string> listed{"fonts.conf"};
    for (const TQBitmapFile& f : kTQBitmapFiles)
        listed.insert(f.name);
    // 184 images plus fonts.conf. The set drops repeats, so a name listed twice would lower this
    // figure.
    EXPECT_EQ(listed.size(), 185u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), listed);
    EXPECT_EQ(names.size(), 185u);
    EXPECT_EQ(tqtest::readFile(bundlefiles::resources() / "fonts.conf"),
              tqtest::readFile(tqtest::sourceDir() / "Morvelin" / "Resources" / "fonts.conf"));

    // Ids by the names' byte order with ASCII letters folded: the folder sorted that way is the
    // list, from 1000 "background.bmp" to 1183 "Wheel Rear@2x.png".
    names.erase(std::find(names.begin(), names.end(), "fonts.conf"));
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    // Must stop the test on a mismatch, because the loop below indexes names up to kTQBitmapCount.
    ASSERT_EQ(names.size(), std::size_t(kTQBitmapCount));
    for (int i = 0; i < kTQBitmapCount; ++i)
        EXPECT_EQ(names[i], kTQBitmapFiles[i].name) << "id " << 1000 + i;
    EXPECT_EQ(names.front(), "background.bmp");
    EXPECT_EQ(names.back(), "Wheel Rear@2x.png");
    struct Id {
        int id;
        const char* name;
    };
    // An id minus 1000 is the index in the sorted folder. 1173 and 1174 depend on the folding:
    // "overt" precedes "ovr" because 'e' is below 'r', while raw bytes would put "OVR KNB.bmp"
    // first.
    for (Id c : {Id{1018, "BG Value.BMP"}, Id{1100, "BTN Trigger Select@2x.png"}, Id{1153, "KNB@2x.png"},
                 Id{1156, "MTR Dot Pan2@.png"}, Id{1169, "no.png"}, Id{1173, "overtMod.bmp"}, Id{1174, "OVR KNB.bmp"}})
        EXPECT_EQ(names[c.id - 1000], c.name);
}

TEST(BitmapList, TheListHasTheSetsFiguresByFirstWordExtensionAndScale) {
    std::map<std::string, int> firstWords, extensions;
    int at2x = 0;
    for (const TQBitmapFile& f : kTQBitmapFiles) {
        const std::string name = f.name;
        ++firstWords[name.substr(0, name.find_first_of(" @"))];
        // The extension's case is kept, so "bmp" and "BMP" are counted apart.
        ++extensions[name.substr(name.rfind('.') + 1)];
        // Adds 0 or 1; "MTR Dot Pan2@.png" does not count, as its '@' is not followed by "2x".
        at2x += name.find("@2x") != std::string::npos;
    }
    const std::map<std::string, int> expected{{"BG", 18},  {"BTN", 82}, {"FDR", 7},  {"ICO", 23}, {"IND", 7},
                                              {"KNB", 13}, {"MNU", 2},  {"MTR", 13}, {"Orb", 3},  {"OVR", 3}};
    int others = 0;
    for (const auto& [word, count] : firstWords) {
        if (expected.count(word))
            EXPECT_EQ(count, expected.at(word)) << word;
        else
            others += count;
    }
    // The expected words cover 171 images, and these 13 bring the total to 184, the same as 173 +
    // 10 + 1 by extension.
    EXPECT_EQ(others, 13);
    EXPECT_EQ(extensions, (std::map<std::string, int>{{"png", 173}, {"bmp", 10}, {"BMP", 1}}));
    EXPECT_EQ(at2x, 43);
}
