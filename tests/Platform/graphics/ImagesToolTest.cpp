/*
 * Runs the command-line tool named by TQ_IMAGES_TOOL on a temporary folder of small BMP, PNG and
 * JPEG images and compares its output with the expected names, sizes and alpha words. The images
 * are written first, then a shell helper runs the tool and hands back its text and status. Later
 * runs reuse that folder with a corrupt image added, then name a folder that was never made.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ImageFixtures.h"

namespace {

// When popen fails, status keeps the caller's value, so the caller must preset it. Otherwise it is
// the raw wait status from pclose: zero means a clean exit, but another value is not the exit code
// itself.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    status = pclose(pipe);
    return out;
}

}  // namespace

TEST(ImagesTool, PrintsSizeAndAlphaOfEveryImageOfAFolder) {
#ifndef TQ_IMAGES_TOOL
    GTEST_SKIP() << "the tool is not part of this build";
#else
    const std::filesystem::path tool = TQ_IMAGES_TOOL;
    ASSERT_TRUE(std::filesystem::exists(tool));

    auto dir = tqtest::makeTempDir("folder");
    fixtures::write(dir, "a24.bmp", fixtures::makeBmp(3, 2, 24, std::string(18, '\x40')));
    fixtures::write(dir, "b32.bmp", fixtures::makeBmp(2, 2, 32, std::string(16, '\x40')));
    fixtures::write(dir, "c.png",
                    fixtures::makePng(4, 1, 3, std::string(4, '\0'), "\x01\x02\x03", std::string(1, '\0')));
    fixtures::write(dir, "d.png", fixtures::makePng(1, 5, 2, std::string(15, '\0')));
    fixtures::write(dir, "notes.txt", "ignored");
    GdkPixbuf* source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 7, 6);
    gdk_pixbuf_fill(source, 0x204060ff);
    ASSERT_TRUE(gdk_pixbuf_save(source, (dir / "e.jpg").c_str(), "jpeg", nullptr, nullptr));
    g_object_unref(source);

    int status = -1;
    // Merging stderr into the text makes any stray warning break the exact comparison below.
    std::string out = run("'" + tool.string() + "' '" + dir.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "a24.bmp 3 2 opaque\n"
              "b32.bmp 2 2 alpha\n"
              "c.png 4 1 alpha\n"
              "d.png 1 5 opaque\n"
              "e.jpg 7 6 opaque\n");

    fixtures::write(dir, "broken.png", "garbage");
    out = run("'" + tool.string() + "' '" + dir.string() + "' 2>/dev/null", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("e.jpg 7 6 opaque"), std::string::npos);
    run("'" + tool.string() + "' '" + (dir / "missing").string() + "' 2>/dev/null", status);
    EXPECT_NE(status, 0);
#endif
}
