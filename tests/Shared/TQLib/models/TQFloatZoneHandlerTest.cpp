// The float zone handler: its lo, hi and key tables after every kind of change, and its offsets.
#include <gtest/gtest.h>

#include <vector>

#include "ZoneFixture.h"
#include "models/TQFloatZoneHandler.h"

using zonetest::addRanges;
using zonetest::fillChunk;
using FloatZoneHandler = zonetest::ZoneTest;

namespace {

std::vector<unsigned long> keyTable(const TQFloatZoneHandler& h) {
    std::vector<unsigned long> out;
    for (unsigned long key = 0; key < 128; ++key)
        out.push_back(h.getZoneIdxForKey(key));
    return out;
}

// Zone numbers per key: number n over keys lo to hi, 0 elsewhere.
std::vector<unsigned long> expectedTable(std::initializer_list<std::tuple<int, int, unsigned long>> runs) {
    std::vector<unsigned long> out(128, 0);
    for (auto [lo, hi, n] : runs)
        for (int key = lo; key <= hi; ++key)
            out[key] = n;
    return out;
}

}  // namespace

TEST_F(FloatZoneHandler, FloatTablesFollowEveryChangeOfTheZones) {
    TQFloatZoneHandler h(&context, 0, true);
    // The zones end up ordered by low key, not by order of adding, so 0 to 11 becomes number 1.
    // Key numbers count from 1 because 0 means no zone, while zoneLo and zoneHi count from 0:
    // number 2 is found at index 1.
    addRanges(h, {{24, 35}, {0, 11}});
    EXPECT_EQ(keyTable(h), expectedTable({{0, 11, 1}, {24, 35, 2}}));
    EXPECT_EQ(h.zoneCount.load(), 2.0f);
    EXPECT_EQ(h.zoneLo[1].load(), 24.0f);
    EXPECT_EQ(h.zoneHi[1].load(), 35.0f);

    h.zones[0]->setHi(13);  // a zone's setter rebuilds the tables
    EXPECT_EQ(keyTable(h), expectedTable({{0, 13, 1}, {24, 35, 2}}));

    // The first argument lands in zoneLo and the second in zoneHi.
    h.zones[1]->setHiLoKey(30, 20);  // hi below lo: its lo and hi are entered, no key
    EXPECT_EQ(keyTable(h), expectedTable({{0, 13, 1}}));
    EXPECT_EQ(h.zoneLo[1].load(), 30.0f);
    EXPECT_EQ(h.zoneHi[1].load(), 20.0f);
    EXPECT_EQ(h.zoneCount.load(), 2.0f);

    h.remZone(h.zones[0]);
    EXPECT_EQ(h.zoneCount.load(), 1.0f);

    h.clearZones(false);
    EXPECT_EQ(keyTable(h), expectedTable({}));
    EXPECT_EQ(h.zoneCount.load(), 0.0f);
    EXPECT_EQ(h.getZoneIdxForKey(500), 0u);
}

TEST_F(FloatZoneHandler, FloatTablesHoldOnlyKeysAndZonesTheyHaveRoomFor) {
    TQFloatZoneHandler h(&context, 0, true);
    TQChunk chunk;
    // The key table takes just the parts within 0 to 127, so -5 to 2 fills keys 0 to 2 and 120 to
    // 140 fills 120 to 127, while zoneHi keeps the unclipped 140.
    fillChunk(chunk, {1, 520860, 2, 0, 0, 120, 140, 0, 0, -5, 2});
    ASSERT_EQ(h.read(chunk, false), 1);
    EXPECT_EQ(keyTable(h), expectedTable({{0, 2, 1}, {120, 127, 2}}));
    EXPECT_EQ(h.zoneHi[1].load(), 140.0f);

    TQFloatZoneHandler many(&context, 0, true);
    // With 130 one-key zones the count stops at 128; the 128th zone holds key 127 and sits at
    // index 127.
    for (int i = 0; i < 130; ++i)
        addRanges(many, {{i, i}});
    EXPECT_EQ(many.zoneCount.load(), 128.0f);
    EXPECT_EQ(many.getZoneIdxForKey(127), 128u);
    EXPECT_EQ(many.zoneLo[127].load(), 127.0f);
}

TEST_F(FloatZoneHandler, FloatHandlerOffsetsPickTheViewsFrames) {
    TQFloatZoneHandler h(&context, 0, true);
    EXPECT_EQ(h.getViewOffset(0), 1) << "the view offset starts at 0";
    h.viewOffset = 2;
    EXPECT_EQ(h.getViewOffset(0), 0);
    EXPECT_EQ(h.getViewOffset(2), 1);
    EXPECT_EQ(h.getStateOffset(), 0);
    // A negative offset is stored unchanged but reads back as 0.
    h.setStateOffset(-3);
    EXPECT_EQ(h.stateOffset, -3);
    EXPECT_EQ(h.getStateOffset(), 0);
    h.setStateOffset(2);
    EXPECT_EQ(h.getStateOffset(), 2);
    // The base handler still answers 0 after the setter, and for a key without a zone it gives -1
    // as unsigned long where the float handler gives 0.
    TQZoneHandler plain(&context, 0, true);
    plain.setStateOffset(2);
    EXPECT_EQ(plain.getStateOffset(), 0);
    EXPECT_EQ(plain.getViewOffset(0), 0);
    EXPECT_EQ(plain.getZoneIdxForKey(3), static_cast<unsigned long>(-1));
}
