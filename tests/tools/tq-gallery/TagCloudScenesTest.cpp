// The tag cloud in the gallery: a click on a word through the window's own mouse routing filters
// the result and starts the glide, seen in pictures taken during and after it; the font-size and
// spiral variants and a bad option.
#include <gtest/gtest.h>

#include <string>

#include "support/TestEnv.h"
#include "tools/tq-gallery/GallerySupport.h"

using namespace gallerytest;

namespace {

std::string stateOf(const std::string& out, const std::string& name) {
    const std::string key = "state " + name;
    const std::size_t at = out.find(key);
    if (at == std::string::npos)
        return "?";
    const std::size_t end = out.find('\n', at);
    return out.substr(at + key.size(), end - at - key.size());
}

// Pixels of the selection colour (255, 196, 80, antialiased) inside the box.
int amber(const Picture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t c = p.at(x, y);
            const int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
            n += r > 150 && r - b > 90 && g > b + 40;
        }
    return n;
}

}  // namespace

TEST(TagCloudScene, AClickedWordFiltersAndGlidesToTheMiddle) {
    const fs::path dir = tqtest::makeTempDir("cloud");
    // KEYS sits on the top line (y 6 ... 28) around x 332; after the click it is the centre word.
    const std::string out = runGallery(
        {"cloud", "--verbose", "--script",
         script("down 332 18\nup 332 18\nwait 60\npng " + (dir / "early.png").string() + "\nwait 600\n").string()},
        dir / "end.png");
    EXPECT_EQ(stateOf(out, "tags"), " KEYS");
    EXPECT_EQ(stateOf(out, "result"), " 14");
    EXPECT_EQ(stateOf(out, "frames"), " 0");
    EXPECT_NE(stateOf(out, "words").find("KEYS@388,102;"), std::string::npos) << out;
    Picture early(dir / "early.png"), end(dir / "end.png");
    ASSERT_TRUE(early.ok());
    ASSERT_TRUE(end.ok());
    // Early in the glide the selected word is still near its old place; at the end it is centred.
    EXPECT_GT(amber(early, 300, 20, 420, 70), 20);
    EXPECT_EQ(amber(early, 380, 100, 460, 130), 0);
    EXPECT_GT(amber(end, 380, 100, 460, 130), 20);
    EXPECT_EQ(amber(end, 300, 20, 370, 70), 0);
}

TEST(TagCloudScene, FontSizesSpiralAndBadOptions) {
    const fs::path dir = tqtest::makeTempDir("cloud-variants");
    EXPECT_EQ(stateOf(runGallery({"cloud", "--fonts", "sizes", "--tag", "PAD", "--verbose"}, dir / "a.png"), "result"),
              " 9");
    EXPECT_EQ(stateOf(runGallery({"cloud", "--spiral", "--verbose"}, dir / "b.png"), "mode"), " 2");
    const std::string bad = runGallery({"cloud", "--sizes", "10,12"}, dir / "c.png", gallery::kRunUsageError);
    EXPECT_NE(bad.find("five sizes"), std::string::npos) << bad;
    const std::string unknown = runGallery({"cloud", "--tag", "nope"}, dir / "d.png", gallery::kRunUsageError);
    EXPECT_NE(unknown.find("no tag 'nope'"), std::string::npos) << unknown;
}
