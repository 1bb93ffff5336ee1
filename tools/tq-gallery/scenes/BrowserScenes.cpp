// The preset browser's lists over the demo preset folder: the result list, the program list and the
// tag list side by side on an unbuilt browser panel, with stripe, selection, separator and rating
// bitmaps drawn here.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "foundation/TQPresetStorage.h"
#include "gui/TQFrame.h"
#include "vstgui/CFontDesc.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "presetbrowser/TQSmartListView.h"
#include "tools/support/BrowserPresetFixture.h"
#include "tools/support/PixelBitmap.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "tools/tq-gallery/scenes/ScratchPresets.h"

using namespace VSTGUI;

namespace gallery {

namespace {

namespace fs = std::filesystem;

// Row height in pixels. The row bitmaps, the list height and the tag list's font size all derive
// from it, so they change together.
constexpr long kRow = 14;
// The casts keep the low eight bits, so arguments must lie in 0 to 255: 256 would become 0.
CColor rgb(int r, int g, int b, int a = 255) { return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

// The bitmaps the lists draw rows with.
struct ListBitmaps {
    // The bitmaps are computed pixel by pixel: each lambda receives a position and returns the
    // colour there.
    explicit ListBitmaps(CFrame& f) {
        stripe = toolpixels::pixelBitmap(f, 8, kRow, [](long, long) { return rgb(255, 255, 255, 18); });
        // A bar with rounded caps: the caps fade at their outer column.
        auto bar = [](long x, long width, long y, bool left) {
            // Distance from the cap's outer edge, which lets one function draw both caps. In the
            // right cap, 3 wide, x = 2 gives 3 - 1 - 2 = 0, the outer column.
            const long outer = left ? x : width - 1 - x;
            // The outer column's top and bottom pixels, y 0 and 13, turn transparent, which rounds
            // the corner. The rest of that column is drawn at alpha 150 instead of 230.
            const bool corner = outer == 0 && (y == 0 || y == kRow - 1);
            return corner ? rgb(0, 0, 0, 0) : rgb(52, 104, 168, outer == 0 ? 150 : 230);
        };
        selLeft = toolpixels::pixelBitmap(f, 3, kRow, [&](long x, long y) { return bar(x, 3, y, true); });
        selMiddle = toolpixels::pixelBitmap(f, 8, kRow, [](long, long) { return rgb(52, 104, 168, 230); });
        selRight = toolpixels::pixelBitmap(f, 3, kRow, [&](long x, long y) { return bar(x, 3, y, false); });
        separator = toolpixels::pixelBitmap(f, 1, 20, [](long, long) { return rgb(120, 130, 145); });
        // Ratings 0 to 4 stacked, each a row high: that many amber dots, the rest dim.
        rating = toolpixels::pixelBitmap(f, 60, 5 * kRow, [](long x, long y) {
            // Rows select the rating and columns of 11 pixels the dot. At x = 16, y = 34 the
            // rating is 2 and the dot 1, at its centre, so it is amber; at x = 27 the dot is 2,
            // not below 2, so it is dim.
            const long stars = y / kRow, cy = y % kRow, dot = x / 11, cx = x % 11;
            const long dx = cx - 5, dy = cy - 6;
            // Five dots of 11 pixels fill 55 of the 60 columns, and the rest stays clear. The
            // squared distance limit of 12 makes a dot 7 pixels across.
            if (dot > 4 || dx * dx + dy * dy > 12)
                return rgb(0, 0, 0, 0);
            return dot < stars ? rgb(240, 184, 60) : rgb(90, 96, 110);
        });
    }
    // Releases the six references taken in the constructor. The lists are given plain pointers, so
    // the scene keeps this object for as long as it lives.
    ~ListBitmaps() {
        for (CBitmap* b : {stripe, selLeft, selMiddle, selRight, separator, rating})
            b->forget();
    }
    CBitmap *stripe, *selLeft, *selMiddle, *selRight, *separator, *rating;
};

// Here the scene makes the three lists itself and hands them to the panel, both as children and
// through the panel's own pointers. All of them share one storage, which is also where describe()
// gets its report.
class BrowserListsScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        int kind = 0;
        // -1 stands for no slot; it lies just below the valid slots 0 to 127, so the options
        // accept it too.
        long long dropTarget = -1, selectedSlot = -1;
        std::vector<double> fill;
        if (!options.choice("--kind", {"tags", "authors", "folders"}, kind, error) ||
            !options.integer("--drop-target", -1, 127, dropTarget, error) ||
            !options.integer("--selected-slot", -1, 127, selectedSlot, error) ||
            !options.numbers("--fill", 0, 127, fill, error))
            return false;
        if (!scratch.make(error) || !toolpresets::loadBrowserFixture(storage, error))
            return false;
        if (!selectDemoTags(storage, options.text("--tag"), error))
            return false;

        TQFrame* frame = stage.frame();
        bitmaps = std::make_unique<ListBitmaps>(*frame);
        const long w = stage.width(), h = stage.height();
        // The final false leaves the panel without its own lists, which is why resultList,
        // programList and tagList are assigned below.
        auto* panel = new TQPresetBrowserView({0, 0, w, h}, stage.listener(), 0, frame, &storage, false);
        panel->style = kTQStyleFillColor;
        panel->color = rgb(26, 30, 38);
        panel->undoManager = &stage.undo();

        // Every list draws its rows with the same stripe and selection bar.
        auto dress = [this](auto* list) {
            list->stripeBitmap = bitmaps->stripe;
            list->selectionLeft = bitmaps->selLeft;
            list->selectionMiddle = bitmaps->selMiddle;
            list->selectionRight = bitmaps->selRight;
        };
        // Rounded down to whole rows so that no row is cut off: a height of 320 leaves 300, which
        // holds 21 rows, or 294 pixels.
        const long listTop = 10, listHeight = (h - 20) / kRow * kRow;
        const long resultWidth = 270, programWidth = 190;
        auto* results =
            new TQPresetResultList({0, 0, resultWidth, listHeight}, stage.listener(), 1, frame, &storage, panel);
        dress(results);
        results->ratingBitmap = bitmaps->rating;
        panel->resultList = results;
        panel->addControl(results, 10, int(listTop));

        auto* programs =
            new TQPrgChangeList({0, 0, programWidth, listHeight}, stage.listener(), 6, frame, &storage, panel);
        dress(programs);
        programs->selectedSlot = int32_t(selectedSlot);
        panel->programList = programs;
        // The result list covers 10 to 280, so a start at 300 leaves a gap of 20.
        panel->addControl(programs, int(resultWidth + 30), int(listTop));

        // 270 + 190 + 50 = 510, again 20 past the program list, which ends at 490.
        const long tagLeft = resultWidth + programWidth + 50;
        // Takes the remaining width less a margin of 10, which is 380 on a stage 900 wide. On a
        // narrow stage it stays at 40 and may run past the edge, but never turns negative.
        auto* tags = new TQSmartListView({0, 0, std::max(w - tagLeft - 10, 40L), listHeight}, stage.listener(), 13,
                                         frame, &storage, panel);
        dress(tags);
        tags->separatorBitmap = bitmaps->separator;
        tags->font = gSystemFont;
        tags->fontSize = kRow - 2;
        tags->fontColor = kWhiteCColor;
        panel->tagList = tags;
        panel->addControl(tags, int(tagLeft), int(listTop));

        frame->addView(panel);
        // Comes before the fill loop, which reads the storage's result.
        results->setResult(nullptr);
        tags->switchKind(kind);
        // The first presets of the result go into the chosen slots, as drops would put them.
        size_t next = 0;
        // The option accepts fractions, and the cast below drops them, so 5.7 means slot 5. The
        // parsed range keeps the index within 0 to 127.
        for (double slot : fill) {
            // With more slots than presets in the result, the remaining slots are left alone.
            if (next >= storage.result.size())
                break;
            // Slots and results pair up in the order given: "7,3" puts the first preset in slot 7
            // and the second in slot 3. The counter moves on even when the preset has no file, so
            // that slot is skipped and the next one gets the next preset.
            const TQPresetDescription& d = storage.descriptions[storage.result[next++]];
            const std::string path = storage.fileOf(d);
            if (!path.empty())
                TQBrowserLoadSlot(storage.midiPrograms.slots[size_t(slot)], path, d.name);
        }
        programs->dropTarget = int32_t(dropTarget);
        frame->initLayerZPositions();  // the lists' layers above the panel's
        return true;
    }

    // Prints the whole result in its order, as names separated by semicolons. Slots are numbered
    // from 0, and empty ones are left out.
    void describe(std::ostream& out) override {
        out << "state result";
        for (uint32_t r : storage.result)
            out << " " << storage.descriptions[r].name << ";";
        out << "\nstate selected " << storage.selectedPosition << "\nstate tags";
        for (const TQTagEntry& e : storage.tags)
            if (e.selected)
                out << " " << e.name;
        out << "\nstate slots";
        for (size_t i = 0; i < storage.midiPrograms.slots.size(); ++i)
            if (storage.midiPrograms.slots[i].isFilled())
                out << " " << i << "=" << storage.midiPrograms.slots[i].name << ";";
        out << "\n";
    }

private:
    ScratchPresets scratch;  // outlives the storage's use of the files
    TQPresetStorage storage;
    // Declared last, so destroyed first of the three members; the lists borrow these bitmaps and
    // must not draw after that.
    std::unique_ptr<ListBitmaps> bitmaps;
};

}  // namespace

void addBrowserScenes(SceneRegistry& registry) {
    // The lambda makes a new scene on each call, so storage and bitmaps are not shared between
    // runs.
    registry.add({"browser-lists",
                  "the preset browser's result, program and tag lists side by side over 40 demo presets",
                  900,
                  320,
                  {{"--kind", "tags|authors|folders", "what the tag list shows (default tags)"},
                   {"--tag", "NAME,...", "tags selected in the database before the lists filter"},
                   {"--fill", "SLOT,...", "program slots that take the first presets of the result"},
                   {"--drop-target", "SLOT", "the slot framed as a drag's target"},
                   {"--selected-slot", "SLOT", "the program slot highlighted"}},
                  [] { return std::make_unique<BrowserListsScene>(); }});
}

}  // namespace gallery
