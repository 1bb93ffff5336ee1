// The generator's output: the same bytes on every run, no file names printed into the bundle's
// pictures, and a copy of the bundle moved away from the build tree that holds everything the
// editor loads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "BundleFiles.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// In a sanitizer build freed memory is reused at once: the generator allocates large pictures.
// setup runs first in the generator's own shell (a limit, say).
tqtest::CommandResult generate(const fs::path& folder, const std::string& options = "", const std::string& setup = "") {
    return tqtest::runCommand("( " + setup + " ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0\" exec " +
                              tqtest::shellQuote(MVL_ARTWORK_TOOL) + " " + tqtest::shellQuote(folder.string()) + " " +
                              options + " ) 2>&1");
}

}  // namespace

TEST(ArtworkBuild, ARunWritesTheSameBytesAsTheBuild) {
    const fs::path again = tqtest::makeTempDir("again");
    const auto run = generate(again);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (const TQBitmapFile& f : kTQBitmapFiles) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(tqtest::readFile(again / f.name), tqtest::readFile(bundlefiles::resources() / f.name));
    }
    // Nothing but the images, and no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(again), fs::directory_iterator()), kTQBitmapCount);
}

TEST(ArtworkBuild, OnlyTheDebugOptionPrintsNamesAndFramesIntoThePictures) {
    const fs::path plain = tqtest::makeTempDir("plain"), debug = tqtest::makeTempDir("debug");
    const std::string only = "--only 'KNB Mini@2x.png' --only 'BG Value.BMP' --only 'Wheel Rear@2x.png'";
    ASSERT_EQ(generate(plain, only).exitCode, 0);
    ASSERT_EQ(generate(debug, "--debug " + only).exitCode, 0);
    for (const char* name : {"KNB Mini@2x.png", "BG Value.BMP", "Wheel Rear@2x.png"}) {
        SCOPED_TRACE(name);
        const std::string bundled = tqtest::readFile(bundlefiles::resources() / name);
        EXPECT_EQ(tqtest::readFile(plain / name), bundled);
        EXPECT_NE(tqtest::readFile(debug / name), bundled);
    }
    // Bad requests are refused before anything is written.
    EXPECT_EQ(generate(plain, "--only 'KNB@3x.png'").exitCode, 2);
    EXPECT_EQ(generate(plain / "missing").exitCode, 2);
}

// A file that cannot be written (a folder in its place, a full disk) is named with the reason, the
// run fails, and what was there is kept with nothing beside it.
TEST(ArtworkBuild, AFileThatCannotBeWrittenIsNamedWithItsReasonAndTheOldOneKept) {
    const struct {
        const char* name;
        bool folder;
        const char* reason;
    } cases[] = {{"KNB Mini@2x.png", true, "Is a directory"},
                 {"KNB Mini@2x.png", false, "File too large"},
                 {"BG Value.BMP", false, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.reason);
        const fs::path dir = tqtest::makeTempDir("blocked"), file = dir / c.name;
        if (c.folder)
            fs::create_directory(file);
        else
            tqtest::writeFile(file, "the picture before");
        const auto run =
            generate(dir, std::string("--only '") + c.name + "'", c.folder ? "" : "trap '' XFSZ; ulimit -f 0;");
        EXPECT_EQ(run.exitCode, 1) << run.out;
        const std::string path = "'" + file.string() + "'";
        EXPECT_EQ(run.out.rfind("mvl-artwork: ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find(path), std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - std::strlen(c.reason) - 1), std::string(c.reason) + "\n") << run.out;
        if (!c.folder) {
            EXPECT_EQ(tqtest::readFile(file), "the picture before");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

TEST(ArtworkBuild, AMovedCopyOfTheBundleHoldsEverythingTheEditorLoads) {
    // The bundle copied away from the build tree, with the probe module beside Morvelin.so: it
    // looks up fonts and images the way the editor does, from the module's own bundle.
    const fs::path root = tqtest::makeTempDir("moved");
    const fs::path copy = root / "Morvelin.aaxplugin";
    fs::copy(bundlefiles::bundle(), copy, fs::copy_options::recursive);
    const fs::path probeFile = TQ_RESOURCE_PROBE;
    const fs::path arch = copy / "Contents" / probeFile.parent_path().filename();
    ASSERT_TRUE(fs::exists(arch / "Morvelin.so"));
    fs::copy_file(probeFile, arch / probeFile.filename());

    void* handle = dlopen((arch / probeFile.filename()).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto fontConfiguration = reinterpret_cast<const char* (*)()>(dlsym(handle, "probeFontConfiguration"));
    auto bitmap = reinterpret_cast<const char* (*)(const char*, long*, long*)>(dlsym(handle, "probeBitmap"));
    ASSERT_TRUE(fontConfiguration && bitmap);

    const fs::path resources = fs::weakly_canonical(copy / "Contents" / "Resources");
    EXPECT_EQ(fs::weakly_canonical(fontConfiguration()), resources / "fonts.conf");
    for (const TQBitmapFile& f : kTQBitmapFiles) {
        SCOPED_TRACE(f.name);
        long width = 0, height = 0;
        EXPECT_EQ(fs::weakly_canonical(bitmap(f.name, &width, &height)), resources / f.name);
        EXPECT_EQ(width, f.width);
        EXPECT_EQ(height, f.height);
    }
}
