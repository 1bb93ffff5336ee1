#pragma once
// Running the gallery in process from a test: a scene with its arguments and a script, the PNG
// it writes read back, and its golden pictures (TQ_GOLDEN_UPDATE=1 rewrites them).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"

namespace gallerytest {

namespace fs = std::filesystem;

struct Picture {
    cairo_surface_t* surface;
    explicit Picture(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] &
               0xffffffu;
    }
};

// Runs the gallery with args (the PNG goes to png); the verbose output, or the failure.
inline std::string runGallery(std::vector<std::string> args, const fs::path& png, int expected = gallery::kRunOk) {
    args.push_back("--png");
    args.push_back(png.string());
    gallery::Request request;
    std::string why;
    EXPECT_TRUE(gallery::parseCommandLine(args, request, why)) << why;
    std::ostringstream out;
    EXPECT_EQ(gallery::run(request, out, why), expected) << why;
    return out.str() + why;
}

// What a verbose run printed after "state WHAT ", up to the line's end.
inline std::string state(const std::string& out, const std::string& what) {
    const std::string key = "state " + what + " ";
    const auto at = out.find(key);
    return at == std::string::npos ? "(no " + what + ") " + out
                                   : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

// A script file holding text.
inline fs::path script(const std::string& text) {
    const fs::path path = tqtest::makeTempDir("script") / "steps.txt";
    tqtest::writeFile(path, text);
    return path;
}

// The picture made at made is the golden picture name (rewritten instead with TQ_GOLDEN_UPDATE=1).
inline void expectGolden(const fs::path& made, const std::string& name) {
    const fs::path golden = tqtest::sourceDir() / "tests/tools/tq-gallery/golden" / name;
    const char* update = std::getenv("TQ_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        fs::copy_file(made, golden, fs::copy_options::overwrite_existing);
        return;
    }
    Picture now(made), pinned(golden);
    ASSERT_TRUE(now.ok());
    ASSERT_TRUE(pinned.ok()) << golden << " (TQ_GOLDEN_UPDATE=1 writes it)";
    ASSERT_EQ(now.width(), pinned.width());
    ASSERT_EQ(now.height(), pinned.height());
    int differing = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if (now.at(x, y) != pinned.at(x, y) && differing++ == 0)
                ADD_FAILURE() << "first difference at " << x << ", " << y << ": " << std::hex << now.at(x, y)
                              << " instead of " << pinned.at(x, y);
    EXPECT_EQ(differing, 0);
}

}  // namespace gallerytest
