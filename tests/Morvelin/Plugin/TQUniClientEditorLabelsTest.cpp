// The editor's labels in the opened window: where their texts start and end, in which face, size
// and colour, which key hides the version, and that clicks pass through them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/FontLibrary.h"
#include "Platform/graphics/RecordingContext.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQKnob.h"
#include "gui/TQLabel.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// One drawn string as the recording backend logs it.
struct Drawn {
    std::string face;
    double size = 0;
    std::string text;
    double x = 0, y = 0;
    int rgba[4] = {};
};

class EditorLabels : public ::testing::Test {
protected:
    void SetUp() override {
        editortest::useProductBundle();
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        ASSERT_TRUE(ed->open(nullptr, nullptr));
        recording.clear();
    }
    void TearDown() override {
        ed->close();
        engine.reset();
    }
    std::vector<TQLabel*> labels() const {
        std::vector<TQLabel*> out;
        for (TQControl* c : ed->tqFrame->controls)
            if (auto* l = dynamic_cast<TQLabel*>(c))
                out.push_back(l);
        return out;
    }
    TQLabel* label(int tag) const {
        for (TQLabel* l : labels())
            if (l->getTag() == tag)
                return l;
        return nullptr;
    }
    // The strings label draws, parsed from the log.
    std::vector<Drawn> draw(TQLabel* l) {
        recording.clear();
        l->draw(&context);
        std::vector<Drawn> out;
        for (const std::string& line : recording.calls()) {
            if (line.rfind("drawText ", 0) != 0)
                continue;
            Drawn d;
            const std::size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
            d.face = line.substr(q1 + 1, q2 - q1 - 1);
            double traits = 0;
            std::sscanf(line.c_str() + q2 + 1, "%lf %lf", &d.size, &traits);
            const std::size_t q3 = line.find('"', q2 + 1), q4 = line.find('"', q3 + 1);
            d.text = line.substr(q3 + 1, q4 - q3 - 1);
            double c[4] = {};
            std::sscanf(line.c_str() + q4 + 1, "%lf %lf %lf %lf %lf %lf", &d.x, &d.y, &c[0], &c[1], &c[2], &c[3]);
            for (int i = 0; i < 4; ++i)
                d.rgba[i] = int(std::lround(c[i] * 255.0));
            out.push_back(d);
        }
        recording.clear();
        return out;
    }
    double width(const Drawn& d) { return recording.textWidth({d.face, d.size, 0}, d.text); }
    CPoint origin(int container) const {
        const CRect& r = ed->container(container)->getViewSize();
        return {r.left, r.top};
    }

    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context{nullptr, &recording, nullptr};
};

}  // namespace

TEST_F(EditorLabels, EightyFourLabelsDrawTheirTextsWhereTheirAlignmentPutsThem) {
    ASSERT_EQ(labels().size(), 84u);
    struct Case {
        int tag, container;
        const char* text;
        int left, right;  // the row's rectangle, relative to the container
        int align;        // 0 left, 1 centred, 2 right
        double size;
        int colour[3];
        int font;  // editor font number
    };
    const int grey2[3] = {136, 136, 138}, grey3[3] = {160, 173, 169}, grey10[3] = {131, 131, 133},
              grey12[3] = {125, 125, 126}, grey20[3] = {131, 131, 136};
    const Case cases[] = {
        {925, 106, "Settings", 32, 332, 0, 26, {grey20[0], grey20[1], grey20[2]}, 1},
        {883, 83, "Abs", 310, 378, 2, 20, {grey2[0], grey2[1], grey2[2]}, 1},
        {848, 2, "FX Level", 1830, 1950, 1, 20, {grey2[0], grey2[1], grey2[2]}, 1},
        {882, 80, "Trigger Sequencer", 54, 314, 1, 26, {grey2[0], grey2[1], grey2[2]}, 1},
        {849, 2, "Window", 1414, 1502, 1, 20, {grey10[0], grey10[1], grey10[2]}, 1},
        {866, 23, "Delay", 66, 212, 0, 20, {grey12[0], grey12[1], grey12[2]}, 1},
        {872, 8, "Time / Rate", 78, 192, 0, 20, {grey2[0], grey2[1], grey2[2]}, 13},
        {897, 88, "13", 1424, 1464, 1, 20, {grey10[0], grey10[1], grey10[2]}, 1},
        {913, 106, "UI Scale Factor", 32, 220, 0, 26, {grey20[0], grey20[1], grey20[2]}, 7},
        {931, 109, "1.0.6", 1850, 1950, 0, 26, {grey3[0], grey3[1], grey3[2]}, 1},
    };
    ed->visibleKeyMask[0] |= 2u;  // shows the version
    for (const Case& c : cases) {
        TQLabel* l = label(c.tag);
        ASSERT_NE(l, nullptr) << c.tag;
        EXPECT_EQ(l->getParentView(), ed->container(c.container)) << c.tag;
        EXPECT_FALSE(l->getMouseEnabled()) << c.tag;
        const std::vector<Drawn> drawn = draw(l);
        ASSERT_EQ(drawn.size(), 1u) << c.tag;
        const Drawn& d = drawn[0];
        EXPECT_EQ(d.text, c.text) << c.tag;
        EXPECT_EQ(d.size, c.size) << c.tag;
        EXPECT_EQ(d.face, ed->getFont(c.font - 1)->getName()) << c.tag;
        EXPECT_EQ((std::vector<int>{d.rgba[0], d.rgba[1], d.rgba[2], d.rgba[3]}),
                  (std::vector<int>{c.colour[0], c.colour[1], c.colour[2], 255}))
            << c.tag;
        // The text starts one pixel in; centred in what is left; right-aligned it ends at the edge.
        const double o = origin(c.container).x, inner = c.left + 1, w = width(d);
        const double start = c.align == 0   ? inner
                             : c.align == 1 ? inner + std::trunc((c.right - inner - w) / 2)
                                            : c.right - w;
        EXPECT_EQ(d.x, o + start) << c.tag;
    }
    // Fonts 1 and 7 draw in one face: "UI Scale Factor" and "Open Manual" look alike.
    const std::vector<Drawn> manual = draw(label(912)), scale = draw(label(913));
    ASSERT_EQ(manual.size(), 1u);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(manual[0].face, scale[0].face);
    EXPECT_EQ(manual[0].size, 26.0);
    EXPECT_EQ(scale[0].size, 26.0);
}

TEST_F(EditorLabels, FoldedRowsGiveTheDestinationNamesTheListAndTheStepNumbers) {
    const char* names[12] = {"Density", "Mode",     "Grain Size", "Speed",  "Position", "Jitter",
                             "Pitch",   "Mod Time", "Filter",     "Assign", "Reverb",   "Delay"};
    for (int k = 0; k < 12; ++k) {
        // Alone in containers 12..23, at (66, 20).
        TQLabel* destination = label(855 + k);
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(destination->text, names[k]);
        const CPoint o = origin(12 + k);
        EXPECT_EQ(destination->getViewSize(), CRect(o.x + 66, o.y + 20, o.x + 212, o.y + 54)) << k;
        // The list in container 8: "Density" on top, one every 48 pixels down to "Delay".
        TQLabel* item = label(879 - k);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, k == 7 ? "Time / Rate" : names[k]);
        const CPoint o8 = origin(8);
        EXPECT_EQ(item->getViewSize().top, o8.y + 462 + 48 * k) << k;
        EXPECT_EQ(item->getViewSize().left, o8.x + 78) << k;
    }
    const char* steps[4] = {"1", "5", "9", "13"};
    for (int k = 0; k < 4; ++k) {
        TQLabel* step = label(894 + k);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->text, steps[k]);
        EXPECT_EQ(step->getViewSize().left, origin(88).x + 368 + 352 * k);
    }
}

TEST_F(EditorLabels, TheVersionFollowsKeyOneAndTheOthersKeyZero) {
    TQLabel* version = label(932);
    TQLabel* number = label(931);
    ed->visibleKeyMask[0] &= ~2u;
    EXPECT_TRUE(draw(version).empty());
    EXPECT_TRUE(draw(number).empty());
    ed->visibleKeyMask[0] |= 2u;
    const std::vector<Drawn> v = draw(version), n = draw(number);
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(v[0].text, "Version");
    EXPECT_EQ(v[0].x, origin(109).x + 1751);
    EXPECT_EQ(n[0].x, origin(109).x + 1851);
    int keyOne = 0;
    for (TQLabel* l : labels()) {
        EXPECT_EQ(l->visibilityMask, ed->visibleKeyMask) << l->getTag();
        keyOne += l->visibilityBit == 1;
        if (l->visibilityBit == 1) {
            EXPECT_TRUE(l->getTag() == 931 || l->getTag() == 932) << l->getTag();
        }
    }
    EXPECT_EQ(keyOne, 2);
}

TEST_F(EditorLabels, AClickOnALabelGoesToTheViewBeneath) {
    // "Buffer Size" (850) lies over the top of the Buffer Size knob's mouse area. The first
    // refresh hides the Settings panel, whose close area covers both until then.
    ed->idle();
    TQLabel* caption = label(850);
    TQKnob* knob = nullptr;
    for (TQControl* c : ed->tqFrame->controls)
        if (c->type == kTQControlKnob && c->getTag() == kParamBufferSize)
            knob = static_cast<TQKnob*>(c);
    ASSERT_NE(knob, nullptr);
    CPoint p{knob->getViewSize().left + 20, knob->getViewSize().top - 6};
    ASSERT_TRUE(caption->getViewSize().pointInside(p));
    EXPECT_EQ(caption->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
    EXPECT_FALSE(caption->getMouseEnabled());
    const float before = engine->recordFor(kParamBufferSize)->value;
    ed->tqFrame->onMouseDown(p, VSTGUI::kMouseLeft, 0);
    ed->tqFrame->onMouseUp(p, VSTGUI::kMouseLeft, 0);
    EXPECT_NE(engine->recordFor(kParamBufferSize)->value, before) << "the knob beneath took the click";
    EXPECT_FLOAT_EQ(knob->getValue(), 20.0f / 194.0f);
}

// ---- captions in the bundle's fonts ----

namespace {

// A fixed text of the window: where it may draw (frame coordinates; a label starts one pixel
// in), how it is aligned (0 left, 1 centred, 2 right) and its face and size.
struct Caption {
    int tag;
    const VSTGUI::CView* parent;
    std::string text;
    std::string face;
    double size;
    CRect room;
    int align;
    double width = 0;  // in the bundle's fonts
    double start() const {
        return align == 0   ? room.left
               : align == 1 ? room.left + (room.right - room.left - width) / 2
                            : room.right - width;
    }
};

}  // namespace

TEST_F(EditorLabels, EveryCaptionFitsItsRectangleInTheBundlesFonts) {
    std::string error;
    ASSERT_TRUE(platform::graphics::FontLibrary::useConfiguration(MORVELIN_RESOURCES_DIR "/fonts.conf", &error))
        << error;
    std::vector<Caption> captions;
    // The 84 labels.
    for (TQLabel* l : labels()) {
        CRect room = l->getViewSize();
        room.left += 1;
        captions.push_back({int(l->getTag()), l->getParentView(), l->text, l->font->getName(), double(l->fontSize),
                            room, int(l->alignment)});
    }
    // The displays' fixed texts: names inside their insets, entry lists over the whole display.
    for (TQControl* c : ed->tqFrame->controls) {
        auto* d = dynamic_cast<TQDisplay*>(c);
        if (!d || d->stripBitmap)
            continue;
        CRect inner = d->getViewSize();
        inner.left += d->marginLeft;
        inner.right -= d->marginRight;
        if (!d->text.empty())
            captions.push_back({int(d->getTag()), d->getParentView(), d->text, d->font->getName(), double(d->fontSize),
                                inner, int(d->alignment)});
        for (const TQTextAndColor& e : d->coloredText.entries)
            captions.push_back({int(d->getTag()), d->getParentView(), e.text, d->coloredText.font->getName(),
                                double(d->coloredText.fontSize), d->getViewSize(), int(d->coloredText.alignment)});
    }
    // The entries the caption menus show closed, at the closed size after the text inset.
    for (long tag : {317, 318, 319, 322, 323, 325}) {
        auto* m = editortest::findControl<TQOptionMenu>(ed, tag);
        ASSERT_NE(m, nullptr);
        CRect room = m->getViewSize();
        room.left += m->textInsetLeft;
        for (int i = 0; i < m->getNbEntries(); ++i)
            captions.push_back({int(tag), nullptr, m->getEntry(i)->text, m->closedFont->getName(),
                                double(m->fontSize - m->fontSizeReduction), room, 1});
    }
    EXPECT_GE(captions.size(), 84u + 35u + 30u);
    for (Caption& c : captions)
        c.width = platform::graphics::CairoContext::measureTextWidth({c.face, c.size, 0}, c.text);

    // No caption wider than its rectangle: the layout makes none too small for the bundle's faces.
    for (const Caption& c : captions)
        EXPECT_LE(c.width, c.room.right - c.room.left)
            << c.tag << " \"" << c.text << "\" in " << c.face << " " << c.size;
    // Captions whose rectangles overlap in one container, on one line (their middles closer than
    // the letters are high), do not run into each other: "Sensitivity" and "Hold", "Recorder
    // Trigger" and "Record".
    int pairs = 0;
    for (std::size_t i = 0; i < captions.size(); ++i)
        for (std::size_t j = i + 1; j < captions.size(); ++j) {
            const Caption &a = captions[i], &b = captions[j];
            const double lineA = (a.room.top + a.room.bottom) / 2, lineB = (b.room.top + b.room.bottom) / 2;
            const bool oneLine = std::abs(lineA - lineB) < 0.35 * (a.size + b.size);
            if (!a.parent || a.parent != b.parent || a.tag == b.tag || !oneLine || a.room.right <= b.room.left ||
                b.room.right <= a.room.left)
                continue;
            ++pairs;
            const bool apart = a.start() + a.width < b.start() || b.start() + b.width < a.start();
            EXPECT_TRUE(apart) << "\"" << a.text << "\" (" << a.tag << ") and \"" << b.text << "\" (" << b.tag << ")";
        }
    EXPECT_GE(pairs, 2);
}
