// The mapping editor: key and velocity mappings, files dropped from the desktop side by side, as
// one-key zones or stacked, texts that make no zone, the list form of a drop, clicks on overlapping
// zones, a zone dragged past the left edge, a double click, a graph without size, and a rompler
// built from dropped zones through its file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/TQLIB.h"
#include "models/views/TQMappingEditor.h"
#include "samples/TQRompler.h"
#include "support/SampleViewFixture.h"
#include "support/TestEnv.h"

using namespace VSTGUI;

namespace {

// A 254 x 127 graph at the origin (no scroll controls): two pixels a key, one a velocity step.
class MappingEditor : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        editor.zones = &rompler.zones;
    }
    // Paths of n short sound files named one, two, three...
    std::vector<std::string> soundFiles(int n) {
        static const char* const names[] = {"one", "two", "three", "four"};
        const auto dir = tqtest::makeTempDir("mapping");
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back((dir / (std::string(names[i]) + ".wav")).string());
            std::vector<float> wave(1000 + 100 * std::size_t(i));
            for (std::size_t k = 0; k < wave.size(); ++k)
                wave[k] = 0.5f * std::sin(0.1f * float(k));
            EXPECT_TRUE(sampleviews::writeWav(paths.back(), wave));
        }
        return paths;
    }
    // The zones as (lo key, hi key, lo velocity, hi velocity).
    std::vector<std::vector<int>> spans() const {
        std::vector<std::vector<int>> out;
        for (const auto& z : rompler.zones)
            out.push_back({z->lowKey, z->highKey, z->lowVelocity, z->highVelocity});
        return out;
    }
    // Drags items over the editor to (x, y) and drops them there.
    void dropAt(const std::vector<std::string>& items, long type, CCoord x, CCoord y) {
        sampleviews::Drag drag(items, type);
        editor.onDragEnter(&drag, {x, y});
        editor.onDragMove(&drag, {x, y});
        editor.onDrop(&drag, {x, y});
    }

    TQRompler rompler;
    TQMappingEditor editor{{0, 0, 254, 127}, nullptr, 1, nullptr, true};
};

}  // namespace

TEST_F(MappingEditor, MapsKeysAndVelocitiesOverTheGraph) {
    EXPECT_EQ(editor.keytopix(127), 254);
    EXPECT_EQ(editor.pixtokey(127), 63);
    EXPECT_EQ(editor.keytopix(10), 20);
    EXPECT_EQ(editor.pixtokey(21), 10);
    EXPECT_EQ(editor.velotopix(0), 127);
    EXPECT_EQ(editor.velotopix(127), 0);
    EXPECT_EQ(editor.pixtoVelo(27), 100);

    // With scroll controls the graph loses 14 pixels at the right and 12 at the bottom.
    TQMappingEditor barred({0, 0, 268, 139}, nullptr, 1, nullptr, false);
    EXPECT_EQ(barred.graph, (CRect{0, 0, 254, 127}));
    EXPECT_EQ(barred.keytopix(127), 254);
}

TEST_F(MappingEditor, FilesDroppedAtTheTopLieSideBySideAndTheFirstIsSelected) {
    dropAt(soundFiles(3), 0, editor.keytopix(10), 0);
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{10, 34, 0, 127}, {35, 59, 0, 127}, {60, 84, 0, 127}}));
    ASSERT_EQ(rompler.zones.size(), 3u);
    EXPECT_EQ(editor.selected, rompler.zones[0].get());
    EXPECT_FALSE(editor.dropPreview);
    const char* names[] = {"one", "two", "three"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rompler.zones[i]->rootKey, rompler.zones[i]->lowKey);
        EXPECT_EQ(rompler.zones[i]->sample.name, names[i]);
        EXPECT_EQ(rompler.zones[i]->sample.frames, 1000 + 100 * int(i));
        EXPECT_EQ(rompler.zones[i]->kind, TQSampleZone::kKind);
    }
}

TEST_F(MappingEditor, FilesDroppedAtTheBottomMakeOneKeyZones) {
    dropAt(soundFiles(3), 0, editor.keytopix(10), 127);
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{10, 10, 0, 127}, {11, 11, 0, 127}, {12, 12, 0, 127}}));
}

TEST_F(MappingEditor, StackedFilesShareOneKeyOnRisingVelocities) {
    editor.stackedDrop = true;
    dropAt(soundFiles(3), 0, editor.keytopix(40), 60);
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{40, 40, 1, 2}, {40, 40, 2, 3}, {40, 40, 3, 4}}));
}

TEST_F(MappingEditor, DroppedTextsMakeNoZones) {
    dropAt({"some words", "<vst-xml></vst-xml>"}, 2, 40, 0);
    EXPECT_TRUE(rompler.zones.empty());
    EXPECT_EQ(editor.selected, nullptr);
}

TEST_F(MappingEditor, AListDropPlacesZonesAndReportsThem) {
    const std::vector<std::string> files = soundFiles(2);
    const char* paths[] = {files[0].c_str(), files[1].c_str()};
    editor.listDropSpan = 3;
    editor.listDropRootOffset = 1;
    std::vector<TQSampleZone*> added;
    CPoint at{CCoord(editor.keytopix(20)), 50};
    EXPECT_TRUE(editor.onDrop(reinterpret_cast<void**>(const_cast<char**>(paths)), 2, 0, at, &added));
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{20, 23, 0, 127}, {24, 27, 0, 127}}));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], rompler.zones[1].get());
    EXPECT_EQ(rompler.zones[1]->rootKey, 25);
    EXPECT_EQ(rompler.zones[1]->sample.name, "two");
}

TEST_F(MappingEditor, TheLaterOfTwoOverlappingZonesTakesTheClick) {
    rompler.addZone(10, 30, nullptr);
    rompler.addZone(20, 40, nullptr);
    CPoint overlap{CCoord(editor.keytopix(25)), 60};
    EXPECT_EQ(editor.onMouseDown(overlap, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(editor.selected, rompler.zones[1].get());
    CPoint onlyFirst{CCoord(editor.keytopix(12)), 60};
    editor.onMouseDown(onlyFirst, kMouseLeft, 0);
    EXPECT_EQ(editor.selected, rompler.zones[0].get());
    CPoint nowhere{CCoord(editor.keytopix(100)), 60};
    editor.onMouseDown(nowhere, kMouseLeft, 0);
    EXPECT_EQ(editor.selected, nullptr);
}

TEST_F(MappingEditor, ADraggedZoneMovesWholeAndMayLeaveTheKeyboard) {
    TQSampleZone* zone = rompler.addZone(10, 20, nullptr);
    zone->rootKey = 15;
    zone->lowVelocity = 10;
    zone->highVelocity = 50;
    CPoint down{CCoord(editor.keytopix(12)), CCoord(editor.velotopix(40))};
    ASSERT_EQ(editor.onMouseDown(down, kMouseLeft, 0), kMouseHandled);
    ASSERT_EQ(editor.selected, zone);
    // 30 keys left, 20 velocity steps down; the top edge is hi velocity + 1, read back as hi velocity.
    CPoint left{down.x - 60, down.y + 20};
    EXPECT_EQ(editor.onMouseMoved(left, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{-20, -10, -9, 31}}));
    EXPECT_EQ(zone->rootKey, -15);
    EXPECT_FALSE(TQMappingEditor::inRange(*zone));  // drawn no more once it is wholly outside
    zone->highKey = 0;
    EXPECT_TRUE(TQMappingEditor::inRange(*zone));  // still drawn while a part is inside

    CPoint released{left.x + 100, left.y};
    editor.onMouseMoved(released, 0, 0);  // no button: no move
    EXPECT_EQ(zone->lowKey, -20);
}

TEST_F(MappingEditor, ADoubleClickMakesAnEmptyOneKeyZone) {
    CPoint at{CCoord(editor.keytopix(64)) + 1, 30};
    EXPECT_EQ(editor.onMouseDown(at, kMouseLeft | kMouseDoubleClick, 0), kMouseHandledNoTracking);
    EXPECT_EQ(spans(), (std::vector<std::vector<int>>{{64, 64, 0, 127}}));
    EXPECT_EQ(rompler.zones[0]->sample.frames, 0);
}

TEST_F(MappingEditor, AGraphWithoutSizeMapsToItsCornerAndTakesNoEdit) {
    TQMappingEditor flat({0, 0, 0, 0}, nullptr, 1, nullptr, true);
    flat.zones = &rompler.zones;
    EXPECT_EQ(flat.pixtokey(100), 0);
    EXPECT_EQ(flat.pixtoVelo(100), 0);
    CPoint at{0, 0};
    EXPECT_EQ(flat.onMouseDown(at, kMouseLeft | kMouseDoubleClick, 0), kMouseNotHandled);
    EXPECT_TRUE(rompler.zones.empty());
}

TEST_F(MappingEditor, ARomplerOfDroppedZonesSavesAndLoadsWithThem) {
    dropAt(soundFiles(3), 0, editor.keytopix(10), 0);
    const std::string file = (tqtest::makeTempDir("mappingrom") / "Dropped.tqr").string();
    ASSERT_TRUE(rompler.saveTQRom(file.c_str()));
    TQRompler back;
    ASSERT_TRUE(back.loadTQRom(file.c_str()));
    ASSERT_EQ(back.getZoneCount(), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.zones[i]->lowKey, rompler.zones[i]->lowKey);
        EXPECT_EQ(back.zones[i]->highKey, rompler.zones[i]->highKey);
        EXPECT_EQ(back.zones[i]->highVelocity, 127);
        EXPECT_EQ(back.zones[i]->sample.frames, rompler.zones[i]->sample.frames);
    }
}
