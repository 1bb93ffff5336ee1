// Rights by confirmation, removal under a root that follows no link, listings without desktop
// metadata.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/auth/Auth.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
namespace auth = platform::auth;

// In "/a/../../../etc" the first ".." cancels "a" and the other two have nothing left to climb,
// which leaves "/r/etc". Relative and empty paths give an empty result instead of a guess. Paths
// compare element by element, so "/" must map to "/r" without a trailing slash.
TEST(AuthMapping, MapsAbsolutePathsUnderTheRootAndNeverAbove) {
    struct Case {
        const char* root;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/r", "/Library/Audio/Plug-Ins/VST/Morvelin.vst", "/r/Library/Audio/Plug-Ins/VST/Morvelin.vst"},
        {"/", "/Applications/Teal Quarry", "/Applications/Teal Quarry"},
        {"/r", "/a/../../../etc", "/r/etc"},
        {"/r", "/", "/r"},
        {"/r", "Library/x", ""},
        {"/r", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auth::mapUnderRoot(c.root, c.path), fs::path(c.expected)) << c.root << " " << c.path;
}

// A missing or relative root must be turned down before the question is put, which is why those
// rows expect asked to be 0 even with a willing confirmation.
TEST(AuthRights, GrantedOnlyByAConfirmationOnAnExistingRoot) {
    const fs::path root = tqtest::makeTempDir("root");
    struct Case {
        fs::path root;
        bool hasConfirmation;
        bool answer;
        bool granted;
        int asked;
    } cases[] = {
        {root, true, true, true, 1},        {root, true, false, false, 1},
        {root, false, true, false, 0},      {root / "missing", true, true, false, 0},
        {"relative", true, true, false, 0},
    };
    for (const Case& c : cases) {
        auth::Rights rights;
        rights.root = c.root;
        int asked = 0;
        std::string seen;
        auth::Confirmation confirm;
        // Otherwise confirm stays an empty function, the case of nobody to ask, and that must
        // count as a refusal.
        if (c.hasConfirmation)
            confirm = [&](const std::string& prompt) {
                ++asked;
                seen = prompt;
                return c.answer;
            };
        EXPECT_EQ(auth::requestRights(rights, "remove it?", confirm), c.granted) << c.root;
        // The return value and the stored flag have to agree, since removeItem() is handed the
        // Rights and not the return value.
        EXPECT_EQ(rights.granted, c.granted);
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(seen, "remove it?");
        }
        // Runs after refusals too, so freeing rights that were never granted is covered.
        auth::freeRights(rights);
        EXPECT_FALSE(rights.granted);
    }
}

// An item that was never there counts as gone, as the "missing" row shows, while a remover
// reporting success is not believed until the item has disappeared.
TEST(AuthRemoval, RemovesAwaitsAndChecksThatTheItemIsGone) {
    // Real keeps the remover that Rights starts with. Fails returns an error, and ClaimsSuccess
    // returns none but deletes nothing.
    enum Script { Real, Fails, ClaimsSuccess };
    struct Case {
        const char* name;
        bool granted;
        Script script;
        bool gone;
        // "ermission" lacks its first letter so that either capitalisation matches. An empty text
        // is found in every string, so those rows put no condition on the error.
        const char* error;  // part of the error text
    } cases[] = {
        {"file", true, Real, true, ""},
        {"tree", true, Real, true, ""},
        {"missing", true, Real, true, ""},
        {"link", true, Real, true, ""},
        {"treeWithLinks", true, Real, true, ""},
        {"linkOnTheWay", true, Real, false, "is a link, and links are not followed"},
        {"linkOnTheWay", true, ClaimsSuccess, false, "is a link, and links are not followed"},
        {"tree", false, Real, false, "no rights"},
        {"tree", true, Fails, false, "ermission"},
        {"tree", true, ClaimsSuccess, false, "still there"},
    };
    // Fresh folders for each case keep what a refused removal leaves behind out of the next one.
    for (const Case& c : cases) {
        const fs::path root = tqtest::makeTempDir("root");
        const fs::path outside = tqtest::makeTempDir("outside");
        // Sits behind the links made below, so a removal that follows one of them would delete it.
        tqtest::writeFile(outside / "keep.txt", "keep");
        const fs::path item = root / "Library" / c.name;
        const std::string what = c.name;
        if (what == "file")
            tqtest::writeFile(item, "x");
        if (what == "tree") {
            tqtest::writeFile(item / "Contents" / "a.bin", "a");
            tqtest::writeFile(item / ".hidden", "h");
        }
        if (what == "link") {
            // Creating a symlink does not create its parent folders.
            fs::create_directories(item.parent_path());
            fs::create_directory_symlink(outside, item);
        }
        if (what == "treeWithLinks") {
            tqtest::writeFile(item / "Contents" / "a.bin", "a");
            fs::create_directory_symlink(outside, item / "Contents" / "folderLink");
            fs::create_symlink(outside / "keep.txt", item / "fileLink");
        }
        fs::path removed = item;
        if (what == "linkOnTheWay") {
            // root/Library is a link out of the root; outside/x must survive a removal of root/Library/x.
            tqtest::writeFile(outside / "x" / "file.bin", "x");
            fs::create_directory_symlink(outside, root / "Library");
            removed = root / "Library" / "x";
        }
        auth::Rights rights;
        rights.root = root;
        // Set directly, so the removal rules are tested without going through requestRights().
        rights.granted = c.granted;
        if (c.script == Fails)
            rights.remove = [](const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
        if (c.script == ClaimsSuccess)
            rights.remove = [](const fs::path&) { return std::error_code(); };

        const auth::RemoveResult r = auth::removeItem(rights, removed);
        EXPECT_EQ(r.gone, c.gone) << c.name;
        // For "linkOnTheWay" the item must still be found, which means itemExists() is expected to
        // look through the linked Library folder.
        EXPECT_EQ(auth::itemExists(removed), !c.gone) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(tqtest::readFile(outside / "keep.txt"), "keep") << "a link is never followed";
        if (what == "linkOnTheWay") {
            EXPECT_EQ(tqtest::readFile(outside / "x" / "file.bin"), "x");
        }
    }
}

TEST(AuthRemoval, RefusesTheRootRelativePathsAndTheFilesystemRoot) {
    const fs::path root = tqtest::makeTempDir("root");
    tqtest::writeFile(root / "Library" / "x", "x");
    auth::Rights rights;
    rights.root = root;
    rights.granted = true;
    // Every path in this test has to be refused before the remover is called, so a call is itself
    // a failure.
    rights.remove = [](const fs::path& p) -> std::error_code {
        ADD_FAILURE() << "removal started for " << p;
        return {};
    };
    // The second and third paths are the root in other spellings: a trailing slash, and a ".."
    // that cancels "Library".
    for (const fs::path& p : {root, fs::path(root.string() + "/"), root / "Library" / "..", fs::path("/"),
                              fs::path("Library/x"), fs::path()}) {
        const auth::RemoveResult r = auth::removeItem(rights, p);
        EXPECT_FALSE(r.gone) << p;
        EXPECT_FALSE(r.error.empty()) << p;
    }
    EXPECT_TRUE(fs::exists(root / "Library" / "x"));
    // A path must lie inside the folder it is removed within.
    const fs::path other = tqtest::makeTempDir("other");
    tqtest::writeFile(other / "y", "y");
    // With an empty folder, other/y is refused for lying outside the root. The third path starts
    // with the root's own name but climbs out of it through "..", so comparing prefixes alone
    // would let it pass. The last pair shows that a folder does not count as inside itself.
    for (const auto& [path, within] :
         {std::pair{other / "y", fs::path()}, std::pair{root / "Library" / "x", other},
          std::pair{root / "Library" / ".." / ".." / other.filename() / "y", root}, std::pair{other, other}}) {
        const auth::RemoveResult r = auth::removeItem(rights, path, within);
        EXPECT_FALSE(r.gone) << path << " within " << within;
        EXPECT_FALSE(r.error.empty()) << path;
    }
    EXPECT_TRUE(fs::exists(other / "y"));
}

// Hidden names are not dropped as such: ".git" stays, while ".DS_Store" and names starting with
// "._" go.
TEST(AuthListing, LeavesOutDesktopMetadataOnlyAndFailsOnWhatIsNoFolder) {
    const fs::path dir = tqtest::makeTempDir("list");
    tqtest::writeFile(dir / "b" / "x", "");
    tqtest::writeFile(dir / "a", "");
    tqtest::writeFile(dir / ".DS_Store", "");
    tqtest::writeFile(dir / "._a", "");
    tqtest::writeFile(dir / ".git" / "config", "");
    fs::create_directory(dir / "empty");
    // A folder holding nothing but metadata must list as empty, just like a truly empty one.
    tqtest::writeFile(dir / "meta" / ".DS_Store", "");
    tqtest::writeFile(dir / "meta" / "._Icon", "");
    fs::create_directory_symlink(dir / "b", dir / "linked");

    auto names = auth::listContents(dir);
    ASSERT_TRUE(names);
    // The order counts in this comparison, and "." sorts before letters. "x" inside "b" is absent
    // because a listing covers one level.
    EXPECT_EQ(*names, (std::vector<std::string>{".git", "a", "b", "empty", "linked", "meta"}));
    for (const char* folder : {"empty", "meta"}) {
        names = auth::listContents(dir / folder);
        ASSERT_TRUE(names);
        EXPECT_TRUE(names->empty()) << folder;
    }

    // A link to a folder is named in its parent's listing but refused when listed itself. Failure
    // yields no list at all, which keeps it apart from an empty folder.
    for (const fs::path& p : {dir / "a", dir / "missing", dir / "linked"}) {
        std::string error;
        EXPECT_FALSE(auth::listContents(p, &error)) << p;
        EXPECT_FALSE(error.empty()) << p;
    }
}
