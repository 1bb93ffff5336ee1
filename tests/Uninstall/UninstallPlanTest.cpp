// Path forming in the 256-byte buffer and the folder that holds a setting's path.
#include <gtest/gtest.h>

#include "Uninstall/Uninstall/UninstallPlan.h"

using namespace uninstall;

TEST(UninstallPlan, PathsOfUpTo255BytesFitTheBufferLongerOnesAreRefusedWhole) {
    // The buffer holds 255 characters and the terminating zero, so 255 is the last length that
    // fits and 256 the first refused. For 12 the home is "/h", two bytes, plus the ten of
    // "/Documents".
    for (std::size_t length :
         {std::size_t{12}, std::size_t{254}, std::size_t{255}, std::size_t{256}, std::size_t{400}}) {
        // "%s/Documents" with a home of length - 10 bytes gives a path of that length.
        const std::string home = "/" + std::string(length - 11, 'h');
        std::string full;
        const std::optional<std::string> p = formPath("%s/Documents", home.c_str(), nullptr, &full);
        const std::string expected = home + "/Documents";
        ASSERT_EQ(expected.size(), length);
        if (length <= 255) {
            ASSERT_TRUE(p) << length;
            EXPECT_EQ(*p, expected);
        } else {
            EXPECT_FALSE(p) << length;
            EXPECT_EQ(full, expected) << "the report names the whole path";
        }
    }
    EXPECT_EQ(formPath("%s/Documents/Teal Quarry/%s", "/Users/u", "Morvelin"),
              "/Users/u/Documents/Teal Quarry/Morvelin");
}

TEST(UninstallPlan, ParentFolderOfASettingsPath) {
    // Trailing slashes are ignored and a double slash counts as one separator, so "/a/b/" and
    // "/a//b" both give "/a". The root is its own parent, and a relative name without a slash has
    // an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"/Library/Application Support/Teal Quarry/Morvelin/Instruments",
         "/Library/Application Support/Teal Quarry/Morvelin"},
        {"/a/b/", "/a"},
        {"/a//b", "/a"},
        {"/x", "/"},
        {"/", "/"},
        {"x", ""},
        {"a/b", "a"},
        {"", ""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(parentFolder(path), parent) << path;
}
