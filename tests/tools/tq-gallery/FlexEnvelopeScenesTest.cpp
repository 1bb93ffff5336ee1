// The breakpoint envelope editor through tq-gallery scripts: presses, drags, the side column's
// buttons and the picture. The window is 1064 x 208 with the side column, so the curve area is
// x 60..1060, y 4..204: with the start's length of 20000 and zoom 0.5 a pixel is 10 position
// units (x = 60 + position / 10) and y = 204 - level x 200. The new envelope's points are at
// x 60, 140, 220, 360 with levels 0, 1, 0.8, 0 (y 204, 4, 44, 204).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GallerySupport.h"
#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"

namespace fs = std::filesystem;

namespace {

struct Point {
    long position;
    float level;
    float curve;
};

// What --verbose reports at the end.
struct Report {
    unsigned flags = 0;
    float sync = 0;
    int sustain = 0, release = 0;
    std::vector<Point> points;
    long selected = 0;
    float zoom = 0, scroll = 0;
    int heard = 0;  // listener lines
    fs::path png;
};

Report flexenv(const std::string& script, const std::vector<std::string>& extra = {}) {
    const fs::path dir = tqtest::makeTempDir("flexenv");
    Report r;
    r.png = dir / "out.png";
    tqtest::writeFile(dir / "script.txt", script);
    std::vector<std::string> args = {"flexenv",   "--png",  r.png.string(), "--script", (dir / "script.txt").string(),
                                     "--verbose", "--size", "1064x208"};
    args.insert(args.end(), extra.begin(), extra.end());
    gallery::Request request;
    std::string why;
    EXPECT_TRUE(gallery::parseCommandLine(args, request, why)) << why;
    std::ostringstream out;
    EXPECT_EQ(gallery::run(request, out, why), gallery::kRunOk) << why;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        Point p{};
        int index = 0;
        long long position = 0;
        if (line.rfind("listener ", 0) == 0)
            ++r.heard;
        else if (std::sscanf(line.c_str(), "state flags %x sync %f sustain %d release %d", &r.flags, &r.sync,
                             &r.sustain, &r.release) == 4)
            continue;
        else if (std::sscanf(line.c_str(), "state point %d %lld %f %f", &index, &position, &p.level, &p.curve) == 4) {
            p.position = long(position);
            r.points.push_back(p);
        } else
            std::sscanf(line.c_str(), "state view selected %ld zoom %f scroll %f", &r.selected, &r.zoom, &r.scroll);
    }
    return r;
}

std::vector<long> positionsOf(const Report& r) {
    std::vector<long> out;
    for (const Point& p : r.points)
        out.push_back(p.position);
    return out;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The scene's opaque colours.
constexpr Rgb kBackground{200, 200, 196}, kCurve{60, 110, 180}, kFrame{120, 120, 120}, kMarker{200, 60, 40};

struct Picture {
    cairo_surface_t* surface;
    explicit Picture(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface); }
    Rgb at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const std::uint32_t p =
            reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
};

// Point 2 moved to 1000 (x 160); with moveFirst also point 1 to 600 (x 120).
std::string shaped(bool moveFirst) {
    return std::string(moveFirst ? "down 140 4\nmove 120 4\nup 120 4\n" : "") + "down 220 44\nmove 160 44\nup 160 44\n";
}

}  // namespace

TEST(FlexEnvelopeScene, PressesFindPointsBeforeSegmentsInTheNarrowWindow) {
    // 9 pixels from point 1 and 1 pixel from the midpoint of segment 2: the point.
    Report near = flexenv(shaped(false) + "down 149 4\nup 149 4\n");
    EXPECT_EQ(near.selected, 1);
    EXPECT_EQ(positionsOf(near), (std::vector<long>{0, 800, 1000, 3000}));

    // 25 pixels from point 1 (x 120) and 5 from the midpoint of segment 1 (x 90): the segment,
    // here dragged 100 pixels up with the left button: its slope falls by 0.125.
    Report segment = flexenv(shaped(true) + "down 95 150\nmove 95 50\nup 95 50\n");
    EXPECT_EQ(segment.selected, 1);
    ASSERT_EQ(segment.points.size(), 4u);
    EXPECT_NEAR(segment.points[1].curve, 12.6085f, 1e-3f);  // from 1000 (python3)
    EXPECT_EQ(segment.points[1].position, 600);

    // 25 pixels from point 2 (x 160), no midpoint within 10: the point, found in the wide window.
    Report wide = flexenv(shaped(true) + "down 185 44\nup 185 44\n");
    EXPECT_EQ(wide.selected, 2);
    EXPECT_EQ(wide.heard, 3) << "each release tells the listener";
}

TEST(FlexEnvelopeScene, RightAndDoubleClicksAddAndRemovePoints) {
    const std::string add = "down 310 104 right\nup 310 104 right\n";
    // clang-format off
    struct { const char* why; std::string script; std::vector<std::string> extra; std::vector<long> positions; } cases[] = {
        {"right click on empty space", add, {}, {0, 800, 1600, 2500, 3000}},
        {"right click on the new point", add + add, {}, {0, 800, 1600, 3000}},
        {"double click", "down 310 104 double\nup 310 104\n", {}, {0, 800, 1600, 2500, 3000}},
        {"double clicks twice", "down 310 104 double\nup 310 104\ndown 310 104 double\nup 310 104\n", {},
         {0, 800, 1600, 3000}},
        {"double click without double-click edits", "down 310 104 double\nup 310 104\n", {"--flags", "0x9c4"},
         {0, 800, 1600, 3000}},
        // "stop" frees the markers; then points go, but not below 3.
        {"down to three points", "down 30 184\nup 30 184\ndown 140 4 right\nup 140 4 right\n"
                                 "down 220 44 right\nup 220 44 right\n", {}, {0, 1600, 3000}},
    };
    // clang-format on
    for (const auto& c : cases) {
        Report r = flexenv(c.script, c.extra);
        EXPECT_EQ(positionsOf(r), c.positions) << c.why;
    }
    Report added = flexenv(add);
    ASSERT_EQ(added.points.size(), 5u);
    EXPECT_FLOAT_EQ(added.points[3].level, 0.5f);
    EXPECT_EQ(added.points[3].curve, 0.9f) << "the curve of the point before";
    EXPECT_EQ(added.release, 2) << "the marker stays on its point";
    EXPECT_EQ(added.selected, 3);
}

TEST(FlexEnvelopeScene, TheLastPointMovesButKeepsItsLevel) {
    const std::string drag = "down 360 204\nmove 380 100\nmove 400 150\nup 400 150\n";
    Report plain = flexenv(drag);
    ASSERT_EQ(plain.points.size(), 4u);
    EXPECT_EQ(plain.points[3].position, 3400);
    EXPECT_EQ(plain.points[3].level, 0.0f);
    Report centred = flexenv(drag, {"--flags", "0x5c4"});
    EXPECT_EQ(centred.points[3].position, 3400);
    EXPECT_EQ(centred.points[3].level, 0.5f);
}

TEST(FlexEnvelopeScene, SideColumnButtons) {
    const std::string mode = "down 30 184\nup 30 184\n";
    // clang-format off
    struct { int presses; unsigned flags; int sustain, release; } cycle[] = {
        {1, 0x184, -1, -1},  // "release"
        {2, 0x104, -1, -1},  // "stop"
        {3, 0x1c4, 1, 2},    // "sustain" again
    };
    // clang-format on
    for (const auto& c : cycle) {
        std::string script;
        for (int i = 0; i < c.presses; ++i)
            script += mode;
        Report r = flexenv(script);
        EXPECT_EQ(r.flags, c.flags) << c.presses;
        EXPECT_EQ(r.sustain, c.sustain) << c.presses;
        EXPECT_EQ(r.release, c.release) << c.presses;
    }
    // "Sync" toggles snapping and the press goes on: point 0 lies in the wide window and takes
    // the level at the pointer.
    Report sync = flexenv("down 55 104\nup 55 104\n");
    EXPECT_EQ(sync.flags, 0x1e4u);
    EXPECT_EQ(sync.selected, 0);
    EXPECT_FLOAT_EQ(sync.points[0].level, 0.5f);
    EXPECT_EQ(flexenv("down 55 104\nup 55 104\ndown 55 104\nup 55 104\n").flags, 0x1c4u);
    // "sldfix" toggles sliding: the later points follow a moved point.
    Report slide = flexenv("down 30 144\nup 30 144\ndown 220 44\nmove 230 44\nup 230 44\n");
    EXPECT_EQ(slide.flags, 0x1d4u);
    EXPECT_EQ(positionsOf(slide), (std::vector<long>{0, 800, 1700, 3100}));

    // The mode button is filled while sustain or release is on, outlined at "stop".
    EXPECT_EQ(Picture(flexenv("").png).at(8, 200), kCurve);
    EXPECT_EQ(Picture(flexenv(mode + mode).png).at(8, 200), kBackground);
}

TEST(FlexEnvelopeScene, TheSyncMenuRescalesOnce) {
    // The press opens the list (its rows 14 pixels apart from y 0); the next press chooses
    // "1/2", whose release then reaches the view: the listener hears the menu's change alone.
    Report half = flexenv("down 30 24\nup 30 24\ndown 30 21\nup 30 21\nmove 35 25\n");
    EXPECT_EQ(half.sync, 0.5f);
    EXPECT_EQ(positionsOf(half), (std::vector<long>{0, 400, 800, 1500}));
    EXPECT_EQ(half.heard, 1);
}

TEST(FlexEnvelopeScene, ThePicture) {
    // The last point's square (x 356..364 around 360, level 0) and the selected sustain point,
    // filled, with the marker colour for its outline.
    Report start = flexenv("");
    Picture picture(start.png);
    EXPECT_EQ(picture.at(356, 202), kCurve);
    EXPECT_EQ(picture.at(357, 202), kBackground) << "not selected: outlined only";
    EXPECT_EQ(picture.at(137, 2), kCurve);
    EXPECT_EQ(picture.at(136, 4), kMarker);
    EXPECT_EQ(picture.at(100, 100), kBackground) << "no grid without a beat length";

    // Scrolled to the end: 10000 to 20000, where the envelope has ended.
    Report end = flexenv("", {"--scroll", "1"});
    EXPECT_EQ(Picture(end.png).at(356, 202), kBackground);

    // A beat of 100 units: a grid line every 400 units, 62.5 pixels at T 12800 and zoom 0.5.
    Report grid = flexenv("", {"--beat", "100"});
    Picture lines(grid.png);
    EXPECT_EQ(lines.at(122, 100), kFrame);
    EXPECT_EQ(lines.at(123, 100), kBackground);
    EXPECT_EQ(lines.at(185, 150), kFrame);
    EXPECT_EQ(lines.at(91, 150), kBackground) << "nothing between two grid steps";

    // A grid step below one unit draws no grid (and ends).
    Picture none(flexenv("", {"--beat", "0.1"}).png);
    for (int x = 61; x < 1059; ++x)  // inside the frame of the curve area
        ASSERT_EQ(none.at(x, 100), kBackground) << x;
}

// The scene at its own size, 560 x 240: the side column is x 4..55 in five rows 46 high from
// y 4 (sync menu, edit menu, "Sync", "sldfix", mode button). The sync menu's list is taller than
// the window, so it opens as a scrolling list from y 0 to 240 with rows 16 high from y 2: 14
// rows show; a notch of the wheel scrolls 8 rows, a second one the last 2.
namespace {

const std::string kOpenSync = "down 30 24\nup 30 24\n";
const std::string kToTheEnd = "wheel 30 100 0 -20\nwheel 30 100 0 -20\n";
constexpr std::uint32_t kMenuGround = 0xe8e8e4, kMenuHighlight = 0x282828;

std::string ownSize(const std::string& name, const std::string& steps, std::vector<std::string> args = {}) {
    const fs::path png = tqtest::makeTempDir("flexenv") / name;
    args.insert(args.begin(), "flexenv");
    args.insert(args.end(), {"--verbose", "--script", gallerytest::script(steps).string()});
    return gallerytest::runGallery(args, png) + "\npng " + png.string();
}

fs::path pngOf(const std::string& out) { return out.substr(out.rfind("\npng ") + 5); }

}  // namespace

TEST(FlexEnvelopeScene, EverySyncEntryIsReachable) {
    // The row at y 10 + 16 k; its entry is k plus the rows scrolled away.
    // clang-format off
    struct { const char* how; std::string scroll; int row; const char* sync; const char* positions; } cases[] = {
        {"third row",                    "",                            2,  "0.25",      "0 200 400 750"},  // "1/4"
        {"first row after the wheel",    kToTheEnd,                     0,  "0.166667",  "0 133 266 499"},  // "1/4T"
        {"last row after one notch",     "wheel 30 100 0 -20\n",        13, "0.046875",  "0 37 75 140"},    // "1/32P"
        {"last row after the wheel",     kToTheEnd,                     13, "0.0117188", "0 9 18 35"},      // "1/128P"
    };
    // clang-format on
    for (const auto& c : cases) {
        const int y = 10 + 16 * c.row;
        const std::string out = ownSize(
            "reach.png", kOpenSync + c.scroll + "down 30 " + std::to_string(y) + "\nup 30 " + std::to_string(y) + "\n");
        EXPECT_NE(gallerytest::state(out, "flags").find(std::string("sync ") + c.sync + " "), std::string::npos)
            << c.how << ": " << gallerytest::state(out, "flags");
        std::string positions;
        for (int i = 0; i < 4; ++i) {
            const std::string line = gallerytest::state(out, "point " + std::to_string(i));
            positions += (i ? " " : "") + line.substr(0, line.find(' '));
        }
        EXPECT_EQ(positions, c.positions) << c.how;
    }
}

TEST(FlexEnvelopeScene, APressOnTheSyncListsScrollBarScrollsItAndChoosesNothing) {
    // The open list's scroll bar takes the presses from x 65 to 76, beside the rows. The start: sync 1, the points
    // at 0, 800, 1600 and 3000.
    auto positions = [](const std::string& out) {
        std::string all;
        for (int i = 0; i < 4; ++i) {
            const std::string line = gallerytest::state(out, "point " + std::to_string(i));
            all += (i ? " " : "") + line.substr(0, line.find(' '));
        }
        return all;
    };
    auto sync = [](const std::string& out) {
        const std::string flags = gallerytest::state(out, "flags");
        const auto at = flags.find("sync ");
        return flags.substr(at + 5, flags.find(' ', at + 5) - at - 5);
    };
    for (const int x : {65, 66, 70, 74, 76}) {
        const std::string press = "down " + std::to_string(x) + " 100\nup " + std::to_string(x) + " 100\n";
        // Pressed beside row 6 ("1/1T"): nothing is chosen, the envelope stays and no one hears.
        const std::string out = ownSize("bar.png", kOpenSync + press);
        EXPECT_EQ(sync(out), "1") << x;
        EXPECT_EQ(positions(out), "0 800 1600 3000") << x;
        EXPECT_EQ(out.find("listener "), std::string::npos) << x;
        // The list is still open and unscrolled: its third row is "1/4".
        const std::string next = ownSize("bar.png", kOpenSync + press + "down 30 42\nup 30 42\n");
        EXPECT_EQ(sync(next), "0.25") << x;
        EXPECT_EQ(positions(next), "0 200 400 750") << x;
    }
    // Dragged down the bar to its end, the list shows its last 14 entries: "1/4T" first and
    // "1/128P" last, as after the wheel.
    const std::string drag = kOpenSync + "down 70 100\nmove 70 160\nmove 70 239\nup 70 239\n";
    const std::string dragged = ownSize("bar.png", drag);
    EXPECT_EQ(sync(dragged), "1");
    EXPECT_EQ(positions(dragged), "0 800 1600 3000");
    EXPECT_EQ(positions(ownSize("bar.png", drag + "down 30 10\nup 30 10\n")), "0 133 266 499");
    EXPECT_EQ(positions(ownSize("bar.png", drag + "down 30 218\nup 30 218\n")), "0 9 18 35");
    // Resting on the bar, the pointer highlights no row, not the one it came from either.
    gallerytest::Picture resting(pngOf(ownSize("bar.png", kOpenSync + "move 30 106\nwait 60\nmove 70 106\nwait 60\n")));
    EXPECT_EQ(resting.at(58, 106), kMenuGround);
}

TEST(FlexEnvelopeScene, OpenListsLieOnTheirOwnGround) {
    // Rows 3 (hovered) and 5 at x 58, right of their texts.
    const std::string hover = "move 30 58\nwait 60\n";
    for (const std::vector<std::string>& look : {std::vector<std::string>{}, {"--translucent"}}) {
        const std::string how = look.empty() ? "opaque" : "translucent";
        gallerytest::Picture sync(pngOf(ownSize("sync.png", kOpenSync + hover, look)));
        EXPECT_EQ(sync.at(58, 58), kMenuHighlight) << how;
        EXPECT_EQ(sync.at(58, 90), kMenuGround) << how;
        // The edit menu's 7 rows open at its top-left corner, (4, 50).
        gallerytest::Picture edit(pngOf(ownSize("edit.png", "down 30 70\nup 30 70\nmove 30 76\nwait 60\n", look)));
        EXPECT_EQ(edit.at(80, 60), kMenuGround) << how;
        EXPECT_EQ(edit.at(80, 76), kMenuHighlight) << how;
    }
}

TEST(FlexEnvelopeScene, ButtonCaptionsFitTheirButtons) {
    // The mode button (y 188..234) after 0, 1 and 2 presses: "sustain", "release", "stop"; and the
    // "Sync" and "sldfix" buttons above it. No caption reaches the columns 2 pixels inside the
    // edges; every caption draws something between them.
    struct Button {
        int top, bottom;
    };
    const Button sync{96, 142}, slide{142, 188}, mode{188, 234};
    for (int presses = 0; presses < 3; ++presses) {
        std::string steps;
        for (int i = 0; i < presses; ++i)
            steps += "down 30 210\nup 30 210\n";
        gallerytest::Picture picture(pngOf(ownSize("captions.png", steps)));
        for (const Button& b : {sync, slide, mode}) {
            const std::uint32_t ground = picture.at(6, b.top + 3);
            int drawn = 0;
            for (int y = b.top + 3; y < b.bottom - 2; ++y) {
                EXPECT_EQ(picture.at(6, y), ground) << presses << " " << b.top << " left, y " << y;
                EXPECT_EQ(picture.at(53, y), ground) << presses << " " << b.top << " right, y " << y;
                for (int x = 7; x < 53; ++x)
                    drawn += picture.at(x, y) != ground;
            }
            EXPECT_GT(drawn, 20) << presses << " " << b.top;
        }
    }
}

TEST(FlexEnvelopeScene, GoldenPictures) {
    // clang-format off
    struct { const char* golden; std::string steps; std::vector<std::string> args; } shots[] = {
        {"flexenv.png",             "", {}},
        {"flexenv-translucent.png", "", {"--translucent"}},
        {"flexenv-sync-menu.png",   kOpenSync + kToTheEnd + "move 30 218\nwait 60\n", {}},
        {"flexenv-edit-menu.png",   "down 30 70\nup 30 70\nmove 30 92\nwait 60\n", {}},
    };
    // clang-format on
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.golden);
        gallerytest::expectGolden(pngOf(ownSize(shot.golden, shot.steps, shot.args)), shot.golden);
    }
}
