// The tag cloud: its words and the AND filter it shares with the tag list, the fixed line layout
// and the spreading pass, clicks, hover and the 19-frame animation, drawing through the recording
// backend, and the text spiral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "BrowserSupport.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"

namespace VSTGUI {
// Rects in failure messages as their four edges.
static void PrintTo(const CRect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace VSTGUI

using namespace VSTGUI;
using namespace browsertest;
using Record = TQPresetTagCloud::TQTagInfoToDraw;
using guitest::blits;

namespace {

// A browser scene with one cloud for the tests below. The cloud is built at the origin and then
// placed at (x, y), so word rects are in frame coordinates: with the defaults, a word 5 pixels
// into the cloud has its left edge at 15. Derived scenes add fonts and a finished layout.
struct CloudScene : Browser {
    CloudScene(long x = 10, long y = 20, long w = 400, long h = 200) {
        results = addResults(420, 300, 260, 140);
        cloud = new TQPresetTagCloud({0, 0, w, h}, &listener, 14, frame, &storage, panel);
        panel->tagCloud = cloud;
        panel->addControl(cloud, int(x), int(y));
    }
    ~CloudScene() {
        // These bitmaps were made with new, so the scene still holds one reference to each and has
        // to give it up here.
        for (CBitmap* b : strips)
            b->forget();
    }
    // Replaces the demo tags: one preset per count carrying only that tag.
    void useTags(const std::vector<std::pair<std::string, int>>& tags) {
        // Preset numbers run on across the tags: {"AA", 3}, {"BB", 2} gives AA the presets 0 to 2
        // and BB 3 and 4. A count of 0 makes a tag with an empty preset list. Tests that edit
        // descriptions by index rely on this numbering.
        storage.tags.clear();
        storage.descriptions.clear();
        for (const auto& [name, count] : tags) {
            TQTagEntry entry;
            entry.name = name;
            for (int i = 0; i < count; ++i) {
                TQPresetDescription d;
                d.name = name + std::to_string(i);
                d.index = int32_t(storage.descriptions.size());
                d.tag1 = name;
                entry.presets.push_back(uint32_t(d.index));
                storage.descriptions.push_back(d);
            }
            storage.tags.push_back(entry);
        }
        // The old result holds indices into the descriptions just replaced, so it is emptied
        // before the filter fills it again.
        storage.result.clear();
        rebuild();
    }
    // A changed tag table needs both calls in this order. When only selection flags change,
    // applyFilter alone is enough, which is what the tests call then.
    void rebuild() {
        cloud->initalSetup();
        cloud->applyFilter();
    }
    // A picture font whose glyphs are all w x h.
    TQPictureFont* font(uint8_t w, int32_t h) {
        // With one width for all glyphs a word is simply letters times w wide, 4 letters at 10
        // pixels being 40. Tests may widen single glyphs afterwards through glyphWidths. The
        // returned pointer stays valid when the vector grows, since only the unique_ptr moves.
        auto f = std::make_unique<TQPictureFont>();
        CBitmap* strip = new CBitmap(*frame, w, h * TQPictureFont::kGlyphs);
        strips.push_back(strip);
        f->bitmap = strip;
        f->glyphHeight = h;
        std::fill(std::begin(f->glyphWidths), std::end(f->glyphWidths), w);
        fonts.push_back(std::move(f));
        return fonts.back().get();
    }
    // Looks a word up by its shown name, which for a long or one-letter tag differs from the tag's
    // name in the storage. The result is a reference, so a miss records a failure and falls back
    // to the first word.
    TQTagInfo& word(const std::string& name) {
        for (TQTagInfo& w : cloud->tagInfos)
            if (w.name == name)
                return w;
        ADD_FAILURE() << "no word " << name;
        return cloud->tagInfos[0];
    }
    // Goes through the draw order, so a word that has no record there gives a null pointer. The
    // pointer goes stale when a later filter run rebuilds the order.
    const Record* record(const std::string& name) {
        for (const Record& r : cloud->drawOrder)
            if (cloud->tagInfos[size_t(r.index)].name == name)
                return &r;
        return nullptr;
    }
    // Presses at the middle of the word's current rect and sends no release. The words must have
    // been laid out first, or the press lands wherever the rect happens to be.
    MouseResult click(const std::string& name, long buttons = kMouseLeft) {
        const CRect r = word(name).rect;
        return down(cloud, (r.left + r.right) / 2, (r.top + r.bottom) / 2, buttons);
    }
    // Takes the cloud's own position off, so expected values don't depend on where the cloud sits:
    // (190, 104, 230, 124) in a cloud at (10, 20) becomes (180, 84, 220, 104).
    CRect rel(const CRect& r) const {
        const CRect v = cloud->getViewSize();
        return {r.left - v.left, r.top - v.top, r.right - v.left, r.bottom - v.top};
    }
    TQPresetResultList* results;
    TQPresetTagCloud* cloud;
    // Owns the picture fonts, because the cloud is handed plain pointers to them.
    std::vector<std::unique_ptr<TQPictureFont>> fonts;
    std::vector<CBitmap*> strips;
};

// The presets of the demo table that carry tag, and how often the four tag strings of those
// presets name each tag (computed from the table, not by the cloud).
std::map<std::string, int> tagStrings(const std::string& tag, int& presets) {
    // A preset that names a tag twice counts twice for it but once in presets. For example, one
    // preset with FX, dark, FX adds 2 to FX, 1 to dark and 1 to the preset count.
    std::map<std::string, int> out;
    presets = 0;
    for (const auto& p : toolpresets::browserFixture()) {
        // tag is a std::string, so == compares the text and not the pointers.
        if (std::none_of(std::begin(p.tags), std::end(p.tags), [&](const char* t) { return tag == t; }))
            continue;
        ++presets;
        for (const char* t : p.tags)
            ++out[t];
    }
    return out;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Words and filter

TEST(TQPresetTagCloud, WordsShowShortenedAndNumericNamesAndOnlyTagsWithPresetsTakePart) {
    CloudScene s;
    // The names lie on both sides of the 12-byte limit, and the counts differ so that a mixed-up
    // word shows. They add up to 3 + 2 + 7 + 0 + 1 = 13 presets.
    s.useTags({{"ABCDEFGHIJKLMNOP", 3}, {"ABCDEFGHIJKL", 2}, {"x", 7}, {"none", 0}, {"ABCDEFGHIJKLM", 1}});
    struct Case {
        size_t at;
        const char* shown;
        uint64_t count;
        bool active;
    };
    // clang-format off
    const Case cases[] = {
        {0, "ABCDEFGHIJK.", 3, true},   // 16 bytes: 11 and "."
        {1, "ABCDEFGHIJKL", 2, true},   // 12 bytes: whole
        {2, "7",            7, true},   // one letter: the preset count
        {3, "none",         0, false},  // no presets: out of the draw order
        {4, "ABCDEFGHIJK.", 1, true},   // 13 bytes: shortened
    };
    // clang-format on
    ASSERT_EQ(s.cloud->tagInfos.size(), 5u);
    for (const Case& c : cases) {
        const TQTagInfo& w = s.cloud->tagInfos[c.at];
        EXPECT_EQ(w.name, c.shown) << c.at;
        EXPECT_EQ(w.count, c.count) << c.at;
        EXPECT_EQ(w.index, c.at);
        EXPECT_EQ(w.active, c.active) << c.at;
    }
    // After filtering, the records are still in tag order and not sorted by weight: the tag with 7
    // presets comes third, behind those with 3 and 2.
    std::vector<int32_t> order;
    for (const Record& r : s.cloud->drawOrder)
        order.push_back(r.index);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(s.cloud->selectedTagCount, 0);
    EXPECT_EQ(s.storage.result.size(), 13u) << "no selection: every preset";
}

TEST(TQPresetTagCloud, OneSelectedTagGivesEveryWordARecordWeightedByTheResult) {
    CloudScene s;
    s.rebuild();
    // The flag lives in the storage and has no effect on the result until applyFilter runs.
    s.tag("FX").selected = true;
    s.cloud->applyFilter();
    int presets = 0;
    const std::map<std::string, int> strings = tagStrings("FX", presets);
    EXPECT_EQ(s.storage.result.size(), size_t(presets));
    // With a selection even the words that drop out keep a record, with count 0. Without one, a
    // tag that has no presets gets none. The loop below depends on this when it dereferences
    // record().
    ASSERT_EQ(s.cloud->drawOrder.size(), s.storage.tags.size());
    for (const TQTagInfo& w : s.cloud->tagInfos) {
        const auto it = strings.find(w.name);
        EXPECT_EQ(w.active, it != strings.end()) << w.name;
        // The record's count is the weight under the filter, that is, how often the presets in the
        // result name the tag. The word's own count stays the tag's total.
        EXPECT_EQ(s.record(w.name)->count, uint64_t(it != strings.end() ? it->second : 0)) << w.name;
        EXPECT_EQ(w.count, s.storage.tags[w.index].presets.size()) << "filtering keeps the totals";
    }
    // Without a tag repeated inside a preset, the selected tag weighs the result size.
    s.useTags({{"AA", 3}, {"BB", 2}});
    // Preset 0 now carries AA and BB. The description and BB's preset list are changed together so
    // that they agree: selecting BB leaves presets 0, 3 and 4, which name BB three times and AA
    // once.
    s.storage.descriptions[0].tag2 = "BB";
    s.storage.tags[1].presets = {0, 3, 4};
    s.tag("BB").selected = true;
    s.cloud->applyFilter();
    EXPECT_EQ(s.record("BB")->count, 3u);
    EXPECT_EQ(s.record("AA")->count, 1u);
    EXPECT_EQ(s.cloud->selectedTagCount, 1);
}

TEST(TQPresetTagCloud, TwoTagsWithoutACommonPresetStayClickable) {
    CloudScene s;
    s.rebuild();
    s.tag("FX").selected = true;
    s.tag("KEYS").selected = true;
    s.cloud->applyFilter();
    // The filter is an AND, and no preset carries both tags. No word is named by an empty result,
    // so the selected words have to stay active by rule, or the user could not click one of them
    // off again.
    EXPECT_TRUE(s.storage.result.empty());
    EXPECT_EQ(s.cloud->selectedTagCount, 2);
    for (const TQTagInfo& w : s.cloud->tagInfos)
        EXPECT_EQ(w.active, w.name == "FX" || w.name == "KEYS") << w.name;
    EXPECT_EQ(s.record("FX")->count, 0u);
    // Gives the words their rects, without which the click below would have nothing to hit.
    s.cloud->updateCloud();
    // The click clears the flag and runs the filter itself, so the result holds the 7 presets of
    // FX without another call.
    EXPECT_EQ(s.click("KEYS"), kMouseHandled);
    EXPECT_FALSE(s.tag("KEYS").selected);
    EXPECT_TRUE(s.tag("FX").selected);
    EXPECT_EQ(s.storage.result.size(), 7u);
    // A selected tag without presets is dropped silently.
    s.tag("FX").presets.clear();
    // FX was the last selected tag. With its flag cleared nothing is selected any more, and the
    // result goes back to all 40 presets.
    s.cloud->applyFilter();
    EXPECT_FALSE(s.tag("FX").selected);
    EXPECT_EQ(s.storage.result.size(), 40u);
}

TEST(TQPresetTagCloud, CloudAndTagListShareOneSelection) {
    CloudScene s;
    TQSmartListView* tags = s.addTags(300, 400, 480, 112);
    // Sets the list to show tags, so that it and the cloud work on the same selection flags.
    tags->switchKind(TQSmartListView::kTags);
    s.rebuild();
    s.cloud->updateCloud();
    // One press sets the flag in the storage, refilters the result and starts the animation, as
    // the next three checks show.
    EXPECT_EQ(s.click("dark"), kMouseHandled);
    EXPECT_TRUE(s.tag("dark").selected) << "the tag list draws the storage's flags";
    EXPECT_EQ(s.storage.result.size(), 12u);
    EXPECT_EQ(s.cloud->animationFrames, TQPresetTagCloud::kAnimationFrames);
    // The tag list's own filter shows as selected in the cloud.
    s.tag("dark").selected = false;
    s.tag("PAD").selected = true;
    // The flags were changed behind the cloud's back, so both controls filter anew: first the
    // list, then the cloud, which takes its words' state from the same flags.
    tags->applyFilter();
    s.cloud->applyFilter();
    EXPECT_TRUE(s.cloud->tagSelected(s.word("PAD")));
    EXPECT_FALSE(s.cloud->tagSelected(s.word("dark")));
    EXPECT_EQ(s.storage.result.size(), 9u);
}

// ----------------------------------------------------------------------------------------------
// Layout

struct LayoutScene : CloudScene {
    LayoutScene() {
        // Heights 20, 16 and 12; a line of levels 3 and 2 holds one 4-letter word.
        s4 = font(10, 20), s3 = font(60, 16), s2 = font(40, 12), s1 = font(20, 12), s0 = font(10, 12);
        // The fonts go in from level 0, the smallest words, to level 4, the centre word. A
        // 4-letter word is then 40, 80, 160, 240 and 40 pixels wide on levels 0 to 4.
        cloud->setCloudPicFont(s0, s1, s2, s3, s4);
    }
    TQPictureFont *s0, *s1, *s2, *s3, *s4;
};

TEST(TQPresetTagCloud, ListLayoutPlacesTheLinesAtTheirFixedRows) {
    LayoutScene s;
    // One word per line: levels 1 and 0 take words too wide for a second one (12 glyphs: 240 of
    // 320 at 20 pixels a glyph, 180 of 320 at 15).
    s.useTags({{"AAAA", 20},
               {"BBBB", 19},
               {"CCCC", 18},
               {"DDDD", 17},
               {"EEEE", 16},
               {"FFFF", 15},
               {"GGGG", 14},
               {"HHHHHHHHHHHH", 13},
               {"IIIIIIIIIIII", 12},
               {"JJJJJJJJJJJJ", 11},
               {"KKKKKKKKKKKK", 10},
               {"LLLLLLLLLLLL", 9},
               {"MMMMMMMMMMMM", 8},
               {"NNNNNNNNNNNN", 7},
               {"OOOOOOOOOOOO", 6},
               {"PPPPPPPPPPPP", 5},
               {"QQQQQQQQQQQQ", 4}});
    // The glyph table starts at the space character, code 32, hence the subtraction. Only the
    // level 0 font changes, making these words 12 x 15 = 180 wide.
    for (char c = 'J'; c <= 'Q'; ++c)
        s.s0->glyphWidths[c - 32] = 15;
    // Places the words on their fixed lines only. updateCloud would spread them as well and give
    // other positions.
    s.cloud->setupListView();
    struct Case {
        const char* name;
        CRect rect;  // relative to the cloud
        int level;
    };
    // clang-format off
    const Case cases[] = {
        {"AAAA", {180,  84, 220, 104}, 4},  // centre: 400 / 2 - 40 / 2, M - 16
        {"BBBB", { 80,  44, 320,  60}, 3},  // M - 56, (30 + 400 - 270) / 2
        {"CCCC", { 80, 128, 320, 144}, 3},  // M + 28
        {"DDDD", { 20,  90, 180, 102}, 2},  // left of the centre word, M - 10
        {"EEEE", {220,  90, 380, 102}, 2},  // right of it
        {"FFFF", {120,  10, 280,  22}, 2},  // M - 90, (110 + 130) / 2
        {"GGGG", {120, 170, 280, 182}, 2},  // M + 70
        {"HHHHHHHHHHHH", {80, 30, 320, 42}, 1},  // M - 70, (80 + 400 - 320) / 2
        {"IIIIIIIIIIII", {80, 156, 320, 168}, 1},  // M + 56
        {"JJJJJJJJJJJJ", {110, 72, 290, 84}, 0},  // M - 28, (140 + 80) / 2
        {"KKKKKKKKKKKK", {110, 116, 290, 128}, 0},  // M + 16
        {"LLLLLLLLLLLL", {110, -2, 290, 10}, 0},  // M - 102
        {"MMMMMMMMMMMM", {110, 190, 290, 202}, 0},  // M + 90
        {"NNNNNNNNNNNN", {110, -14, 290, -2}, 0},  // M - 114
        {"OOOOOOOOOOOO", {110, 202, 290, 214}, 0},  // M + 102
        {"PPPPPPPPPPPP", {110, -26, 290, -14}, 0},  // M - 126
        {"QQQQQQQQQQQQ", {110, 214, 290, 226}, 0},  // M + 114
    };
    // clang-format on
    for (const Case& c : cases) {
        // M is 100, half the cloud's height. A line fills from its left start and is then centred
        // by averaging the space left over on both sides: BBBB starts at 30 and is 240 wide, so it
        // ends at 270 with 400 - 270 = 130 free, and (30 + 130) / 2 = 80. The rows keep their
        // distance from M even where they leave the cloud, as at -26 and 226.
        EXPECT_EQ(s.rel(s.word(c.name).rect), c.rect) << c.name;
        EXPECT_EQ(s.record(c.name)->fontIndex, c.level) << c.name;
    }
    EXPECT_EQ(spThis, s.cloud);
}

TEST(TQPresetTagCloud, AWordTooWideForItsLineEmptiesTheLaterLines) {
    LayoutScene s;
    // Level 1 lines are 320 wide: 12 glyphs of 20 pixels fit, 17 of 20 do not.
    s.useTags({{"AAAA", 20},
               {"BBBB", 19},
               {"CCCC", 18},
               {"DDDD", 17},
               {"EEEE", 16},
               {"FFFF", 15},
               {"GGGG", 14},
               {"HHHHHHHHHHHH", 13},
               {"IIII", 12},
               {"JJJJ", 11}});
    s.cloud->setupListView();
    EXPECT_EQ(s.rel(s.word("HHHHHHHHHHHH").rect), (CRect{80, 30, 320, 42}))
        << "it fits: M - 70, 240 wide, (80 + 400 - 320) / 2";
    EXPECT_EQ(s.rel(s.word("IIII").rect).top, 156) << "the next line, M + 56";

    // Both levels get the wide glyph, so the word can't fit by falling to the smaller font either.
    // The layout reads the widths afresh, so no new filter run is needed.
    s.s1->glyphWidths['H' - 32] = s.s0->glyphWidths['H' - 32] = 27;  // 12 x 27 = 324: wider than W - 80
    s.cloud->setupListView();
    for (const char* name : {"HHHHHHHHHHHH", "IIII", "JJJJ"}) {
        // Words that get no place shrink to an empty rect at the cloud's middle, 400 / 2 and 200 /
        // 2. IIII and JJJJ would fit by their own width but rank behind the word that doesn't.
        EXPECT_EQ(s.rel(s.word(name).rect), (CRect{200, 100, 200, 100})) << name;
        // The previous rect collapses too, so an animation has no old position to bring the word
        // in from.
        EXPECT_EQ(s.rel(s.word(name).previousRect), (CRect{200, 100, 200, 100})) << name;
        EXPECT_EQ(s.record(name)->fontIndex, 0) << name;
    }
}

TEST(TQPresetTagCloud, ASelectedTagTiedWithOthersIsTheCentreWord) {
    // The first, third and last tag in turn, so that a tie decided by position in the table would
    // fail for at least one of them.
    for (const char* selected : {"AAAA", "CCCC", "EEEE"}) {
        LayoutScene s;
        s.useTags({{"AAAA", 1}, {"BBBB", 1}, {"CCCC", 1}, {"DDDD", 1}, {"EEEE", 1}});
        // Every tag on every preset: all counts tie under the filter.
        for (TQPresetDescription& d : s.storage.descriptions)
            d.tag1 = "AAAA", d.tag2 = "CCCC", d.tag3 = "EEEE", d.tag4 = "BBBB";
        // Selecting any of the three keeps all five presets. Each preset names AAAA, BBBB, CCCC
        // and EEEE once, so all four weigh 5 and the count alone can't choose the centre word.
        for (TQTagEntry& e : s.storage.tags)
            e.presets = {0, 1, 2, 3, 4};
        s.tag(selected).selected = true;
        s.cloud->applyFilter();
        s.cloud->setupListView();
        EXPECT_EQ(s.record(selected)->fontIndex, 4) << selected;
        // 84 is the centre row, M - 16 with M = 100.
        EXPECT_EQ(s.rel(s.word(selected).rect).top, 84) << selected;
        EXPECT_EQ(s.cloud->drawOrder.front().index, s.record(selected)->index) << selected;
    }
}

TEST(TQPresetTagCloud, SpreadingBandsFollowTheGap) {
    struct Case {
        int32_t gap, n, s;
    };
    // clang-format off
    const Case cases[] = {{50, 12, 4}, {100, 12, 8}, {20, 20, 1}, {21, 10, 2}, {42, 10, 4}, {6, 6, 1}};
    // clang-format on
    for (const Case& c : cases) {
        int32_t n = 0, s = 0;
        // Both results come back through the references: n bands of s pixels each. In these cases
        // n * s stays within the gap, for example 12 * 4 = 48 of 50, 12 * 8 = 96 of 100 and 10 * 4
        // = 40 of 42.
        TQPresetTagCloud::spreadBands(c.gap, n, s);
        EXPECT_EQ(n, c.n) << c.gap;
        EXPECT_EQ(s, c.s) << c.gap;
    }
}

TEST(TQPresetTagCloud, SpreadingMovesOuterWordsOutwardAndInactiveWordsRestAtTheMiddle) {
    LayoutScene s;
    s.useTags({{"AAAA", 20}, {"BBBB", 19}, {"CCCC", 18}, {"DDDD", 17}, {"EEEE", 16}, {"ZZZZ", 0}});
    // Runs the fixed layout and then the spreading. The limits checked below, 20, 380, 44 and 128,
    // are the edges the same words have before spreading.
    s.cloud->updateCloud();
    const CRect view = s.cloud->getViewSize();
    // The side words go outwards, the lines up and down.
    EXPECT_LT(s.rel(s.word("DDDD").rect).left, 20);
    EXPECT_GT(s.rel(s.word("EEEE").rect).right, 380);
    EXPECT_LT(s.rel(s.word("BBBB").rect).top, 44);
    EXPECT_GT(s.rel(s.word("CCCC").rect).top, 128);
    for (const char* name : {"BBBB", "CCCC", "DDDD", "EEEE"}) {
        const CRect r = s.word(name).rect;
        // Spreading must not push a word out of the cloud. Sideways it has to stay clear of the
        // edge, while up and down it may touch it.
        EXPECT_TRUE(r.left > view.left && r.right < view.right && r.top >= view.top && r.bottom <= view.bottom) << name;
    }
    // An inactive word: at the middle with size 0, and never drawn.
    s.tag("AAAA").selected = true;
    // The presets of this scene carry one tag each, so selecting AAAA leaves no preset that names
    // another word.
    s.cloud->applyFilter();
    s.cloud->updateCloud();
    EXPECT_FALSE(s.word("BBBB").active);
    EXPECT_EQ(s.rel(s.word("BBBB").rect), (CRect{200, 100, 200, 100}));
    EXPECT_EQ(blits(drawCalls(s.cloud)).size(), 4u) << "only the four glyphs of the selected word";
}

// ----------------------------------------------------------------------------------------------
// Interaction and drawing

struct DrawScene : LayoutScene {
    DrawScene() {
        useTags({{"AAAA", 20}, {"BBBB", 19}, {"CCCC", 18}});
        // Leaves the words at their fixed places, unspread. With no animation frames left, drawing
        // uses these rects alone and doesn't mix in the previous ones.
        cloud->setupListView();
        cloud->animationFrames = 0;
    }
    std::vector<std::string> calls() { return drawCalls(cloud); }
};

TEST(TQPresetTagCloud, AWordAtRestIsDrawnInItsRectAndDimmedWhileHovered) {
    DrawScene s;
    const CRect r = s.word("AAAA").rect;
    const std::vector<std::string> b = blits(s.calls());
    // Three words of four letters, one blit per glyph.
    ASSERT_EQ(b.size(), 12u);
    // AAAA has the highest count and is drawn first, so blit 0 is its first glyph. The text before
    // " from" is the target: left, top, width and height.
    EXPECT_EQ(b[0].substr(0, b[0].find(" from")), std::to_string(r.left) + " " + std::to_string(r.top) + " 10 20");

    s.frame->pointer = {r.left + 3, r.top + 3};
    // Brings the clock to 35 ms past a full hundred. At 1270 ms the skip is 35 - 70 + 100 = 65,
    // giving 1335. The extra 100 keeps the skip positive when the clock is already past 35.
    s.time.clock.skip(35 - s.time.clock.nowMs() % 100 + 100);  // the clock's tens of ms read 3
    // The hover is worked out in update from the frame's pointer and not from mouse events, so the
    // pointer and the clock have to be set before this call.
    s.cloud->update(nullptr);
    EXPECT_EQ(s.cloud->hoveredTag, int32_t(s.word("AAAA").index));
    EXPECT_EQ(s.cloud->hoverTick, 3);
    // 225 of 255 is the opacity expected at tick 3. The number passes through the backend's own
    // formatting so that the strings compare equal.
    const std::string alpha = "setGlobalAlpha " + platform::graphics::formatNumber(225 / 255.0);
    std::vector<std::string> calls = s.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), alpha), 4) << "the hovered word's four glyphs";

    // During the animation the hovered word is not dimmed.
    s.cloud->animationFrames = 5;
    // hoveredTag is still set from before, so it is the running animation alone that suppresses
    // the dimming.
    calls = s.calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) { return l.rfind("setGlobalAlpha", 0) == 0; }),
              0);
    // Off the words: no hover, the tooltip handling runs.
    s.frame->pointer = {0, 0};
    s.cloud->update(nullptr);
    EXPECT_EQ(s.cloud->hoveredTag, -1);
}

TEST(TQPresetTagCloud, ClicksToggleTagsAndStartTheAnimation) {
    DrawScene s;
    EXPECT_EQ(s.click("BBBB"), kMouseHandled);
    EXPECT_TRUE(s.tag("BBBB").selected);
    EXPECT_EQ(s.cloud->animationFrames, 19);
    for (int f : {19, 10, 1, 0}) {
        s.cloud->animationFrames = f;
        // The weight is the cube of the frames left over 19: 1 at the start, about 0.146 at 10
        // frames and 0 at the end. The words therefore leave their old places fast and settle
        // slowly.
        EXPECT_FLOAT_EQ(s.cloud->animationWeight(), float(std::pow(f / 19.0, 3))) << f;
    }
    s.cloud->animationFrames = 19;
    // Each update uses up one frame, so 19 of them end the animation exactly.
    for (int i = 0; i < 19; ++i)
        s.cloud->update(nullptr);
    EXPECT_EQ(s.cloud->animationFrames, 0);
    // Outside, off the words, invisible or disabled: not handled.
    EXPECT_EQ(down(s.cloud, 5, 5), kMouseNotHandled);
    const CRect v = s.cloud->getViewSize();
    EXPECT_EQ(down(s.cloud, v.left + 1, v.top + 1), kMouseNotHandled);
    s.cloud->setMouseEnabled(false);
    EXPECT_EQ(s.click("AAAA"), kMouseNotHandled);
    s.cloud->setMouseEnabled(true);
    EXPECT_EQ(moved(s.cloud, 50, 50), kMouseHandled);
    // The last argument is the button state: a move with no button down is not handled.
    EXPECT_EQ(moved(s.cloud, 50, 50, 0), kMouseNotHandled);
    EXPECT_EQ(up(s.cloud, 50, 50), kMouseHandled);
}

TEST(TQPresetTagCloud, ADoubleClickRelaysOutWithoutChangingTheFilter) {
    DrawScene s;
    // Set to 2 so that the first double click has to wrap to 0. The second one then goes on to 1.
    s.cloud->mode = 2;
    // An empty rect that only a new layout can replace, which makes the relayout visible.
    s.word("AAAA").rect = {0, 0, 0, 0};
    const long dbl = kMouseLeft | kMouseDoubleClick;
    const CRect v = s.cloud->getViewSize();
    EXPECT_EQ(down(s.cloud, v.left + 1, v.top + 1, dbl), kMouseHandled);
    EXPECT_EQ(s.cloud->mode, 0);
    // A second scene laid out by updateCloud gives the positions to expect in mode 0.
    DrawScene fresh;
    fresh.cloud->updateCloud();
    for (const char* name : {"AAAA", "BBBB", "CCCC"})
        EXPECT_EQ(s.rel(s.word(name).rect), fresh.rel(fresh.word(name).rect)) << name;
    // No tag was toggled, so all 20 + 19 + 18 = 57 presets remain. The double click starts no
    // animation either.
    EXPECT_EQ(s.storage.result.size(), 57u);
    EXPECT_EQ(s.cloud->animationFrames, 0);
    EXPECT_EQ(down(s.cloud, v.left + 1, v.top + 1, dbl), kMouseHandled);
    EXPECT_EQ(s.cloud->mode, 1);
    for (const TQTagEntry& e : s.storage.tags)
        EXPECT_FALSE(e.selected);
}

TEST(TQPresetTagCloud, OverlappingWordsGoToTheEarlierTag) {
    DrawScene s;
    s.word("CCCC").rect = s.word("BBBB").rect = {100, 100, 150, 120};
    s.word("AAAA").rect = {120, 100, 170, 120};
    // The point (125, 110) lies in all three rects. AAAA comes first in the tag table and takes
    // the click.
    EXPECT_EQ(down(s.cloud, 125, 110), kMouseHandled);
    EXPECT_TRUE(s.tag("AAAA").selected);
    s.tag("AAAA").selected = false;
    s.cloud->applyFilter();
    // The click laid the words out anew, so the overlap is set up again. AAAA is moved out of the
    // way, leaving BBBB and CCCC to compete.
    s.word("CCCC").rect = s.word("BBBB").rect = {100, 100, 150, 120};
    s.word("AAAA").rect = {300, 300, 301, 301};
    s.frame->pointer = {150, 120};  // the corner counts
    s.cloud->update(nullptr);
    // BBBB and CCCC share the rect, and the earlier tag wins for hovering as it does for clicks.
    EXPECT_EQ(s.cloud->hoveredTag, int32_t(s.word("BBBB").index));
}

TEST(TQPresetTagCloud, AnimatedRectsAreClippedToTheCloud) {
    DrawScene s;
    const CRect v = s.cloud->getViewSize();  // (10, 20) ... (410, 220)
    // Only AAAA is left to draw, so any blit at all comes from it. No filter run may follow here,
    // as it would set the flags again.
    s.word("BBBB").active = s.word("CCCC").active = false;
    struct Case {
        CRect previous;  // relative to the cloud; the weight of 19 frames is 1
        bool drawn;
    };
    // clang-format off
    const Case cases[] = {
        {{-20,  -5,  20,  15}, true},   // crosses the top and left edges: clipped, drawn
        {{-80, -60, -40, -40}, false},  // wholly outside: nothing left
        {{100, -30, 140, -10}, false},  // above the cloud: zero height after clipping
        {{390, 100, 430, 120}, true},   // crosses the right edge
        {{100, -15, 140,  -5}, false},  // above, half the height: pulled to it, nothing left
    };
    // clang-format on
    for (const Case& c : cases) {
        const CRect p{v.left + c.previous.left, v.top + c.previous.top, v.left + c.previous.right,
                      v.top + c.previous.bottom};
        s.word("AAAA").previousRect = p;
        // At 19 frames the weight is 1, so the word is drawn entirely at its previous rect and its
        // resting place has no influence. The first case is thus clipped from (-20, -5, 20, 15) to
        // (0, 0, 20, 15) relative to the cloud.
        s.cloud->animationFrames = 19;
        EXPECT_EQ(!blits(s.calls()).empty(), c.drawn) << c.previous.left << " " << c.previous.top;
    }
    // A cloud at the frame's corner: a word whose top or left edge is at 0 is not drawn.
    CloudScene corner(0, 0);
    corner.useTags({{"AAAA", 2}});
    TQPictureFont* f = corner.font(10, 12);
    // One font for all levels, so the outcome doesn't depend on the level the word has. No layout
    // runs here, as the loop sets the rect by hand.
    corner.cloud->setCloudPicFont(f, f, f, f, f);
    for (const auto& [rect, drawn] : std::vector<std::pair<CRect, bool>>{
             {{10, 0, 50, 20}, false}, {{0, 10, 40, 30}, false}, {{1, 1, 41, 21}, true}}) {
        // With the cloud at (0, 0), positions in the cloud and in the frame are the same. Moving
        // the edges from 0 to 1 is enough to have the word drawn.
        corner.word("AAAA").rect = rect;
        EXPECT_EQ(!blits(drawCalls(corner.cloud)).empty(), drawn) << rect.left << " " << rect.top;
    }
}

TEST(TQPresetTagCloud, FontDescriptorModeDrawsSelectedWordsAtTheLargestSize) {
    DrawScene s;
    CFontDesc* desc = new CFontDesc("Arial", 9);
    // The five sizes belong to levels 0 to 4. The call turns the picture fonts off and lays the
    // words out again: the centre word is 30 high right afterwards, where the picture font had
    // made it 20.
    s.cloud->setFont_Col_Sizes(desc, kRedCColor, 8, 9, 10, 11, 30);
    EXPECT_FALSE(s.cloud->usePictureFonts);
    EXPECT_EQ(s.cloud->fontSize, 8);
    const CRect centre = s.word("AAAA").rect;
    EXPECT_EQ(centre.bottom - centre.top, 30) << "the level heights are the sizes";
    // Two selected tags without a common preset: AAAA the centre word, CCCC on a level-3 line.
    s.tag("AAAA").selected = s.tag("CCCC").selected = true;
    s.cloud->applyFilter();
    s.cloud->setupListView();
    // Level 3 stands for size 11, so the size 30 found below can only come from the selection.
    EXPECT_EQ(s.record("CCCC")->fontIndex, 3);
    const std::vector<std::string> texts = vstguitest::only(drawCalls(s.cloud), {"drawText"});
    ASSERT_EQ(texts.size(), 2u) << "the two selected words";
    for (const std::string& t : texts)
        EXPECT_NE(t.find("\"Arial\" 30"), std::string::npos) << t;
    // Unselected words keep their level's size.
    s.tag("AAAA").selected = s.tag("CCCC").selected = false;
    s.cloud->applyFilter();
    s.cloud->setupListView();
    const std::vector<std::string> all = vstguitest::only(drawCalls(s.cloud), {"drawText"});
    ASSERT_EQ(all.size(), 3u);
    // The texts come in draw order: AAAA at level 4 with size 30, then BBBB at level 3 with size
    // 11.
    EXPECT_NE(all[0].find("\"Arial\" 30"), std::string::npos) << all[0];
    EXPECT_NE(all[1].find("\"Arial\" 11"), std::string::npos) << all[1];
    // Gives up the reference the test got from new.
    desc->forget();
}

TEST(TQPresetTagCloud, SelectedWordsUseTheSelectionFontsAndDecorationsWhenSet) {
    DrawScene s;
    s.tag("AAAA").selected = true;
    s.cloud->applyFilter();
    s.cloud->setupListView();
    EXPECT_EQ(blits(s.calls()).size(), 4u) << "without selection font: the level font, no decorations";
    // The selection font's glyphs are 5 wide against 10 in the level font. The layout isn't run
    // again, so the word's rect keeps its 40 pixels.
    s.cloud->selectedCentreFont = s.font(5, 20);
    CBitmap* left = new CBitmap(*s.frame, 7, 9);
    CBitmap* right = new CBitmap(*s.frame, 7, 9);
    // Handed to the scene, whose destructor releases them with the font strips.
    s.strips.push_back(left);
    s.strips.push_back(right);
    s.cloud->centreDecorLeft = left;
    s.cloud->centreDecorRight = right;
    const CRect r = s.word("AAAA").rect;
    const std::vector<std::string> b = blits(s.calls());
    // Four glyphs first, then the left and the right decoration.
    ASSERT_EQ(b.size(), 6u);
    // The decorations sit against the word's rect and not its drawn text: the left one ends at the
    // rect's left edge, 7 pixels wide, and the right one starts at its right edge.
    EXPECT_EQ(b[4].substr(0, b[4].find(" from")), std::to_string(r.left - 7) + " " + std::to_string(r.top) + " 7 9");
    EXPECT_EQ(b[5].substr(0, b[5].find(" from")), std::to_string(r.right) + " " + std::to_string(r.top) + " 7 9");
}

// ----------------------------------------------------------------------------------------------
// Text spiral

TEST(TQPresetTagCloud, SpiralCentresASingleWordFiveWiderThanItsText) {
    LayoutScene s;
    s.useTags({{"AAAA", 3}});
    // The spiral is called directly, replacing the positions the list layout would give.
    s.cloud->setupTextSpiral();
    // 4 x 10 + 5 = 45 wide, 20 high: x = 200 - 22, y = 100 - 10.
    EXPECT_EQ(s.rel(s.word("AAAA").rect), (CRect{178, 90, 223, 110}));
    EXPECT_EQ(s.record("AAAA")->fontIndex, 4);
}

TEST(TQPresetTagCloud, SpiralStepsTheLevelsDownTwoWordsAtATime) {
    LayoutScene s;
    std::vector<std::pair<std::string, int>> tags;
    // The name doubles a letter and adds a small one that changes after 26 words, AAa to ZZa and
    // then AAb, so names stay unique. Ten tags get the falling counts 40 to 31. The other twenty
    // have no presets and so no record.
    for (int i = 0; i < 30; ++i)
        tags.push_back({std::string(2, char('A' + i % 26)) + char('a' + i / 26), i < 10 ? 40 - i : 0});
    s.useTags(tags);
    ASSERT_EQ(s.cloud->drawOrder.size(), 10u);
    s.cloud->setupTextSpiral();
    std::vector<int> levels;
    std::set<long> heights;
    for (const Record& r : s.cloud->drawOrder) {
        levels.push_back(r.fontIndex);
        const CRect& rect = s.cloud->tagInfos[size_t(r.index)].rect;
        heights.insert(rect.bottom - rect.top);
    }
    // The centre word and the first pair are at level 4, then each further pair goes one level
    // down, and the tenth word is alone at level 0.
    EXPECT_EQ(levels, (std::vector<int>{4, 4, 4, 3, 3, 2, 2, 1, 1, 0}));
    // Levels 2, 1 and 0 share the height 12, so five levels give three heights.
    EXPECT_EQ(heights, (std::set<long>{12, 16, 20})) << "the level heights; ring step 0";
}

TEST(TQPresetTagCloud, SpiralTopRowStepsEightUpAndSevenDownInTurn) {
    LayoutScene s;
    // 60 words keep level 4 (20 high, 10 a glyph): a centre word of four 50-pixel glyphs (205 wide)
    // at x 200 - 102 = 98 leaves room for six 25-wide words before the right bound 303.
    s.s4->glyphWidths['@' - 32] = 50;
    std::vector<std::pair<std::string, int>> tags = {{"@@@@", 200}};
    // The counts fall from 99 to 41, all distinct and below 200, so the draw order is fixed and
    // the wide word comes first.
    for (int i = 1; i < 60; ++i)
        tags.push_back({std::string(1, char('A' + i % 26)) + char('a' + i / 26), 100 - i});
    s.useTags(tags);
    s.cloud->setupTextSpiral();
    // The row's positions are derived from this rect, so the test stops here if it is off.
    ASSERT_EQ(s.rel(s.word("@@@@").rect), (CRect{98, 90, 303, 110}));
    std::vector<CRect> row;
    for (size_t i = 1; i <= 6; ++i)
        row.push_back(s.rel(s.cloud->tagInfos[size_t(s.cloud->drawOrder[i].index)].rect));
    // The first top is 90 - (20 + 18); each next word starts 8 after the previous one's right edge.
    const std::vector<CRect> expected = {{106, 52, 131, 72}, {139, 44, 164, 64}, {172, 51, 197, 71},
                                         {205, 43, 230, 63}, {238, 50, 263, 70}, {271, 42, 296, 62}};
    // The first word starts at 98 + 8 = 106, and the tops go 52, 44, 51, 43, 50, 42. A seventh
    // word would start at 296 + 8 = 304, past the bound of 303, so the row ends after six.
    EXPECT_EQ(row, expected);
}

TEST(TQPresetTagCloud, SpiralOfSixtyWordsKeepsLevelFourAndShrinksPerRing) {
    LayoutScene s;
    std::vector<std::pair<std::string, int>> tags;
    for (int i = 0; i < 60; ++i)
        tags.push_back({std::string(1, char('A' + i % 26)) + char('a' + i / 26), 100 - i});
    s.useTags(tags);
    s.cloud->setupTextSpiral();
    std::vector<long> heights;
    for (const Record& r : s.cloud->drawOrder) {
        // The level stays at 4 while the rect shrinks, so the height is taken from the rect and
        // not from the level's font.
        EXPECT_EQ(r.fontIndex, 4);
        const CRect& rect = s.cloud->tagInfos[size_t(r.index)].rect;
        heights.push_back(rect.bottom - rect.top);
    }
    EXPECT_EQ(heights.front(), 20);
    // Words of one ring share a height and the next ring is one pixel lower, so neighbours in draw
    // order differ by 0 or 1 and the height doesn't rise again.
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_TRUE(heights[i] == heights[i - 1] || heights[i] == heights[i - 1] - 1) << i;
    EXPECT_LT(heights.back(), 20) << "at least one ring shrank";
}
