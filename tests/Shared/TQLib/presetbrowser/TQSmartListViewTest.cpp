// The tag list over the demo folder: the three kinds of rows and their order, the AND filter with
// its counts, the author and folder choice, the row layout in columns and its hit bands, drawing;
// and the helpers the list and the tag cloud share.
#include <gtest/gtest.h>

#include "BrowserSupport.h"
#include "presetbrowser/TQTagInfo.h"
#include "tools/support/PixelBitmap.h"

using namespace VSTGUI;
using namespace browsertest;

namespace {

// The list sits at (300, 20), 480 x 112: eight rows of 14 pixels per column.
constexpr long kLeft = 300, kTop = 20;

struct TagScene : Browser {
    TagScene() {
        results = addResults(10, kTop, 260, 140);
        tags = addTags(kLeft, kTop, 480, 112);
        tags->switchKind(TQSmartListView::kTags);
    }
    // A click on the middle of the row with that name.
    MouseResult click(const std::string& name) {
        for (size_t i = 0; i < tags->tagInfos.size(); ++i)
            if (tags->tagInfos[i].name == name) {
                const CRect r = tags->rowRect(i);
                return down(tags, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
        ADD_FAILURE() << "no row " << name;
        return kMouseNotHandled;
    }
    std::vector<std::string> rows() const { return drawnTexts(tags); }
    std::vector<uint32_t> sortedResult() const {
        std::vector<uint32_t> r = storage.result;
        std::sort(r.begin(), r.end());
        return r;
    }
    TQPresetResultList* results;
    TQSmartListView* tags;
};

std::vector<uint32_t> all(uint32_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

}  // namespace

TEST(TQSmartListView, TheRowsOfEachKindInTheirOrderWithTheirTotals) {
    TagScene s;
    // Counts from the demo table (python3: presets carrying each tag, each preset once).
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"BASS(12)", "DRONE(6)", "FX(7)", "KEYS(14)", "LEAD(7)", "PAD(9)",
                                                  "PLUCK(11)", "Warm(15)", "Zap(8)", "airy(15)", "dark(12)"}))
        << "byte order: Z before a";
    EXPECT_EQ(s.storage.result.size(), 40u) << "no tag selected: every preset";
    s.tags->switchKind(TQSmartListView::kAuthors);
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"Mira(11)", "anton(9)", "Zoe(10)", "Kai(10)"}))
        << "the storage's order: anton before Zoe";
    s.tags->switchKind(TQSmartListView::kFolders);
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"Ambient(14)", "Bass(12)", "Keys(14)"}));
    s.tags->switchKind(5);
    EXPECT_TRUE(s.tags->tagInfos.empty());
}

TEST(TQSmartListView, SelectedTagsFilterTogetherAndCountTheResultsPresets) {
    TagScene s;
    EXPECT_EQ(s.click("FX"), kMouseHandled);
    EXPECT_EQ(s.click("dark"), kMouseHandled);
    // Presets carrying FX and dark: nebula, Zed, Growl, Sub Drop.
    EXPECT_EQ(s.sortedResult(), (std::vector<uint32_t>{6, 11, 19, 22}));
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"BASS(2)", "DRONE(1)", "FX(4)", "KEYS(0)", "LEAD(0)", "PAD(0)",
                                                  "PLUCK(0)", "Warm(0)", "Zap(1)", "airy(0)", "dark(4)"}));
    EXPECT_EQ(s.click("KEYS"), kMouseHandled) << "a row with count 0 is hit but not selected";
    EXPECT_FALSE(s.tag("KEYS").selected);
    s.click("FX");
    EXPECT_EQ(s.storage.result.size(), 12u) << "dark alone";
    EXPECT_TRUE(s.listener.take().empty()) << "the list never tells its listener";
}

TEST(TQSmartListView, TwoTagsWithoutACommonPresetGiveNothingAndStillLetGo) {
    TagScene s;
    s.click("DRONE");
    s.click("PLUCK");
    EXPECT_FALSE(s.tag("PLUCK").selected) << "no DRONE preset carries PLUCK: its row counts 0";
    // Selected elsewhere (the tag cloud, or tags edited since).
    s.tag("PLUCK").selected = true;
    s.tags->applyFilter();
    EXPECT_TRUE(s.storage.result.empty());
    for (const TQTagInfo& info : s.tags->tagInfos)
        EXPECT_EQ(info.count, 0u) << info.name;
    s.click("DRONE");
    EXPECT_FALSE(s.tag("DRONE").selected);
    EXPECT_EQ(s.storage.result.size(), 11u) << "PLUCK alone";
    s.click("PLUCK");
    EXPECT_EQ(s.storage.result.size(), 40u);
}

TEST(TQSmartListView, ATagWhosePresetsWereRemovedIsDeselectedByTheNextFilter) {
    TagScene s;
    s.click("FX");
    s.click("dark");
    s.tag("FX").presets.clear();
    s.tags->applyFilter();
    EXPECT_FALSE(s.tag("FX").selected);
    EXPECT_EQ(s.storage.result.size(), 12u) << "dark alone";
}

TEST(TQSmartListView, AuthorsAndFoldersChooseOneEntryAndLetGoOfIt) {
    TagScene s;
    s.click("FX");  // stays selected in the storage, but the other kinds ignore it
    s.tags->switchKind(TQSmartListView::kAuthors);
    EXPECT_EQ(s.storage.result.size(), 40u);
    s.click("Zoe");
    EXPECT_EQ(s.tags->getValue(), 2.0f);
    EXPECT_EQ(s.tags->selectedName, "Zoe");
    EXPECT_EQ(s.sortedResult(), (std::vector<uint32_t>{3, 7, 10, 18, 21, 24, 26, 30, 33, 38}));
    s.click("Zoe");
    EXPECT_EQ(s.tags->getValue(), -1.0f);
    EXPECT_EQ(s.tags->selectedName, "NoThInG");
    EXPECT_EQ(s.sortedResult(), all(40));

    s.tags->switchKind(TQSmartListView::kFolders);
    s.click("Bass");
    EXPECT_EQ(s.sortedResult(), (std::vector<uint32_t>{14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    s.tags->setValue(3.0f);  // out of range
    s.tags->setResult(nullptr);
    EXPECT_EQ(s.tags->selectedName, "nOtHing");
    EXPECT_EQ(s.sortedResult(), all(40));
    // A folder that no longer exists gives an empty result.
    s.tags->setValue(1.0f);
    s.tags->selectedName = "Gone";
    s.tags->setResult(nullptr);
    EXPECT_TRUE(s.storage.result.empty());

    s.tags->switchKind(TQSmartListView::kTags);
    EXPECT_EQ(s.storage.result.size(), 7u) << "back in tag mode FX filters again";
    s.tags->resetFilter();
    EXPECT_FALSE(s.tag("FX").selected);
    EXPECT_EQ(s.storage.result.size(), 40u);
    EXPECT_EQ(s.tags->getValue(), -1.0f);
}

TEST(TQSmartListView, RowsFillColumnsTopDownAndTheUpperRowWinsABoundary) {
    TagScene s;
    s.storage.tags.clear();
    for (int i = 0; i < 30; ++i)
        s.storage.tags.push_back({"T" + std::to_string(100 + i), {uint32_t(i)}, false});
    CRect size{kLeft, kTop, kLeft + 400, kTop + 100};
    s.tags->setViewSize(size);
    s.tags->setupTagMap();
    EXPECT_EQ(s.tags->rowsPerColumn(), 7);
    EXPECT_EQ(s.tags->columns(), 5);
    EXPECT_EQ(s.tags->columnWidth(), 80);
    struct Case {
        CPoint p;
        long row;
    };
    for (const Case c : {Case{{kLeft, kTop}, 0}, Case{{kLeft + 10, kTop + 14}, 0}, Case{{kLeft + 10, kTop + 15}, 1},
                         Case{{kLeft + 80, kTop + 20}, 1}, Case{{kLeft + 81, kTop + 20}, 8},
                         Case{{kLeft + 330, kTop + 14}, 28}, Case{{kLeft + 330, kTop + 30}, -1}})
        EXPECT_EQ(s.tags->rowAt(c.p), c.row) << c.p.x << "," << c.p.y;
}

TEST(TQSmartListView, HeightsAndBitmapsThatWouldDivideByNothingAreHarmless) {
    TagScene s;
    s.panel->rowHeight = 0;  // counts as 1
    EXPECT_EQ(s.tags->rowsPerColumn(), 112);
    s.panel->rowHeight = 200;  // the list is lower than one row
    EXPECT_EQ(s.tags->rowsPerColumn(), 0);
    EXPECT_EQ(s.click("FX"), kMouseNotHandled);
    EXPECT_TRUE(drawnTexts(s.tags).empty());
    // Two columns without a separator bitmap draw no separator; with one it goes down the boundary.
    s.panel->rowHeight = 14;
    EXPECT_EQ(s.tags->columns(), 2);
    const size_t without = vstguitest::only(drawCalls(s.tags), {"drawImage"}).size();
    EXPECT_EQ(without, 0u);
    auto* separator = toolpixels::pixelBitmap(*s.frame, 2, 50, [](long, long) { return kWhiteCColor; });
    s.tags->separatorBitmap = separator;
    const std::vector<std::string> blits = guitest::blits(drawCalls(s.tags));
    separator->forget();
    // x = 300 + 240 - 4; copies at 20 and 70 whole, the last cut at the bottom - 2.
    EXPECT_EQ(blits,
              (std::vector<std::string>{"536 20 2 50 from 0 0", "536 70 2 50 from 0 0", "536 120 2 10 from 0 0"}));
}

TEST(TQSmartListViewHelpers, IntersectCountAndOrder) {
    struct Both {
        std::vector<unsigned> a, b, out;
    };
    for (const Both& c : {Both{{1, 3, 5, 7}, {3, 4, 5, 8}, {3, 5}}, Both{{}, {1}, {}}, Both{{2, 2, 9}, {2, 9}, {2, 9}},
                          Both{{1, 2}, {3, 4}, {}}}) {
        std::vector<unsigned> out = {42}, expected = {42};  // appended, not replaced
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        resultInBoth(c.a, c.b, out);
        EXPECT_EQ(out, expected);
    }
    std::vector<TQTagInfo> infos(3);
    infos[0].name = "PAD", infos[1].name = "pad", infos[2].name = "PA";
    raiseCount(infos, "PAD", "PAD", "X", "PA");
    EXPECT_EQ(infos[0].count, 1u) << "at most 1 per call";
    EXPECT_EQ(infos[1].count, 0u);
    EXPECT_EQ(infos[2].count, 1u);
    EXPECT_TRUE(MyTagDataSortalpha(infos[2], infos[0]));
    EXPECT_TRUE(MyTagDataSortalpha(infos[0], infos[1]));
    EXPECT_FALSE(MyTagDataSortalpha(infos[0], infos[0]));
    TQTagInfo high;
    high.name = "\xe9t\xe9";
    EXPECT_TRUE(MyTagDataSortalpha(infos[1], high)) << "bytes compare as unsigned";
}
