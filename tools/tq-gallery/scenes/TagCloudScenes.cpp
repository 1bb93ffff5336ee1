// The preset browser's tag cloud over the demo preset folder, with a result list beside it to
// show the filter. Its picture fonts are glyph strips rendered here from the system font.
#include <algorithm>
#include <memory>
#include <sstream>

#include "foundation/TQPresetStorage.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "tools/support/PixelBitmap.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "tools/tq-gallery/scenes/ScratchPresets.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// Also places the cloud: it starts at 200 + 20 = 220 and is 230 narrower than the stage, so at 640
// it is 410 wide and ends at 630, with 10 pixels between the two and at either side.
constexpr long kResultWidth = 200;

// A picture font of the system font at size pixels in colour: each glyph drawn into its row of a
// strip, its width the font's width of that character.
std::unique_ptr<TQPictureFont> renderFont(CFrame& frame, long size, CColor colour, CBitmap*& strip) {
    // Row g of the strip holds character 32 + g, so the space comes first. A cell is twice as wide
    // as the font size to leave room for broad glyphs.
    auto font = std::make_unique<TQPictureFont>();
    const long cell = size * 2, rows = TQPictureFont::kGlyphs;
    // Starts fully see-through, so after drawing the alpha of a pixel tells how much of it the
    // text covers.
    COffscreenContext offscreen(&frame, cell, size * rows, CColor{0, 0, 0, 0});
    offscreen.setFont(gSystemFont, size);
    offscreen.setFontColor(colour);
    for (int g = 0; g < rows; ++g) {
        const char text[2] = {char(32 + g), 0};
        // The lower limit gives a glyph without measurable width one pixel; the upper one keeps it
        // inside its cell. --sizes stops at 60, so a cell is at most 120 wide and the width fits
        // the uint8_t below.
        const long w = std::clamp(offscreen.getStringWidth(text), 1L, cell);
        font->glyphWidths[g] = uint8_t(w);
        offscreen.drawString(text, CRect{0, g * size, cell, (g + 1) * size}, 0, kAlignLeft);
    }
    // The context's pixels can be absent; the lookup below then reads 0 and the strip comes out
    // fully transparent.
    const auto* pixels = static_cast<const uint32_t*>(offscreen.getPixels());
    strip = toolpixels::pixelBitmap(frame, cell, size * rows, [&](long x, long y) {
        const uint32_t p = pixels ? pixels[y * cell + x] : 0;
        const unsigned a = p >> 24;
        // Undoes the premultiplied alpha: a channel of 100 at alpha 128 becomes 100 * 255 / 128 =
        // 199. Alpha 0 gives 0 instead of a division by zero, and the limit of 255 catches a
        // channel larger than its alpha.
        auto un = [a](unsigned c) { return uint8_t(a ? std::min(255u, c * 255 / a) : 0); };
        return CColor{un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), uint8_t(a)};
    });
    // The font only points to the strip. The reference from its creation goes back to the caller
    // through the strip parameter, and addFont() files it for release.
    font->bitmap = strip;
    font->glyphHeight = int32_t(size);
    font->letterSpacing = 1;
    font->name = "cloud" + std::to_string(size);
    return font;
}

// build() loads the storage and selects the tags first, then makes the panel with its list and
// cloud, filters, sets fonts and markers, and lays out the words last. The panel, list and cloud
// all work on the one storage member, so what the cloud filters is what describe() reports.
class TagCloudScene : public Scene {
public:
    // Gives back the reference held on each bitmap made here, font strips and markers alike. A
    // bitmap must be in strips only once, or it would be released twice.
    ~TagCloudScene() override {
        for (CBitmap* b : strips)
            b->forget();
    }

    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        int kind = 0;
        std::vector<double> sizes;
        if (!options.choice("--fonts", {"picture", "sizes"}, kind, error) ||
            !options.numbers("--sizes", 6, 60, sizes, error))
            return false;
        // The defaults are put in before the count is checked, so an absent --sizes passes; the
        // code below reads entries 0 to 4 without further checks.
        if (sizes.empty())
            sizes = {11, 12, 14, 17, 22};
        if (sizes.size() != 5) {
            error = "--sizes takes five sizes, smallest level first";
            return false;
        }
        // The order matters: the scratch files must exist before the storage loads from them, and
        // || stops at the first step that fails.
        if (!scratch.make(error) || !toolpresets::loadBrowserFixture(storage, error))
            return false;
        // Done before the cloud exists, so its setup and first filter already see the selected
        // tags.
        if (!selectDemoTags(storage, options.text("--tag"), error))
            return false;

        TQFrame* frame = stage.frame();
        const long w = stage.width(), h = stage.height();
        auto* panel = new TQPresetBrowserView({0, 0, w, h}, stage.listener(), 0, frame, &storage, false);
        panel->style = kTQStyleFillColor;
        panel->color = CColor{26, 30, 38, 255};
        panel->undoManager = &stage.undo();

        auto* results =
            new TQPresetResultList({0, 0, kResultWidth, h - 20}, stage.listener(), 1, frame, &storage, panel);
        results->font = gSystemFont;
        results->fontSize = 11;
        panel->resultList = results;
        panel->addControl(results, 10, 10);

        // The same height as the result list: 10 pixels stay free above and below both.
        cloud =
            new TQPresetTagCloud({0, 0, w - kResultWidth - 30, h - 20}, stage.listener(), 14, frame, &storage, panel);
        panel->tagCloud = cloud;
        panel->addControl(cloud, int(kResultWidth + 20), 10);
        frame->addView(panel);

        cloud->initalSetup();
        cloud->applyFilter();
        // kind is the position in the list given to choice(): 0 is picture, 1 is sizes.
        if (kind == 0) {
            TQPictureFont* level[5];
            for (int i = 0; i < 5; ++i)
                level[i] = addFont(*frame, long(sizes[size_t(i)]), CColor{200, 210, 225, 255});
            // Selected words borrow the two largest levels in the highlight colour, 17 and 22 by
            // default. With the five plain levels that makes seven strips.
            cloud->selectedFont = addFont(*frame, long(sizes[3]), CColor{255, 196, 80, 255});
            cloud->selectedCentreFont = addFont(*frame, long(sizes[4]), CColor{255, 196, 80, 255});
            cloud->setCloudPicFont(level[0], level[1], level[2], level[3], level[4]);
        } else {
            cloud->setFont_Col_Sizes(gSystemFont, kWhiteCColor, int(sizes[0]), int(sizes[1]), int(sizes[2]),
                                     int(sizes[3]), int(sizes[4]));
        }
        // Small markers either side of a selected word.
        const auto marker = [](long, long) { return CColor{255, 196, 80, 255}; };
        cloud->decorLeft = keep(toolpixels::pixelBitmap(*frame, 3, 10, marker));
        cloud->decorRight = keep(toolpixels::pixelBitmap(*frame, 3, 10, marker));
        cloud->centreDecorLeft = keep(toolpixels::pixelBitmap(*frame, 4, 16, marker));
        cloud->centreDecorRight = keep(toolpixels::pixelBitmap(*frame, 4, 16, marker));
        // One of the two layouts runs, and only after the fonts and markers are set, as word sizes
        // depend on them. The spiral needs its mode set before its setup call.
        if (options.has("--spiral")) {
            cloud->mode = 2;
            cloud->setupTextSpiral();
        } else {
            cloud->updateCloud();
        }
        frame->initLayerZPositions();
        return true;
    }

    // Lists the selected tags, the size of the filtered result and each active word with its left
    // and top, as in name@12,40; where the semicolon ends a word even if its name has spaces.
    // cloud is null until build() has made it, so this must not be called before.
    void describe(std::ostream& out) override {
        out << "state tags";
        for (const TQTagEntry& e : storage.tags)
            if (e.selected)
                out << " " << e.name;
        out << "\nstate result " << storage.result.size() << "\nstate mode " << cloud->mode << "\nstate frames "
            << cloud->animationFrames << "\nstate words";
        for (const TQTagInfo& word : cloud->tagInfos)
            if (word.active)
                out << " " << word.name << "@" << word.rect.left << "," << word.rect.top << ";";
        out << "\n";
    }

private:
    TQPictureFont* addFont(CFrame& frame, long size, CColor colour) {
        CBitmap* strip = nullptr;
        // The returned pointer stays good when the vector grows, because only the unique_ptr moves
        // and not the font it holds.
        fonts.push_back(renderFont(frame, size, colour, strip));
        strips.push_back(strip);
        return fonts.back().get();
    }
    // Files the bitmap for release in the destructor and hands it straight back, so it can be
    // assigned in the same expression.
    CBitmap* keep(CBitmap* b) {
        strips.push_back(b);
        return b;
    }

    ScratchPresets scratch;  // outlives the storage's use of the files
    // Declared after scratch and so destroyed before it, since members go in reverse order;
    // swapping the two would remove the files first.
    TQPresetStorage storage;
    TQPresetTagCloud* cloud = nullptr;
    std::vector<std::unique_ptr<TQPictureFont>> fonts;
    std::vector<CBitmap*> strips;
};

}  // namespace

void addTagCloudScenes(SceneRegistry& registry) {
    registry.add({"cloud",
                  "the preset browser's tag cloud over 40 demo presets, with the result list it filters",
                  640,
                  260,
                  {{"--fonts", "picture|sizes", "picture fonts (default) or the system font at five sizes"},
                   {"--sizes", "S0,...,S4", "the five level sizes, smallest first (default 11,12,14,17,22)"},
                   {"--tag", "NAME,...", "tags selected before the cloud filters"},
                   {"--spiral", "", "the text spiral instead of the line layout"}},
                  [] { return std::make_unique<TagCloudScene>(); }});
}

}  // namespace gallery
