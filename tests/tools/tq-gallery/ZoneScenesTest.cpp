// The zone view in the gallery: scripted presses, drags, drops and right clicks on the zones
// scene, read back from the scene's state, the listener, the undo steps and the window's pixels.
// The window is 480 pixels wide over 48 keys from 36: key k's column is x = 10 (k - 36) to + 9.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GallerySupport.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "models/TQZoneHandler.h"
#include "models/views/TQZoneView.h"
#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"
#include "tools/tq-gallery/Stage.h"

namespace fs = std::filesystem;

namespace {

// x in the middle of key k's column when the window starts at key first; rows of the view.
int keyX(int key, int first = 36) { return 10 * (key - first) + 5; }
// Rows of the view for the pointer. The height matters for drops, where the top row fills the free
// room and the bottom row gives one key; the other gestures use the middle row.
constexpr int kTop = 2, kMiddle = 40, kBottom = 79;

// What one call of play() leaves behind. The tests compare the log as text and open the pictures
// in dir afterwards.
struct Played {
    int code = -1;
    std::string log;  // listener, undo and state lines
    fs::path dir;     // the PNGs: end.png and those the script names
    // The line starting "state zones", without that.
    std::string zones() const {
        // The offset 11 is the length of "state zones", so the result keeps the space before its
        // first zone: one zone gives " 36-47" and an empty list gives "". A log without the line
        // gives "?", which cannot be mistaken for an empty list.
        const auto at = log.find("state zones");
        return at == std::string::npos ? "?" : log.substr(at + 11, log.find('\n', at) - at - 11);
    }
    int count(const std::string& line) const {
        int n = 0;
        std::istringstream in(log);
        // Compares whole lines, so "listener 1 1" does not also count a longer line that starts
        // the same way.
        for (std::string l; std::getline(in, l);)
            n += l == line;
        return n;
    }
};

// Runs the zones scene inside the test process, in its own size and with its own temporary
// directory. An option that is a plain switch is passed with an empty value.
Played play(const std::string& script, const std::map<std::string, std::string>& options = {}) {
    Played run;
    run.dir = tqtest::makeTempDir("zones");
    gallery::Request request;
    request.scene = gallery::sceneRegistry().find("zones");
    EXPECT_NE(request.scene, nullptr);
    request.width = request.scene->width;
    request.height = request.scene->height;
    request.png = (run.dir / "end.png").string();
    request.script = (run.dir / "script.txt").string();
    request.verbose = true;
    for (const auto& [name, value] : options)
        request.options.set(name, value);
    std::string text = script;
    // Scripts write DIR/ before a picture's name because the temporary directory is not known
    // until the run starts. The search begins anew after each replacement and ends when no DIR/ is
    // left.
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;)
        text.replace(at, 4, run.dir.string() + "/");
    tqtest::writeFile(request.script, text);
    std::ostringstream out;
    std::string why;
    run.code = gallery::run(request, out, why);
    // EXPECT rather than ASSERT, since a fatal assertion can return only from a void function and
    // this one returns a value.
    EXPECT_EQ(run.code, gallery::kRunOk) << why;
    run.log = out.str();
    return run;
}

// The pointer position as a script writes it, x then y: at(40) is "45 40", from 10 * (40 - 36) +
// 5.
std::string at(int key, int y = kMiddle, int first = 36) {
    return std::to_string(keyX(key, first)) + " " + std::to_string(y);
}

// A press on key from (with modifier words), a drag to key to and the release there.
std::string drag(int from, int to, const std::string& modifiers = "") {
    // The modifiers go on the press alone and must start with a space. drag(47, 52, " shift")
    // gives "down 115 40 shift", "move 165 40" and "up 165 40". No newline follows the last line,
    // so the caller has to add it.
    return "down " + at(from) + modifiers + "\nmove " + at(to) + "\nup " + at(to);
}

// Channels from 0 to 255, or -1 in all three when the picture could not be read.
struct Rgb {
    int r, g, b;
};

// Pixel (x, y) of a PNG.
Rgb pixel(const fs::path& png, int x, int y) {
    // Cairo returns a surface object even when loading fails, with the error in its status. That
    // is why the status is tested before the data is touched and the surface is destroyed on both
    // paths.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    Rgb c{-1, -1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // The stride counts bytes, so the row is found through the byte pointer before the cast to
        // 32-bit pixels. Each pixel is then a native integer with red in bits 16 to 23, green in 8
        // to 15 and blue in 0 to 7.
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        c = {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
    cairo_surface_destroy(s);
    return c;
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 0) {
    // Each channel is judged on its own and may differ by the tolerance itself. On failure both
    // colours are printed, which a bare bool could not do.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r << ","
                                         << want.g << "," << want.b;
}

// The colours of bare keys, used to show that no zone, ghost or preview covers a pixel.
constexpr Rgb kWhiteKey{236, 236, 232};
constexpr Rgb kBlackKey{170, 172, 178};
// The bar of a zone drawn with --strip.
constexpr Rgb kStripBody{70, 150, 210};

}  // namespace

// Each case starts a new scene with the zones given, plays one script and compares the whole list
// afterwards, so a change to a neighbouring zone is noticed as well.
TEST(ZoneScenes, MouseEditsFollowTheEdgeNeighbourAndMoveRules) {
    struct Case {
        const char* what;
        const char* zones;
        std::string script;
        const char* after;
        const char* extra = nullptr;  // an option switch
        const char* first = nullptr;  // the window's first key when not 36
    };
    // A press, moves and the release at the last of them in the window over the top keys, 80 to 127.
    auto top = [](int press, std::initializer_list<int> moves) {
        // Positions are computed for a window starting at key 80, so key 122 is at x 425; from key
        // 36 it would lie beyond the 480 pixels. The case must therefore also set first to "80",
        // and moves must not be empty because the release takes its last key.
        std::string script = "down " + at(press, kMiddle, 80);
        for (int k : moves)
            script += "\nmove " + at(k, kMiddle, 80);
        return script + "\nup " + at(*(moves.end() - 1), kMiddle, 80);
    };
    // An inner drag shifts a zone by the distance in keys: 43 to 50 is 7, so 40-47 becomes 47-54,
    // and with 52-59 present that overlap leaves the list as it was. Near the top, 120-125 moved
    // by 2 gives 122-127, and the further move to 3 would reach 128, so it stays there. With
    // shift, an edge taken from 47 to 52 makes the neighbour start at 53, but taken to 59 it would
    // leave the neighbour no key and changes nothing.
    for (const Case& c : {
             Case{"a click on an empty key makes a zone, a drag its upper edge", "none", drag(36, 47), " 36-47"},
             Case{"the lower edge keeps two keys", "40-47", drag(40, 47), " 40-47"},
             Case{"the upper edge goes down to lo", "40-47", drag(47, 40), " 40-40"},
             Case{"a lower edge dragged past hi turns into the upper edge", "40-41", drag(40, 45), " 40-45"},
             Case{"an edge stops at the neighbour", "40-47,48-59", drag(47, 52), " 40-47 48-59"},
             Case{"with shift the neighbour follows", "40-47,48-59", drag(47, 52, " shift"), " 40-52 53-59"},
             Case{"the neighbour keeps a key", "40-47,48-59", drag(47, 59, " shift"), " 40-47 48-59"},
             Case{"a lower neighbour follows too", "30-39,40-47", drag(40, 44, " shift"), " 30-43 44-47"},
             Case{"always-follow works without shift", "40-47,48-59", drag(47, 52), " 40-52 53-59", "--follow"},
             Case{"an inner key moves the zone", "40-47", drag(43, 50), " 47-54"},
             Case{"command on an edge moves it too", "40-47", drag(40, 42, " cmd"), " 42-49"},
             Case{"a move onto another zone is refused", "40-47,52-59", drag(43, 50), " 40-47 52-59"},
             Case{"a move ends at key 127 at most", "120-125", top(122, {124, 125}), " 122-127", nullptr, "80"},
             Case{"a right click deletes", "40-47,52-59", "down " + at(44) + " right\nup " + at(44) + " right",
                  " 52-59"},
             Case{"a double click deletes", "40-47", "down " + at(44) + " double\nup " + at(44), ""},
             Case{"with delete disabled a right click edits", "40-47",
                  "down " + at(47) + " right\nmove " + at(49) + "\nup " + at(49) + " right", " 40-49", "--no-delete"},
             Case{"one-zone mode stretches the zone to the click", "40-47", drag(60, 62), " 40-62", "--single"},
             Case{"the clear button", "40-47,52-59", "down 446 95\nup 446 95", ""},
         }) {
        std::map<std::string, std::string> options{{"--zones", c.zones}};
        if (c.extra)
            options[c.extra] = "";
        if (c.first)
            options["--first"] = c.first;
        const Played run = play(c.script + "\n", options);
        EXPECT_EQ(run.zones(), c.after) << c.what << "\n" << run.log;
        EXPECT_NE(run.log.find("state parked 0"), std::string::npos) << c.what;
    }
}

// Two moves lie between the press and the release, so an undo step or a listener line for every
// move would push the counts above 1.
TEST(ZoneScenes, APressTellsTheListenerAndPushesOneUndoStep) {
    const Played run = play("down " + at(36) + "\nmove " + at(40) + "\nmove " + at(44) + "\nup " + at(44) + "\n",
                            {{"--zones", "none"}});
    EXPECT_EQ(run.zones(), " 36-44");
    EXPECT_EQ(run.count("undo object"), 1) << run.log;
    EXPECT_EQ(run.count("listener 1 1"), 1) << run.log;
    EXPECT_EQ(run.count("listener 1 0"), 1) << run.log;
}

// Undo and redo of a mouse edit bring back the zones exactly: the step reloads the whole list,
// it does not add to the zones present.
TEST(ZoneScenes, UndoAndRedoOfAMoveRestoreTheZoneList) {
    // Declared before the stage, so it is destroyed after the stage; the view keeps working on
    // this handler until then.
    TQZoneHandler handler(nullptr, 0, true);
    for (auto [lo, hi] : {std::pair{40, 47}, std::pair{52, 59}}) {
        TQZone* zone = handler.createZone(0);
        // The low key is passed first, whatever the order in the method's name suggests.
        zone->setHiLoKey(lo, hi);
        ASSERT_TRUE(handler.addZone(zone));
    }
    gallery::Stage stage(480, 80, 30, nullptr);
    float first = 36.0f;
    auto* view = new TQZoneView({0, 0, 480, 80}, nullptr, 5, stage.frame(), &handler);
    // The view is given the address of the first key, not its value, so the variable has to stay
    // in place while the view is in use.
    view->firstKeySource = &first;
    view->undoMode = 1;
    stage.frame()->addView(view);
    // Walks the handler's list afresh on each call and keeps no zone pointers, because undo and
    // redo reload that list. The text has the same form as Played::zones().
    auto zones = [&] {
        std::string out;
        for (const TQZone* z : handler.zones)
            out += " " + std::to_string(z->getLo()) + "-" + std::to_string(z->getHi());
        return out;
    };
    // Key 43 is inside 40-47, so this is a move by 2 keys, to 42-49, clear of the zone at 52.
    VSTGUI::CPoint from{keyX(43), kMiddle}, to{keyX(45), kMiddle};
    view->onMouseDown(from, VSTGUI::kMouseLeft, 0);
    view->onMouseMoved(to, VSTGUI::kMouseLeft, 0);
    view->onMouseUp(to, VSTGUI::kMouseLeft, 0);
    // Fatal, because undoing an edit that did not happen would show nothing.
    ASSERT_EQ(zones(), " 42-49 52-59");
    ASSERT_TRUE(stage.undo().doUndo());
    EXPECT_EQ(zones(), " 40-47 52-59");
    ASSERT_TRUE(stage.undo().doRedo());
    EXPECT_EQ(zones(), " 42-49 52-59");
}

// The same click on key 44 deletes the zone when there is no menu. The missing undo step shows
// that no edit was begun, not just that the list ended up equal.
TEST(ZoneScenes, ARightClickWithAMenuOpensItInsteadOfDeleting) {
    const Played run =
        play("down " + at(44) + " right\nup " + at(44) + " right\n", {{"--zones", "40-47"}, {"--menu", ""}});
    EXPECT_EQ(run.zones(), " 40-47");
    EXPECT_EQ(run.count("undo object"), 0) << run.log;
}

TEST(ZoneScenes, TheMenuAtTheRightEdgeOfALowWindowScrollsInsideIt) {
    // Opened at x 470 in a window 40 high, the menu's three rows scroll: the list is pulled in to
    // end at x 476 (its outline at 475) with its bar from x 462 to 472 beside the rows. A press on
    // the bar chooses nothing; dragged down the bar the list shows "Split zone" first.
    const std::string open = "down 470 20 right\nup 470 20 right\n";
    // Every call starts a new scene with a directory of its own, so each script has to open the
    // menu again.
    auto run = [](const std::string& steps) {
        const fs::path png = tqtest::makeTempDir("zones") / "menu.png";
        std::string out = gallerytest::runGallery(
            {"zones", "--menu", "--size", "480x40", "--verbose", "--script", gallerytest::script(steps).string()}, png);
        return std::make_pair(out, png);
    };
    const auto [pressed, png] = run(open + "down 467 30\nup 467 30\nwait 60\n");
    EXPECT_EQ(pressed.find("listener"), std::string::npos) << pressed;
    gallerytest::Picture p(png);
    ASSERT_TRUE(p.ok());
    for (int y = 2; y < 38; ++y) {
        EXPECT_EQ(p.at(475, y), 0x282828u) << y;  // the outline
        EXPECT_EQ(p.at(474, y), 0xe8e8e4u) << y;  // the ground right of the bar
        EXPECT_EQ(p.at(461, y), 0xe8e8e4u) << y;  // the ground left of it
        EXPECT_NE(p.at(467, y), 0xe8e8e4u) << y;  // the bar
    }
    // gallerytest::state gives the line without the leading space that Played::zones() keeps. No
    // --zones option is passed, so these are the scene's own five zones, untouched.
    EXPECT_EQ(gallerytest::state(pressed, "zones"), "36-41 44-47 52-59 64-70 76-83");
    const std::string scrolled = open + "down 467 5\nmove 467 30\nup 467 30\n";
    // The drag on the bar is first run alone to show that it chooses nothing; the listener line in
    // the next run can then come only from the click on the top row.
    EXPECT_EQ(run(scrolled).first.find("listener"), std::string::npos);
    EXPECT_NE(run(scrolled + "down 400 8\nup 400 8\n").first.find("listener 2 1\n"), std::string::npos);
}

namespace {

// Records how the zone view opens it.
class PopupProbe : public TQControl {
public:
    explicit PopupProbe(TQFrame* f) : TQControl({0, 0, 50, 20}, nullptr, 0, f) {}
    // Opens nothing and returns at once. All three overrides append to one string, so comparing it
    // checks the order of the calls along with their arguments.
    void showModal(TQModalMode mode, VSTGUI::CPoint* where, long id, VSTGUI::CRect*, bool) override {
        log += "open " + std::to_string(int(mode)) + " at " + std::to_string(where->x) + "," +
               std::to_string(where->y) + " tag " + std::to_string(id) + ";";
    }
    void setAdditionalID(long id) override { log += "key " + std::to_string(id) + ";"; }
    void setAdditionalIDOffset(long offset) override { log += "offset " + std::to_string(offset) + ";"; }
    std::string log;
};

}  // namespace

// The right button and control with the left button must take the same path, so the body runs once
// for each, with new objects.
TEST(ZoneScenes, APopUpControlOpensAtTheClickWithTheKey) {
    for (long buttons : {long(VSTGUI::kMouseRight), long(VSTGUI::kMouseLeft | VSTGUI::kKeyControl)}) {
        TQZoneHandler handler(nullptr, 0, true);
        TQZone* zone = handler.createZone(0);
        zone->setHiLoKey(40, 47);
        handler.addZone(zone);
        gallery::Stage stage(480, 80, 30, nullptr);
        float first = 36.0f;
        auto* view = new TQZoneView({0, 0, 480, 80}, nullptr, 5, stage.frame(), &handler);
        view->firstKeySource = &first;
        auto* popup = new PopupProbe(stage.frame());
        view->popupControl = popup;
        stage.frame()->addView(view);
        stage.frame()->addView(popup);
        VSTGUI::CPoint where{keyX(44), 30};
        // This result tells VSTGUI that the press is dealt with and that the view wants no moves
        // or release for it.
        EXPECT_EQ(view->onMouseDown(where, buttons, 0), VSTGUI::kMouseHandledNoTracking);
        // Key 44 puts the click at x 85, and tag 5 is the one given to the view's constructor. The
        // control is opened before it is told the key and the offset.
        EXPECT_EQ(popup->log, "open 2 at 85,30 tag 5;key 44;offset 0;");
        // The control keeps its 50 x 20 size and its top left corner goes to the click: 85 + 50 =
        // 135 and 30 + 20 = 50.
        EXPECT_EQ(popup->getViewSize(), (VSTGUI::CRect{85, 30, 135, 50}));
        EXPECT_EQ(handler.getNumZones(), 1u) << "nothing deleted";
        EXPECT_EQ(view->draggedZone, nullptr);
    }
}

TEST(ZoneScenes, ZonesDraggedInTakeTheFreeRoomUpToTheNextZone) {
    struct Case {
        const char* what;
        int key, y;
        const char* after;
    };
    // From key 52 the free room before the zone at 60 is 52 to 59, eight keys. The pointer's
    // height decides how much of it the new zone takes: eight at the top, seven halfway, one at
    // the bottom.
    for (const Case& c : {
             Case{"at the top: up to the key before the next zone", 52, kTop, " 40-47 52-59 60-69"},
             Case{"near the bottom: one key", 52, kBottom, " 40-47 52-52 60-69"},
             Case{"halfway: seven keys", 52, kMiddle, " 40-47 52-58 60-69"},
             Case{"at the top after the last zone: up to 127", 75, kTop, " 40-47 60-69 75-127"},
             Case{"on a zone: nothing", 44, kTop, " 40-47 60-69"},
         }) {
        // The press at 50, 95 is below the view's last row and picks up the zones to drop; the
        // pointer then enters the view and is released at the case's key and row.
        const std::string to = std::to_string(keyX(c.key)) + " " + std::to_string(c.y);
        const Played run =
            play("down 50 95\nmove 200 60\nmove " + to + "\nup " + to + "\n", {{"--zones", "40-47,60-69"}});
        EXPECT_EQ(run.zones(), c.after) << c.what;
    }
}

TEST(ZoneScenes, ColouredBarsStripFramesTheGhostAndTheDropPreviewAreDrawn) {
    // Zone 40-47: t = (40 + 4) / 48 of the way from green to yellow: red 255 t, green 255.
    const Played bars = play("", {{"--zones", "40-47,76-83"}});
    EXPECT_TRUE(near(pixel(bars.dir / "end.png", keyX(41), 10), {233, 255, 0}));
    EXPECT_TRUE(near(pixel(bars.dir / "end.png", keyX(77), 10), {255, 255, 0})) << "t = 80 / 48 stops at 1";
    EXPECT_TRUE(near(pixel(bars.dir / "end.png", keyX(49), 10), kBlackKey)) << "key 49 is a black key, no zone";

    // The ghost picture is taken after the move and before the release. Moving by 7 puts the ghost
    // on 47-54, which overlaps 52-59, so the release leaves the list alone. The second drag is
    // pictured over free key 62 and then released below the view.
    const Played strip = play("down " + at(43) + "\nmove " + at(50) + "\npng DIR/ghost.png\nup " + at(50) +
                                  "\ndown 50 95\nmove " + at(62, kTop) + "\npng DIR/preview.png\nup 300 200\n",
                              {{"--zones", "40-47,52-59"}, {"--strip", ""}});
    EXPECT_EQ(strip.zones(), " 40-47 52-59");
    const fs::path ghost = strip.dir / "ghost.png";
    EXPECT_TRUE(near(pixel(ghost, keyX(44), kMiddle), kStripBody)) << "the zone stays";
    // Key 48 lies between the two zones, so the ghost covers a bare white key there: halfway
    // between the two colours is (70 + 236) / 2 = 153, (150 + 236) / 2 = 193 and (210 + 232) / 2 =
    // 221.
    EXPECT_TRUE(near(pixel(ghost, keyX(48), kMiddle), {153, 193, 221}, 3)) << "the ghost, half the frame";
    EXPECT_TRUE(near(pixel(ghost, keyX(48), 5), kWhiteKey)) << "above the bar the frame is clear";
    EXPECT_TRUE(near(pixel(strip.dir / "end.png", keyX(48), kMiddle), kWhiteKey)) << "no ghost after the release";
    EXPECT_TRUE(near(pixel(strip.dir / "preview.png", keyX(62), 60), {255, 0, 0})) << "the drop preview";
    EXPECT_TRUE(near(pixel(strip.dir / "end.png", keyX(62), 60), kWhiteKey)) << "no drop outside the view";
}

TEST(ZoneScenes, DrawingStopsWhileTheAudioSideHoldsTheZones) {
    // Without --lock this pixel is the zone's yellow green, 233, 255, 0; here the bare key shows
    // instead.
    const Played locked = play("", {{"--zones", "40-47"}, {"--lock", ""}});
    EXPECT_TRUE(near(pixel(locked.dir / "end.png", keyX(41), 10), kWhiteKey));
}

namespace {

// Locked from the third zone the view draws on.
class LockingHandler : public TQZoneHandler {
public:
    LockingHandler() : TQZoneHandler(nullptr, 0, true) {}
    // The first two questions are answered with false and every later one with true. The counter
    // is mutable because this method is const.
    bool isAudioLocked() const override { return ++asked > 2; }
    mutable int asked = 0;
};

}  // namespace

TEST(ZoneScenes, ALockTakenWhileDrawingStopsAtTheNextZone) {
    LockingHandler handler;
    // Gaps between the zones give each one a pixel that no other zone covers.
    for (auto [lo, hi] : {std::pair{0, 1}, {4, 5}, {8, 9}}) {
        TQZone* z = handler.createZone(0);
        z->setHiLoKey(lo, hi);
        handler.addZone(z);
    }
    const fs::path png = tqtest::makeTempDir("zones") / "lock.png";
    {
        gallery::Stage stage(120, 40, 30, nullptr);
        auto* view = new TQZoneView({0, 0, 120, 40}, nullptr, 0, stage.frame(), &handler);
        // Twelve keys over 120 pixels are 10 pixels each, so x 5, 45 and 85 are in keys 0, 4 and
        // 8.
        view->shownKeys = 12;
        stage.frame()->addView(view);
        stage.display();
        // The first display has already asked for the lock, so the count is set back before the
        // redraw that tick() makes; otherwise that redraw would be locked from its start.
        handler.asked = 0;
        view->setDirty(true);
        stage.tick();
        std::string why;
        ASSERT_TRUE(stage.writePng(png.string(), why)) << why;
    }
    // Twelve keys: t = (lo + 1) / 12 from green to yellow.
    EXPECT_TRUE(near(pixel(png, 5, 5), {21, 255, 0})) << "the first zone is drawn";
    // Key 4 gives t = 5 / 12, and 255 * 5 / 12 is 106 rounded down.
    EXPECT_TRUE(near(pixel(png, 45, 5), {106, 255, 0})) << "the second zone is drawn";
    // The wide tolerance makes this check stricter, as even a colour roughly like the third zone's
    // would fail it.
    EXPECT_FALSE(near(pixel(png, 85, 5), {191, 255, 0}, 40)) << "the third zone is not";
}
