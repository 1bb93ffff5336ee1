// The zone view: a window of keys over a float zone handler, with a chip that drags a new zone in
// (drag kind 2000), a clear button and, on request, a strip bitmap, a pop-up menu and an audio lock.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gui/TQButton.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "models/TQFloatZoneHandler.h"
#include "models/views/TQZoneView.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// Shared by the view, the key bitmap and the strip's frames, which have to agree; the scene adds
// 32 pixels below it for the chip and the clear button.
constexpr int kViewHeight = 80;
constexpr int kStripGroups = 2;  // plain zones, the zone at the view offset

struct Argb {
    std::uint8_t a, r, g, b;
};

// Writes one pixel as four bytes, alpha first. Nothing is checked here: x and y must lie inside
// the bitmap and its handle must not be null, which both painters test before their first call.
void put(CBitmap& bitmap, long x, long y, Argb c) {
    auto* p = static_cast<std::uint8_t*>(bitmap.getHandle()) + 4 * (y * bitmap.getWidth() + x);
    p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
}

// Four frames per group, each kViewHeight tall and one column wide: a zone of one key, its first
// key, an inner key and its last key, as a bar with a darker rim.
CBitmap* makeStrip(CFrame& frame, long column) {
    // The frames are stacked downwards: 2 groups of 4 frames of 80 rows make 640 rows.
    auto* strip = new CBitmap(frame, column, kStripGroups * 4 * kViewHeight);
    // Without pixel memory the bitmap is returned unpainted; the caller still has to release it.
    if (!strip->getHandle())
        return strip;
    const Argb body[kStripGroups] = {{255, 70, 150, 210}, {255, 240, 150, 40}};
    const Argb rim[kStripGroups] = {{255, 20, 60, 100}, {255, 140, 70, 10}};
    for (int f = 0; f < kStripGroups * 4; ++f) {
        // Frame 6, for example, is group 1 and part 2: an inner key of the highlighted zone.
        const int group = f / 4, part = f % 4;
        // An open side is one where the zone goes on into the next key: part 0 has none, part 1 is
        // open to the right, part 2 on both sides and part 3 to the left.
        const bool openLeft = part == 2 || part == 3, openRight = part == 1 || part == 2;
        // Open sides run to the frame's edge so that neighbouring keys join without a gap; closed
        // sides stay one pixel clear. In a column of 10 a single key covers 1 to 8 and an inner
        // key 0 to 9. A single key needs a column of at least 3 to show at all.
        const long x0 = openLeft ? 0 : 1, x1 = openRight ? column - 1 : column - 2;
        for (long y = 10; y < kViewHeight - 10; ++y)
            for (long x = x0; x <= x1; ++x) {
                // The bar fills rows 10 to 69 of its frame. Top and bottom get the rim in every
                // part, the sides only where they are closed, so no rim shows between the keys of
                // one zone.
                const bool edge = y == 10 || y == kViewHeight - 11 || (!openLeft && x == x0) || (!openRight && x == x1);
                put(*strip, x, f * kViewHeight + y, edge ? rim[group] : body[group]);
            }
    }
    return strip;
}

// Key columns as on a keyboard: pale for white keys, grey for black keys, with a line between.
CBitmap* makeKeys(CFrame& frame, long width, int first, int keys) {
    auto* keysBitmap = new CBitmap(frame, width, kViewHeight);
    if (!keysBitmap->getHandle())
        return keysBitmap;
    // Kept as a float so that the remainder is spread over the keys. 50 keys on 480 pixels are 9.6
    // each and start at 0, 9, 19 and 28; each column ends where the next one starts.
    const float w = float(width) / float(keys);
    for (int k = 0; k < keys; ++k) {
        // Position within the octave, with 0 for C: key 36 gives 0 and is white, key 37 gives 1
        // and is black. It relies on first not being negative.
        const int note = (first + k) % 12;
        const bool black = note == 1 || note == 3 || note == 6 || note == 8 || note == 10;
        const Argb fill = black ? Argb{255, 170, 172, 178} : Argb{255, 236, 236, 232};
        const long x0 = long(float(k) * w), x1 = long(float(k + 1) * w);
        // The second test keeps a float rounding in the last column from writing past the bitmap's
        // right edge.
        for (long x = x0; x < x1 && x < width; ++x)
            for (long y = 0; y < kViewHeight; ++y)
                put(*keysBitmap, x, y, x == x0 ? Argb{255, 120, 120, 126} : fill);
    }
    return keysBitmap;
}

// A chip that drags a zone into the zone view: every move asks the view where it would go, the
// release drops it.
class ZoneChip : public TQControl {
public:
    // Has no listener, as the chip speaks to the zone view directly. target is not owned and must
    // be there for as long as the chip can get mouse events.
    ZoneChip(const CRect& r, TQFrame* f, TQZoneView* target) : TQControl(r, nullptr, 0, f), target(target) {}
    void draw(CDrawContext* context) override {
        context->setFillColor({70, 150, 210, 255});
        context->drawRect(size, kStyleFilled);
        context->setFont(font, fontSize);
        context->setFontColor(kWhiteCColor);
        context->drawString("drag a zone", size, 0, kAlignCenter);
        setDirty(false);
    }
    // Only arms the drag. The view hears of it with the first move, or at the release if the mouse
    // never moved.
    MouseResult onMouseDown(CPoint&, const long&, unsigned) override {
        dragging = true;
        return kMouseHandled;
    }
    // The last argument separates asking from dropping: false here only tries the position, true
    // in onMouseUp() makes the drop. No data goes along, so the drag kind alone tells the view
    // what is coming. A move without a press does nothing but still counts as handled.
    MouseResult onMouseMoved(CPoint& where, const long&, unsigned) override {
        if (dragging)
            target->dropRequest(nullptr, 0, kTQZoneDragKind, where, false);
        return kMouseHandled;
    }
    MouseResult onMouseUp(CPoint& where, const long&, unsigned) override {
        if (dragging)
            target->dropRequest(nullptr, 0, kTQZoneDragKind, where, true);
        // Cleared after the drop, so later moves no longer reach the view until the next press.
        dragging = false;
        return kMouseHandled;
    }

private:
    TQZoneView* target;
    bool dragging = false;
};

// Appends each LO-HI pair to out and stops at the first bad one, so after a failure out may
// already hold the pairs before it. The order of LO and HI is not checked here.
bool parseZones(const std::string& text, std::vector<std::pair<int, int>>& out, std::string& error) {
    if (text == "none")
        return true;
    std::stringstream list(text);
    std::string item;
    // Empty text gives no items and so no zones. A comma at the very end is accepted, but an empty
    // item before another one fails.
    while (std::getline(list, item, ',')) {
        int lo = 0, hi = 0;
        char dash = 0;
        std::istringstream one(item);
        // For 36-41 the first number stops at the dash, and reading 41 runs into the end of the
        // text, which sets eof. In 36-41x the x stops the number early, eof stays unset and the
        // item is refused. A number too large for int fails in the extraction itself.
        if (!(one >> lo >> dash >> hi) || dash != '-' || !one.eof() || lo < -128 || hi > 255) {
            error = "bad value '" + text + "' for --zones (LO-HI,... or none)";
            return false;
        }
        out.emplace_back(lo, hi);
    }
    return true;
}

// The handler holds the zones and the view edits them through a plain pointer; describe() reads
// them back from the handler, so it shows the edits made with the mouse. firstKey is lent to the
// view in the same way.
class ZoneScene : public Scene {
public:
    // strip stays null without --strip, and both are null if build() stopped at its options, hence
    // the test.
    ~ZoneScene() override {
        for (CBitmap* bitmap : {strip, keys})
            if (bitmap)
                bitmap->forget();
    }

    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long first = 36, count = 48, highlight = -1;
        std::vector<std::pair<int, int>> ranges;
        if (!options.integer("--first", 0, 127, first, error) || !options.integer("--keys", 1, 128, count, error) ||
            !options.integer("--highlight", -1, 127, highlight, error) ||
            !parseZones(options.text("--zones", "36-41,44-47,52-59,64-70,76-83"), ranges, error))
            return false;
        TQFrame* frame = stage.frame();
        handler = std::make_unique<TQFloatZoneHandler>(&stage.context(), 0, true);
        handler->viewOffset = int32_t(highlight);
        for (auto [lo, hi] : ranges) {
            // The handler both makes and takes back zones: one that addZone() refuses is still
            // ours and must be returned with deleteZone(), or it would leak.
            TQZone* zone = handler->createZone(0);
            zone->setHiLoKey(lo, hi);
            if (!handler->addZone(zone))
                handler->deleteZone(zone);
        }
        // Set before the view gets its address, and a member because the view goes on reading it
        // through that pointer.
        firstKey = float(first);
        const long width = stage.width();
        auto* view = new TQZoneView({0, 0, width, kViewHeight}, stage.listener(), 1, frame, handler.get());
        view->undoMode = 1;
        view->firstKeySource = &firstKey;
        view->shownKeys = int32_t(count);
        view->multiZone = !options.has("--single");
        view->deleteEnabled = !options.has("--no-delete");
        view->alwaysFollow = options.has("--follow");
        // Painted with the same first key and key count as the view, so the columns line up with
        // the keys it shows.
        keys = makeKeys(*frame, width, int(first), int(count));
        view->setBackground(keys);
        // Frames are as wide as a key: 480 pixels for 48 keys give 10. The fraction is cut off, so
        // 50 keys give 9. The member keeps the pointer for the destructor.
        if (options.has("--strip"))
            view->stripBitmap = strip = makeStrip(*frame, long(float(width) / float(count)));
        frame->addView(view);
        // The chip takes rows 86 to 106 of the 112 the scene asks for, and the clear button shares
        // that row at the right.
        frame->addView(new ZoneChip({4, kViewHeight + 6, 104, kViewHeight + 26}, frame, view));
        // The view is the listener and kTQZoneViewClear the tag, so a press arrives there as its
        // clear command.
        auto* clear = new TQButton({width - 64, kViewHeight + 6, width - 4, kViewHeight + 26}, view, kTQZoneViewClear,
                                   frame, "clear", false, TQButton::kMomentary);
        clear->fontColor = kWhiteCColor;
        clear->textAlignment = 1;
        frame->addView(clear);
        if (options.has("--menu")) {
            auto* menu = new TQOptionMenu({0, 0, 110, 18}, stage.listener(), 2, frame, "zone", 0);
            menu->setListLook(kTQListLookLight, nullptr);
            menu->fontSize = 14;
            for (const char* entry : {"Delete zone", "Split zone", "Clear all"})
                menu->addEntry(entry);
            // Hidden at the start; the view gets it as its pop-up below.
            menu->setVisible(false);
            frame->addView(menu);
            view->popupControl = menu;
        }
        // Comes last so that the starting zones are added while the handler is still unlocked.
        if (options.has("--lock"))
            handler->setAudioLock(true);
        return true;
    }

    // Zones marked as removed are skipped though they are still in the list; removeList is counted
    // separately as parked.
    void describe(std::ostream& out) override {
        out << "state zones";
        for (TQZone* zone : handler->zones)
            if (!zone->removed.load())
                out << ' ' << zone->getLo() << '-' << zone->getHi();
        out << "\nstate parked " << handler->removeList.size() << '\n';
    }

private:
    std::unique_ptr<TQFloatZoneHandler> handler;
    float firstKey = 36.0f;
    CBitmap* strip = nullptr;
    CBitmap* keys = nullptr;
};

}  // namespace

void addZoneScenes(SceneRegistry& registry) {
    registry.add({"zones",
                  "the zone view: key zones created, stretched, moved, deleted and dropped in with the mouse",
                  480,
                  kViewHeight + 32,
                  {{"--zones", "LO-HI,...", "the zones at start, or none (default 36-41,44-47,52-59,64-70,76-83)"},
                   {"--first", "KEY", "the first key shown (default 36)"},
                   {"--keys", "N", "how many keys are shown (default 48)"},
                   {"--strip", "", "draw the zones from a strip bitmap (else as coloured bars)"},
                   {"--highlight", "I", "the zone drawn from the strip's second group (default -1, none)"},
                   {"--menu", "", "a right click opens a menu instead of deleting"},
                   {"--single", "", "one zone only: clicks stretch the first zone"},
                   {"--no-delete", "", "a right click edits instead of deleting"},
                   {"--follow", "", "neighbours always follow a dragged edge (as with shift)"},
                   {"--lock", "", "the audio side holds the zones: drawing stops, edits wait a second"}},
                  [] { return std::make_unique<ZoneScene>(); }});
}

}  // namespace gallery
