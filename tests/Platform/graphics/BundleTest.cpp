/*
 * Checks how a Bundle gets its resource folder from a module path or from an address inside a
 * module, and how it looks up files there. The first two tests build a temporary plug-in tree
 * through makeBundle and query the Bundle it returns; the third takes the running test program as
 * the module. Rejected names must also leave the output string as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/graphics/Bundle.h"
#include "support/TestEnv.h"

using platform::graphics::Bundle;

namespace {

// Test.so is never written, only the folder it would lie in, so forModulePath has to manage with a
// path to a file that does not exist.
Bundle makeBundle(const std::filesystem::path& root, std::initializer_list<const char*> files) {
    auto resources = root / "Test.aaxplugin" / "Contents" / "Resources";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(root / "Test.aaxplugin" / "Contents" / "x86_64-linux");
    for (const char* f : files)
        tqtest::writeFile(resources / f, "x");
    return Bundle::forModulePath((root / "Test.aaxplugin" / "Contents" / "x86_64-linux" / "Test.so").string());
}

}  // namespace

TEST(Bundle, FindsResourcesByFileNameOnlyInsideTheResourcesFolder) {
    auto root = tqtest::makeTempDir("bundle");
    Bundle bundle = makeBundle(root, {"knob.png"});
    // One level above Resources, so "../secret.png" names a file that does exist and must be
    // turned down all the same.
    tqtest::writeFile(root / "Test.aaxplugin" / "Contents" / "secret.png", "x");
    std::filesystem::create_directories(root / "Test.aaxplugin" / "Contents" / "Resources" / "folder.png");
    ASSERT_TRUE(bundle.isValid());
    EXPECT_EQ(bundle.resourcesFolder(), (root / "Test.aaxplugin" / "Contents" / "Resources").string());

    std::string path;
    EXPECT_TRUE(bundle.findResource("knob.png", path));
    EXPECT_EQ(path, bundle.resourcesFolder() + "/knob.png");
    EXPECT_TRUE(bundle.findResource("knob", "png", path));
    for (const char* name : {"knob", "missing.png", "../secret.png", "..", ".", "", "folder.png", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        std::string p = "unchanged";
        EXPECT_FALSE(bundle.findResource(name, p));
        EXPECT_EQ(p, "unchanged");
    }
    EXPECT_FALSE(Bundle().findResource("knob.png", path));
}

TEST(Bundle, NumberedResourcesTryPngBmpJpgPictInOrder) {
    auto root = tqtest::makeTempDir("numbered");
    // Number 7 has a .jpg and a .bmp, and the .bmp wins. The name bmp7.png lacks the padding to
    // five digits, so it must not answer for 7 although .png ranks first.
    Bundle bundle = makeBundle(root, {"bmp00007.jpg", "bmp00007.bmp", "bmp00123.png", "bmp00123.jpg", "bmp00009.pict",
                                      "bmp00042.jpg", "bmp7.png"});
    struct Case {
        int number;
        const char* expected;  // null: not found
    };
    for (Case c : {Case{7, "bmp00007.bmp"}, Case{123, "bmp00123.png"}, Case{42, "bmp00042.jpg"}, Case{9, nullptr},
                   Case{8, nullptr}}) {
        SCOPED_TRACE(c.number);
        std::string path;
        EXPECT_EQ(bundle.findNumberedResource(c.number, path), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(path, bundle.resourcesFolder() + "/" + c.expected);
        }
    }
}

TEST(Bundle, ModuleAddressLeadsToTheResourcesBesideTheModuleFolder) {
    Bundle bundle;
    // The test program itself is the module here: its folder's parent holds "Resources".
    ASSERT_TRUE(Bundle::forModuleContaining(reinterpret_cast<const void*>(&Bundle::forModulePath), bundle));
    auto self = std::filesystem::canonical("/proc/self/exe");
    // weakly_canonical accepts a path whose last parts do not exist, so no Resources folder is
    // needed beside the test program's folder.
    EXPECT_EQ(std::filesystem::weakly_canonical(bundle.resourcesFolder()),
              std::filesystem::weakly_canonical(self.parent_path().parent_path() / "Resources"));
    EXPECT_FALSE(Bundle::forModulePath("Test.so").isValid());
    EXPECT_FALSE(Bundle::forModuleContaining(nullptr, bundle));
}
