// A module inside a bundle takes its fonts and images from its own Contents/Resources and never
// from the source tree: the probe module is copied into bundles made here and loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/graphics/ImageFixtures.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Checks that a loaded module finds its resources from its own place on disk. makeBundle lays out
// a bundle around a copy of the module, load opens that copy and fetches its probe functions, and
// the tests compare the paths it reports with the bundle's. Each test has its own temporary root,
// so the loader sees a different file and maps a separate image with fresh state. The handles stay
// open, which keeps the function pointers valid.
struct Probe {
    void* handle = nullptr;
    const char* (*fontConfiguration)() = nullptr;
    const char* (*fontError)() = nullptr;
    const char* (*resolvedFamily)(const char*) = nullptr;
    const char* (*bitmap)(const char*, long*, long*) = nullptr;
};

// <root>/Probe.aaxplugin with the probe module and, in its resources, an image with a blank and
// an "@" in its name and (when asked) the project's font configuration.
fs::path makeBundle(const fs::path& root, bool withFonts) {
    const fs::path module = TQ_RESOURCE_PROBE;
    const fs::path contents = root / "Probe.aaxplugin" / "Contents";
    // The architecture folder takes its name from the folder the built probe lies in, so no
    // platform name is fixed here.
    const fs::path arch = contents / module.parent_path().filename();
    fs::create_directories(arch);
    fs::create_directories(contents / "Resources");
    fs::copy_file(module, arch / module.filename());
    if (withFonts)
        fs::copy_file(tqtest::sourceDir() / "Morvelin" / "Resources" / "fonts.conf",
                      contents / "Resources" / "fonts.conf");
    // 3 x 2 pixels of three bytes make the 18 bytes. The size differs from the "4x4" in the name,
    // so a size taken from the name would show.
    fixtures::write(contents / "Resources", "Point 4x4@2x.png", fixtures::makePng(3, 2, 2, std::string(18, '\x7f')));
    return arch / module.filename();
}

Probe load(const fs::path& module) {
    Probe p;
    // RTLD_LOCAL keeps the equal symbol names of several copies apart; RTLD_NOW makes an
    // unresolved symbol fail here and not at a later call.
    p.handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(p.handle, nullptr) << dlerror();
    // The pointers stay null on failure, so a test asserts one of them before its first call.
    if (!p.handle)
        return p;
    p.fontConfiguration = reinterpret_cast<const char* (*)()>(dlsym(p.handle, "probeFontConfiguration"));
    p.fontError = reinterpret_cast<const char* (*)()>(dlsym(p.handle, "probeFontError"));
    p.resolvedFamily = reinterpret_cast<const char* (*)(const char*)>(dlsym(p.handle, "probeResolvedFamily"));
    p.bitmap = reinterpret_cast<const char* (*)(const char*, long*, long*)>(dlsym(p.handle, "probeBitmap"));
    EXPECT_TRUE(p.fontConfiguration && p.fontError && p.resolvedFamily && p.bitmap);
    return p;
}

std::string resolved(const fs::path& p) { return fs::weakly_canonical(p).string(); }

}  // namespace

TEST(BundleResources, AModuleTakesFontsAndImagesFromItsOwnBundle) {
    const fs::path root = tqtest::makeTempDir("bundle");
    const Probe probe = load(makeBundle(root, true));
    ASSERT_TRUE(probe.bitmap);
    const fs::path resources = root / "Probe.aaxplugin" / "Contents" / "Resources";

    EXPECT_EQ(resolved(probe.fontConfiguration()), resolved(resources / "fonts.conf"));
    EXPECT_STREQ(probe.fontError(), "");
    EXPECT_STREQ(probe.resolvedFamily("ArialMT"), "Liberation Sans");
    EXPECT_STREQ(probe.resolvedFamily("TealFont-Medium"), "Roboto Condensed");

    long width = 0, height = 0;
    EXPECT_EQ(resolved(probe.bitmap("Point 4x4@2x.png", &width, &height)), resolved(resources / "Point 4x4@2x.png"));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // The lookup is by exact name: without "@2x" nothing is found, and a miss gives an empty
    // string, not null.
    EXPECT_STREQ(probe.bitmap("Point 4x4.png", &width, &height), "");
}

TEST(BundleResources, AMissingFontConfigurationIsReportedAndNotTakenFromTheSourceTree) {
    const fs::path root = tqtest::makeTempDir("bare");
    const Probe probe = load(makeBundle(root, false));
    ASSERT_TRUE(probe.fontError);

    EXPECT_STREQ(probe.fontConfiguration(), "");
    const std::string error = probe.fontError();
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_NE(error.find("Probe.aaxplugin/Contents/Resources/fonts.conf"), std::string::npos) << error;
    EXPECT_EQ(error.find(tqtest::sourceDir().string()), std::string::npos) << error;
    // Images still come from the bundle.
    long width = 0, height = 0;
    EXPECT_NE(std::string(probe.bitmap("Point 4x4@2x.png", &width, &height)), "");
}
