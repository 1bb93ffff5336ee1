/*
 * Checks how sync types, knob positions and song positions become names, beat values and sample
 * counts. The tests build a TQSystemInfo at its defaults of 44100 Hz and 120 BPM, so a beat is
 * 22050 samples and a whole note 88200, the figures behind the expected lengths. Master table
 * values are fractions of a whole note, while TQSyncList values count beats, so a half note is 0.5
 * in one and 2.0 in the other. Tests about distances set songPositionExact, in beats, before they
 * ask for the samples left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {
// Copies the labels in list order, so one vector comparison checks count, order and text together.
// The list must not be null.
std::vector<std::string> labels(const TQSyncList* list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->count; ++i)
        out.push_back(list->entries[i].label);
    return out;
}
}  // namespace

// A length is 88200 times the table value, unrounded. The triplet's stored decimals show through:
// 88200 x 0.16666666 is 14699.9994, not 14700, so replacing them with exact thirds would break
// this test.
TEST(TQSync, MasterTableLengthsAt120Bpm) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(getSamplesForSync(kSync1_4, sys), 22050.0);
    // "OFF" holds 0.25 in the table, so it yields a quarter note and not zero.
    EXPECT_EQ(getSamplesForSync(kSyncOff, sys), 22050.0);
    EXPECT_EQ(getSamplesForSync(kSync1_4T, sys), 88200.0 * 0.16666666);
    EXPECT_NE(getSamplesForSync(kSync1_4T, sys), 14700.0);
    EXPECT_STREQ(getSyncName(kSync1_128T), "1/128T");
    EXPECT_STREQ(getSyncName(kSyncOff), "OFF");
    EXPECT_EQ(getSyncValue(kSync1_1T), 0.666666);
    EXPECT_EQ(getSyncValues()[24], 0.01171875);
}

// A type outside the master table, the count of types itself among them, reads the nearest end
// of the table: below it "OFF" (0.25), above it "1/128P" (0.01171875), in every reader of the table.
TEST(TQSync, TypesOutsideTheTableReadItsEnds) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);  // 22050 samples a beat, at position 0
    // The type is a plain int so that the rows can hold numbers with no enumerator, such as -1.
    const struct {
        int type;
        double value;
        const char* name;
    } cases[] = {{-1, 0.25, "OFF"},
                 {kSyncOff, 0.25, "OFF"},
                 {kSync1_128P, 0.01171875, "1/128P"},
                 {kNumSyncTypes, 0.01171875, "1/128P"},
                 {kNumSyncTypes + 1, 0.01171875, "1/128P"}};
    for (const auto& c : cases) {
        const auto t = (TQSyncTypes)c.type;
        EXPECT_EQ(getSyncValue(t), c.value) << c.type;
        EXPECT_STREQ(getSyncName(t), c.name) << c.type;
        EXPECT_STREQ(getSyncName(kSyncModeComplete, c.type), c.name) << c.type;
        EXPECT_EQ(getSamplesForSync(t, sys), 88200.0 * c.value) << c.type;
        // A whole length ahead from position 0: 4 x value beats.
        EXPECT_EQ(getSyncToNext(t, sys), (unsigned)(22050.0 * 4.0 * c.value)) << c.type;
    }
}

// A knob position becomes an index, and full scale lands on the last one: 24, 3 and 7 for tables
// of 25, 4 and 8 entries.
TEST(TQSync, KnobMappingsAndTheirLimits) {
    EXPECT_EQ(getCompleteWithOff(1.0f), 24);
    EXPECT_EQ(getSyncStraight4to32(1.0f), 3);
    EXPECT_EQ(getSync4to32withTriplets(1.0f), 7);
    // The round trip is not exact: type 5 comes back as 4, so a stored knob value can't be relied
    // on to restore its type.
    EXPECT_EQ(getCompleteWithOff(getGenericCompleteWithOff((TQSyncTypes)5)), 4);
    // Knob values outside 0..1 (or not a number) stay inside the tables.
    EXPECT_EQ(getCompleteWithOff(3.0f), 24);
    EXPECT_EQ(getCompleteWithOff(-1.0f), 0);
    EXPECT_EQ(getCompleteWithOff(NAN), 0);
    EXPECT_EQ(getSyncStraight4to32(2.0f), 3);
    EXPECT_EQ(getSync4to32withTriplets(-0.5f), 0);
    // The way back divides by the number of entries, not by the last index: 2/4 is 0.5 here and
    // 7/8 is 0.875 below, so the last entry does not map to 1.
    EXPECT_EQ(getGenericSyncStraight4to32(kStraight1_16), 0.5f);
    EXPECT_EQ(getGenericSync4to32withTriplets(kTrip1_32T), 0.875f);
    EXPECT_EQ(getGenericSyncValue(kSyncModeComplete, 5), 5 * 0.04f);
    // 7 is not a known mode, and the answer is 0 whatever the index.
    EXPECT_EQ(getGenericSyncValue((SyncModi)7, 5), 0.0f);
}

// The two short selections have enums of their own; getGlobalSync translates them to master types.
// Straight lengths are beats times 22050, so 1/32 is 0.125 beats.
TEST(TQSync, StraightAndTripletSelections) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(getSamplesForSync(kStraight1_4, sys), 22050.0 * 1.0);
    EXPECT_EQ(getSamplesForSync(kStraight1_32, sys), 22050.0 * 0.125);
    EXPECT_EQ(getGlobalSync(kStraight1_8), kSync1_8);
    EXPECT_EQ(getSamplesForSync(kTrip1_8, sys), 22050.0 * 0.5);
    EXPECT_EQ(getSamplesForSync(kTrip1_8T, sys), 88200.0 * 0.08333333333);
    EXPECT_EQ(getGlobalSync(kTrip1_16T), kSync1_16T);
    EXPECT_EQ(getGlobalSync(kTrip1_32), kSync1_32);
    // An unknown selection maps to kSyncOff, but its own length is 0. Going through getGlobalSync
    // first would give 22050 instead, the length stored for "OFF".
    EXPECT_EQ(getGlobalSync((Sync4to32withTriplets)9), kSyncOff);
    EXPECT_EQ(getSamplesForSync((Sync4to32withTriplets)9, sys), 0.0);
    EXPECT_EQ(getGenericSamplesForSync(sys, kSyncModeStraight4to32, 0), 22050.0);
    // The complete mode yields no length through this call, unlike getSamplesForSync with a master
    // type.
    EXPECT_EQ(getGenericSamplesForSync(sys, kSyncModeComplete, 3), 0.0);
    // Index 12 is far beyond the straight selection's last index, 3, so the name can't come from
    // that four-entry selection.
    EXPECT_STREQ(getSyncName(kSyncModeStraight4to32, 12), "1/8T");
}

// The grid starts at beat 0 and fractions of a sample are dropped. From 5.25 the next whole note
// is at beat 8: 2.75 x 22050 = 60637.5 gives 60637. Exactly on a grid line syncToNext returns a
// full length, so 6.0 with 1/4 gives 22050, not 0.
TEST(TQSync, DistancesToTheGrid) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    // clang-format off
    struct Case {
        double position;
        TQSyncTypes type;
        unsigned expected;
    } cases[] = {
        {5.25, kSync1_1, 60637}, {5.25, kSync1_2, 16537}, {5.25, kSync1_8, 5512},
        {5.25, kSync1_4, 16537}, {6.0, kSync1_4, 22050},  {6.0, kSync1_2, 44100},
        {4.75, kSync1_8, 5512},  {4.0, kSync1_1, 88200},
    };
    // clang-format on
    for (const Case& c : cases) {
        sys.songPositionExact = c.position;
        EXPECT_EQ(syncToNext(c.type, sys), c.expected) << c.position << " type " << c.type;
    }
    sys.songPositionExact = 6.0;
    EXPECT_EQ(getSyncToNext(kSync1_4, sys), 22050u);
    sys.songPositionExact = 5.0;
    EXPECT_EQ(getSyncToNext(kSync1_1, sys), 66150u);  // 3 beats to bar 8

    // Unlike syncToNext, the getSamplesToNext functions return 0 on a grid line. They take the
    // position as an argument, so the songPositionExact set above plays no part.
    EXPECT_EQ(getSamplesToNext4(sys, 6.0), 0u);
    EXPECT_EQ(getSamplesToNext2(sys, 3.0), 22050u);
    EXPECT_EQ(getSamplesToNext2(sys, 4.0), 0u);
    EXPECT_EQ(getSamplesToNext1(sys, 5.0), 66150u);
    EXPECT_EQ(getSamplesToNext32(sys, 0.0625), 1378u);  // 0.0625 beats left: 1378.125
    // The next sixteenth after 1.1 is at 1.25; 0.15 x 22050 = 3307.5 is cut to 3307.
    EXPECT_EQ(getSamplesToNext16(sys, 1.1), 3307u);
    EXPECT_EQ(getSamplesToNext8(sys, 0.25), 5512u);

    sys.songPositionExact = 1e300;  // far beyond any song: no overflow
    EXPECT_LE(syncToNext(kSync1_1, sys), 4294967295u);
}

TEST(TQSync, DefaultListsHoldTheirLabels) {
    EXPECT_EQ(
        labels(getSyncListSmall2BeatsTo128StraightWithTripletWithOff()),
        (std::vector<std::string>{"Off", "2 bars", "1.5 bars", "bar", "0.75 bar", "1/2", "1/2T", "1/4", "1/4T", "1/8",
                                  "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T", "1/128", "1/128T"}));
    EXPECT_EQ(labels(getDefList16tel()), (std::vector<std::string>{"1//16", "2//16", "3//16", "4//16", "6//16", "8//16",
                                                                   "10//16", "12//16", "16//16"}));
    // The list with "Off" is the one without it, shifted by one: "1/2P" sits at index 1 here and
    // at 0 in l10. An index saved for one list selects a different entry in the other.
    const TQSyncList* l9 = getSyncListHalfTo128StraightWithTPWithOff();
    ASSERT_EQ(l9->count, 22u);
    EXPECT_STREQ(l9->entries[1].label, "1/2P");
    // Three beats: a dotted half is 1.5 x 2.
    EXPECT_EQ(l9->entries[1].value, 3.0);
    EXPECT_STREQ(l9->entries[21].label, "1/128T");
    const TQSyncList* l10 = getSyncListHalfTo128StraightWithTP();
    ASSERT_EQ(l10->count, 21u);
    EXPECT_STREQ(l10->entries[0].label, "1/2P");
    // countF and countInv are stored copies of the count as a float and its reciprocal, so they
    // must be updated whenever the count changes.
    EXPECT_EQ(l10->countF, 21.0f);
    EXPECT_EQ(l10->countInv, 1.0f / 21.0f);

    struct Count {
        const TQSyncList* list;
        unsigned count;
        const char* first;
    } counts[] = {
        {getSyncListSmallHalfTo128Straight(), 7, "1/2"},
        {getSyncListSmallHalfTo128StraightWithTriplet(), 14, "1/2"},
        {getSyncListSmallHalfTo128StraightWithOff(), 8, "Off"},
        {getSyncListSmallHalfTo128StraightWithTripletWithOff(), 15, "Off"},
        {getSyncListSmall2BeatsTo128StraightWithOff(), 10, "Off"},
        {getDefaultPowerSyncList()->full, 16, "Off"},
        {getDefaultPowerSyncListOneBeatNoP()->full, 16, "bar"},
        {getDefaultPowerSyncListOneQuarterNoP()->full, 10, "1/2"},
    };
    for (const Count& c : counts) {
        EXPECT_EQ(c.list->count, c.count);
        EXPECT_STREQ(c.list->entries[0].label, c.first);
    }
    const TQSyncList* l0 = getDefaultPowerSyncList()->full;
    EXPECT_STREQ(l0->entries[6].label, "3//4 bar");
    EXPECT_EQ(l0->entries[1].value, 16.0);
    // Entry 14 is "3//64": 4 x 3/64 = 0.1875 beats.
    EXPECT_EQ(l0->entries[14].value, 0.1875);
    EXPECT_EQ(getSyncListSmallHalfTo128StraightWithTriplet()->entries[1].value, 4.0 * 0.33333333);
}

// A power list derives three lists from its full one, keeping the full list's order. "Off" and the
// lengths above "1.5 bars" are dropped: 16 full entries leave 12 in withDotted.
TEST(TQSync, PowerListsSplitByMasterValue) {
    const TQPowerSyncList* p0 = getDefaultPowerSyncList();
    EXPECT_EQ(labels(p0->straight), (std::vector<std::string>{"bar", "1//2 bar", "1/4", "1//8", "1//16", "1//32"}));
    // The default full list has no triplets, so withTriplets holds just the straight entries.
    EXPECT_EQ(labels(p0->withTriplets), labels(p0->straight));
    EXPECT_EQ(labels(p0->withDotted),
              (std::vector<std::string>{"1.5 bars", "bar", "3//4 bar", "1//2 bar", "3//8", "1/4", "3//16", "1//8",
                                        "3//32", "1//16", "3//64", "1//32"}));
    const TQPowerSyncList* p1 = getDefaultPowerSyncListOneBeatNoP();
    EXPECT_EQ(p1->straight->count, 8u);
    // withTriplets includes the straight entries too: 8 straight and 8 triplets. With no dotted
    // entries in the full list, withDotted falls back to the same 8 straight ones.
    EXPECT_EQ(p1->withTriplets->count, 16u);
    EXPECT_EQ(p1->withDotted->count, 8u);
    const TQPowerSyncList* p2 = getDefaultPowerSyncListOneQuarterNoP();
    EXPECT_EQ(p2->straight->count, 5u);
    EXPECT_EQ(p2->withTriplets->count, 10u);
    EXPECT_EQ(p2->withDotted->count, 5u);

    // An empty derived list reports an infinite inverse count.
    TQSyncEntry only[1] = {{16.0, "4 bars"}};
    // 16 beats are four whole notes, longer than the master table reaches, so none of the derived
    // lists takes the entry. The fields after the entries are count, countF and countInv.
    TQSyncList full{only, 1, 1.0f, 1.0f};
    TQPowerSyncList own;
    own.createByFullSyncList(&full);
    EXPECT_EQ(own.straight->count, 0u);
    // The reciprocal is taken even for a count of 0, so callers must check count before they
    // multiply by countInv.
    EXPECT_TRUE(std::isinf(own.straight->countInv));
    own.createByFullSyncList(&full);  // rebuilding frees the earlier lists
    EXPECT_EQ(own.withDotted->count, 0u);
}

// Modes 0 and 1 pick note lengths, 2 and 4 also give times, and other modes return 0 samples and
// ".". Knob values beyond 0..1 are clamped in mode 0. Turning the knob up shortens the result.
// Mode 2 ends at 2 ms, 88.2 samples cut to 88. Mode 4 ends at 10 ms, and its middle is (1000 + 10)
// / 2 = 505 ms, 22270.5 samples cut to 22270.
TEST(TQSync, SyncModeKnob) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    // clang-format off
    struct Case {
        unsigned mode;
        float x;
        unsigned samples;
        const char* text;
    } cases[] = {
        {0, 0.0f, 44100, "1/2"},   {0, 1.0f, 689, "1/128"},   {0, 5.0f, 689, "1/128"},
        {0, -3.0f, 44100, "1/2"},  {1, 1.0f, 459, "1/128T"},  {1, 0.0f, 66150, "1/2P"},
        {2, 1.0f, 88, "  2 ms"},   {2, 0.5f, 22050, "500 ms"}, {2, 0.0f, 44100, "1.00 s"},
        {4, 1.0f, 441, " 10 ms"},  {4, 0.5f, 22270, "505 ms"}, {4, 0.0f, 44100, "1/2"},
        {3, 0.5f, 0, "."},         {9, 0.5f, 0, "."},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(getSamplesForSyncModeDravik(c.mode, sys, c.x), c.samples) << c.mode << " " << c.x;
        EXPECT_STREQ(getTextForSyncModeDravik(c.mode, c.x, &sys), c.text) << c.mode << " " << c.x;
    }
    // Without a context, mode 4 falls back to the text used for unknown modes.
    EXPECT_STREQ(getTextForSyncModeDravik(4, 0.5f, nullptr), ".");
}

// The sync knob in modes 0 and 1 rounds to the nearest list entry: i = trunc((count - 1) x + 0.5)
// over L3 (7 entries, "1/2" .. "1/128") and L10 (21 entries, "1/2P", "1/2", "1/2T", ...).
TEST(TQSync, SyncModeKnobRoundsToTheNearestEntry) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    // clang-format off
  struct Case {
    // Worked rows: in mode 0, 6 x 0.58 + 0.5 = 3.98 stays at entry 3, "1/16", while 0.59 gives
    // 4.04 and "1/32". In mode 1, 20 x 0.44 + 0.5 = 9.3 selects entry 9, "1/16P", 0.375 beats or
    // 8268 samples.
    unsigned mode;
    float x;
    const char* text;
    unsigned samples;  // 0: not checked (a triplet's stored decimals)
  } cases[] = {
      {0, 0.08f, "1/2", 44100},   {0, 0.09f, "1/4", 22050},  {0, 0.25f, "1/8", 11025},
      {0, 0.5f, "1/16", 5512},    {0, 0.58f, "1/16", 5512},  {0, 0.59f, "1/32", 2756},
      {1, 0.02f, "1/2P", 66150},  {1, 0.03f, "1/2", 44100},  {1, 0.08f, "1/2T", 0},
      {1, 0.07f, "1/2", 44100},   {1, 0.44f, "1/16P", 8268}, {1, 0.52f, "1/16", 5512},
  };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_STREQ(getTextForSyncModeDravik(c.mode, c.x, &sys), c.text) << c.mode << " " << c.x;
        if (c.samples) {
            EXPECT_EQ(getSamplesForSyncModeDravik(c.mode, sys, c.x), c.samples) << c.mode << " " << c.x;
        }
    }
}
