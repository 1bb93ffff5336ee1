/*
 * Converts tempo-synchronised note lengths to and from knob positions, sample counts and display
 * text. One table of lengths in whole notes, with a parallel table of names, feeds both the
 * conversions and the default lists, which store 4 times the table value, that is, beats. Tempo
 * and sample rate come from the TQSystemInfo that the caller passes in. The default lists in
 * defList must be built before the list getters' results or the sync-mode functions are used.
 */
#include "foundation/TQSync.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "foundation/TQLibStartup.h"
#include "foundation/TQSystemInfo.h"

namespace {

// Whole notes; the triplets hold the truncated decimals, "OFF" holds 0.25.
// clang-format off
constexpr double TQSyncValues[kNumSyncTypes] = {
    0.25,          1.0,           0.5,           0.25,        0.125,      0.0625,         0.03125,
    0.015625,      0.0078125,     0.666666,      0.33333333,  0.16666666, 0.08333333333,  0.04166666666,
    0.020833333,   0.01041666,    0.00520833333, 1.5,         0.75,       0.375,          0.1875,
    0.09375,       0.046875,      0.0234375,     0.01171875,
};
// clang-format on

// clang-format off
constexpr char TQSyncStrings[kNumSyncTypes][8] = {
    "OFF",  "1/1",   "1/2",   "1/4",   "1/8",    "1/16", "1/32", "1/64",  "1/128",
    "1/1T", "1/2T",  "1/4T",  "1/8T",  "1/16T",  "1/32T", "1/64T", "1/128T",
    "1/1P", "1/2P",  "1/4P",  "1/8P",  "1/16P",  "1/32P", "1/64P", "1/128P",
};
// clang-format on

int clampType(int t) { return t < 0 ? 0 : (t >= kNumSyncTypes ? kNumSyncTypes - 1 : t); }

// Truncation toward zero into the target range; NaN gives 0, values beyond the range saturate.
unsigned toU32(double v) {
    // The negated test also catches NaN, for which every ordered comparison is false.
    if (!(v > 0.0))
        return 0;
    // The limit is tested before the cast because converting an out-of-range double to an integer
    // is undefined behaviour.
    if (v >= 4294967295.0)
        return 4294967295u;
    return (unsigned)v;
}

// Signed counterpart of toU32: -1.9 gives -1, NaN gives 0, and both ends saturate.
int32_t toI32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)v;
}

// Knob position times a scale, truncated and limited to 0..maxIndex.
int knobIndex(float scaled, int maxIndex) {
    if (!(scaled > 0.0f))
        return 0;
    // Limiting the float first keeps a huge knob value from overflowing the int.
    if (scaled >= (float)maxIndex)
        return maxIndex;
    return (int)scaled;
}

// Keeps the three count fields in step: 16 entries give a reciprocal of 0.0625, an empty list
// gives infinity.
void setCount(TQSyncList& list, unsigned count) {
    list.count = count;
    list.countF = (float)count;
    list.countInv = count ? 1.0f / list.countF : std::numeric_limits<float>::infinity();
}

// Allocates at least one zeroed entry. The old pointer is overwritten, not freed, so the list must
// own nothing yet.
void allocList(TQSyncList& list, unsigned count) {
    list.entries = new TQSyncEntry[count ? count : 1]();
    setCount(list, count);
}

TQSyncList* newList(unsigned count) {
    auto* list = new TQSyncList{};
    allocList(*list, count);
    return list;
}

// Frees the entry array before the list that points to it, and accepts null.
void deleteList(TQSyncList* list) {
    if (!list)
        return;
    delete[] list->entries;
    delete list;
}

// Clearing the label and copying at most 15 characters keeps the last byte zero, so a longer label
// is cut but still terminated.
void setEntry(TQSyncEntry& e, const char* label, double beats) {
    e.value = beats;
    std::memset(e.label, 0, sizeof e.label);
    std::strncpy(e.label, label, sizeof e.label - 1);
}

// Fills entries from {label, beats} pairs starting at position `at`; returns the next position.
struct Item {
    const char* label;
    double beats;
};

// The caller must have allocated room for all the items, because the writes are not checked
// against list.count.
unsigned fill(TQSyncList& list, unsigned at, std::initializer_list<Item> items) {
    for (const Item& i : items)
        setEntry(list.entries[at++], i.label, i.beats);
    return at;
}

// The master entry t as a list entry (4 × its stored value).
Item master(int t) { return {TQSyncStrings[t], 4.0 * TQSyncValues[t]}; }

unsigned fillMasters(TQSyncList& list, unsigned at, std::initializer_list<int> types) {
    for (int t : types) {
        const Item i = master(t);
        setEntry(list.entries[at++], i.label, i.beats);
    }
    return at;
}

// Copies whole entries by value, so the lists share no memory afterwards; first = 1 drops a
// leading "Off".
void copyEntries(TQSyncList& to, unsigned at, const TQSyncList& from, unsigned first = 0) {
    for (unsigned i = first; i < from.count; ++i)
        to.entries[at++] = from.entries[i];
}

// Initialised from a constexpr table, so these hold their values before any static object's
// constructor runs.
const double kWhole = TQSyncValues[kSync1_1];  // 1 whole note = 4 beats in the lists
const double kQuarter = TQSyncValues[kSync1_4];
const double kEighth = TQSyncValues[kSync1_8];
const double kSixteenth = TQSyncValues[kSync1_16];
const double kThirtySecond = TQSyncValues[kSync1_32];

// Both position and g are in beats. The part f of the current cell is used up, which leaves g - f
// * g: position 1.25 with g = 1.0 at 22050 samples per beat gives 0.75 × 22050 = 16537.5, returned
// as 16537.
unsigned samplesToNextGrid(const TQSystemInfo& sys, double position, double g) {
    const double q = position / g;
    const double f = q - std::trunc(q);
    // Exactly on a grid line the distance is 0, whereas getSyncToNext returns a full interval
    // there.
    if (f == 0.0)
        return 0;
    return toU32((g - f * g) * sys.samplesPerBeatExact);
}

// Row 0 is for sync mode 2, row 1 for mode 4. Callers receive a pointer into it, so the next call
// for the same mode overwrites their string.
char text[2][64];

// 750 prints as "750 ms", 1500 as "1.50 s" and 12345 as "12.3 s". The size 64 must match the rows
// of text.
void formatMs(char* out, float ms) {
    if (ms < 1000.0f)
        std::snprintf(out, 64, "%3.0f ms", ms);
    else if (ms < 10000.0f)
        std::snprintf(out, 64, "%2.2f s", ms * 0.001);
    else
        std::snprintf(out, 64, "%2.1f s", ms * 0.001);
}

}  // namespace

// ---- master table ----

double getSyncValue(TQSyncTypes t) { return TQSyncValues[clampType(t)]; }

const char* getSyncName(TQSyncTypes t) { return TQSyncStrings[clampType(t)]; }

const double* getSyncValues() { return TQSyncValues; }

// At 22050 samples per beat a bar is 88200, so kSync1_8 gives 88200 × 0.125 = 11025. kSyncOff
// gives one beat, from its stored 0.25.
double getSamplesForSync(TQSyncTypes t, TQSystemInfo& sys) {
    const float bar = sys.samplesPerBeat * 4.0f;
    return (double)bar * TQSyncValues[clampType(t)];
}

// The scale just under 25 reaches all 25 types: 0.5 gives 12.375, so type 12, and 1.0 gives 24.75,
// so type 24.
TQSyncTypes getCompleteWithOff(float x) { return (TQSyncTypes)knobIndex(x * 24.75f, 24); }

float getGenericCompleteWithOff(TQSyncTypes t) { return (float)t * 0.04f; }

SyncStraight4to32 getSyncStraight4to32(float x) { return (SyncStraight4to32)knobIndex(x * 3.96f, 3); }

float getGenericSyncStraight4to32(SyncStraight4to32 v) { return (float)v * 0.25f; }

// Reads one place past the enum value and takes the number as beats, not whole notes: kStraight1_4
// finds 1.0 and kStraight1_8 finds 0.5.
double getSamplesForSync(SyncStraight4to32 v, TQSystemInfo& sys) {
    const int i = v < 0 ? 0 : (v > 3 ? 3 : (int)v);
    return (double)sys.samplesPerBeat * TQSyncValues[i + 1];
}

TQSyncTypes getGlobalSync(SyncStraight4to32 v) {
    const int i = v < 0 ? 0 : (v > 3 ? 3 : (int)v);
    return (TQSyncTypes)(i + 3);
}

Sync4to32withTriplets getSync4to32withTriplets(float x) { return (Sync4to32withTriplets)knobIndex(x * 7.92f, 7); }

float getGenericSync4to32withTriplets(Sync4to32withTriplets v) { return (float)v * 0.125f; }

// Even values are straight and odd ones triplets, so i / 2 picks the note size for both. kTrip1_8
// (2) reads index 2, 0.5 beats; kTrip1_8T (3) reads index 12, 0.08333 of a bar.
double getSamplesForSync(Sync4to32withTriplets v, TQSystemInfo& sys) {
    const int i = (int)v;
    if (i < 0)
        return 0.0;
    if (i % 2 == 0)
        return 1 + i / 2 < kNumSyncTypes ? (double)sys.samplesPerBeat * TQSyncValues[1 + i / 2] : 0.0;
    if (i <= 7)
        return (double)(sys.samplesPerBeat * 4.0f) * TQSyncValues[11 + i / 2];
    return 0.0;
}

// Same even and odd split, with straight notes starting at master type 3 and triplets at 11:
// kTrip1_16 (4) gives 5, kTrip1_16T (5) gives 13.
TQSyncTypes getGlobalSync(Sync4to32withTriplets v) {
    const int i = (int)v;
    if (i < 0)
        return kSyncOff;
    if (i % 2 == 0)
        return i / 2 + 3 < kNumSyncTypes ? (TQSyncTypes)(i / 2 + 3) : kSyncOff;
    if (i <= 7)
        return (TQSyncTypes)(11 + i / 2);
    return kSyncOff;
}

// Each factor is one over the number of choices in the mode: 4, 8 or 25.
float getGenericSyncValue(SyncModi mode, int v) {
    switch (mode) {
    case kSyncModeStraight4to32: return (float)v * 0.25f;
    case kSyncMode4to32withTriplets: return (float)v * 0.125f;
    case kSyncModeComplete: return (float)v * 0.04f;
    default: return 0.0f;
    }
}

double getGenericSamplesForSync(TQSystemInfo& sys, SyncModi mode, int v) {
    switch (mode) {
    case kSyncModeStraight4to32: return getSamplesForSync((SyncStraight4to32)v, sys);
    case kSyncMode4to32withTriplets: return getSamplesForSync((Sync4to32withTriplets)v, sys);
    default: return 0.0;
    }
}

const char* getSyncName(SyncModi, int v) { return TQSyncStrings[clampType(v)]; }

// ---- grid distances ----

unsigned getSyncToNext(TQSyncTypes t, TQSystemInfo& sys) {
    // L is the interval in beats and q the position in intervals, so 1 - q + trunc(q) is the share
    // still to come. With kSync1_4 at 22050 samples per beat, position 2.25 gives 16537 and 2.0
    // gives the full 22050.
    const double L = TQSyncValues[clampType(t)] * 4.0;
    const double q = sys.songPositionExact / L;
    return toU32((double)sys.samplesPerBeat * L * (1.0 - q + std::trunc(q)));
}

unsigned syncToNext(TQSyncTypes t, TQSystemInfo& sys) {
    const double p = sys.songPositionExact;
    const int32_t b = toI32(p);
    // k is the beat within a four-beat bar and s, below, the unused part of the current beat.
    const int32_t k = b % 4;
    const double f = p - std::trunc(p);
    const double y = f + k;
    const double d = std::trunc(y) - y;
    double s = 1.0 + d;
    double extra = 0.0;
    // In the first half of a beat the next eighth comes before the next beat: at fraction 0.2, s
    // drops from 0.8 to 0.3.
    if (t == kSync1_8 && s > 0.5)
        s = d + 0.5;
    else if (t == kSync1_2 && b % 2 == 0)
        extra = sys.samplesPerBeatExact;
    else if (t == kSync1_1)
        extra = (3 - k) * sys.samplesPerBeatExact;
    // Position 5.25 with kSync1_1 has k = 1 and s = 0.75, and adds 2 beats to reach beat 8. Going
    // through toI32 caps the result at 2147483647.
    return (unsigned)toI32((double)sys.samplesPerBeat * s + extra);
}

unsigned getSamplesToNext32(const TQSystemInfo& sys, double position) {
    return samplesToNextGrid(sys, position, 0.125);
}
unsigned getSamplesToNext16(const TQSystemInfo& sys, double position) { return samplesToNextGrid(sys, position, 0.25); }
unsigned getSamplesToNext8(const TQSystemInfo& sys, double position) { return samplesToNextGrid(sys, position, 0.5); }
unsigned getSamplesToNext4(const TQSystemInfo& sys, double position) { return samplesToNextGrid(sys, position, 1.0); }
unsigned getSamplesToNext2(const TQSystemInfo& sys, double position) { return samplesToNextGrid(sys, position, 2.0); }
unsigned getSamplesToNext1(const TQSystemInfo& sys, double position) { return samplesToNextGrid(sys, position, 4.0); }

// ---- lists ----

TQPowerSyncList::~TQPowerSyncList() { clear(); }

// Nulling the pointers makes a second call harmless, as when ~DefSyncListCreator clears a list
// before its own destructor does. The full pointer stays as it was.
void TQPowerSyncList::clear() {
    deleteList(straight);
    deleteList(withTriplets);
    deleteList(withDotted);
    straight = withTriplets = withDotted = nullptr;
}

// Keeps a pointer to source but copies its entries, so a later change to source needs a new call.
// A null source gives three empty lists.
void TQPowerSyncList::createByFullSyncList(TQSyncList* source) {
    clear();
    full = source;
    enum Kind { kNone, kStraight, kTriplet, kDotted };
    // Exact comparison works because the lists hold 4 times a table value, and scaling by 4 and
    // back by 0.25 loses nothing in binary. "Off" and lengths such as 2 bars match no table value
    // and are left out of the derived lists.
    auto classify = [](double beats) {
        const double x = beats * 0.25;
        for (int i = 0; i <= 8; ++i)
            if (x == TQSyncValues[i])
                return kStraight;
        for (int i = 9; i <= 16; ++i)
            if (x == TQSyncValues[i])
                return kTriplet;
        for (int i = 17; i <= 24; ++i)
            if (x == TQSyncValues[i])
                return kDotted;
        return kNone;
    };
    // The first pass counts so that the arrays get their exact size, and the second must classify
    // alike to stay inside them. L0 has 6 straight and 6 dotted entries, so its lists get 6, 6 and
    // 12.
    unsigned nS = 0, nT = 0, nD = 0;
    const unsigned n = source ? source->count : 0;
    for (unsigned i = 0; i < n; ++i) {
        switch (classify(source->entries[i].value)) {
        case kStraight: ++nS; break;
        case kTriplet: ++nT; break;
        case kDotted: ++nD; break;
        default: break;
        }
    }
    straight = newList(nS);
    withTriplets = newList(nS + nT);
    withDotted = newList(nS + nD);
    unsigned s = 0, t = 0, d = 0;
    for (unsigned i = 0; i < n; ++i) {
        const TQSyncEntry& e = source->entries[i];
        switch (classify(e.value)) {
        case kStraight:
            straight->entries[s++] = e;
            withTriplets->entries[t++] = e;
            withDotted->entries[d++] = e;
            break;
        case kTriplet: withTriplets->entries[t++] = e; break;
        case kDotted: withDotted->entries[d++] = e; break;
        default: break;
        }
    }
}

DefSyncListCreator::DefSyncListCreator() {
    // Each size must cover what is filled in below: L8, for example, takes 5 entries of its own
    // plus the 14 of L4, so 19.
    allocList(L0, 16);
    allocList(L1, 16);
    allocList(L2, 10);
    allocList(L3, 7);
    allocList(L4, 14);
    allocList(L5, 8);
    allocList(L6, 15);
    allocList(L7, 10);
    allocList(L8, 19);
    allocList(L9, 22);
    allocList(L10, 21);
    allocList(L11, 9);

    const double bar = 4.0 * kWhole;
    // "3//8" is 3 × 4 × 0.125 = 1.5 beats, or 0.375 whole notes, which equals kSync1_4P and
    // therefore counts as dotted.
    fill(L0, 0,
         {{"Off", 0.0},
          {"4 bars", 4 * bar},
          {"3 bars", 3 * bar},
          {"2 bars", 2 * bar},
          {"1.5 bars", 1.5 * bar},
          {"bar", bar},
          {"3//4 bar", 3 * 4.0 * kQuarter},
          {"1//2 bar", 2 * 4.0 * kQuarter},
          {"3//8", 3 * 4.0 * kEighth},
          {"1/4", 4.0 * kQuarter},
          {"3//16", 3 * 4.0 * kSixteenth},
          {"1//8", 4.0 * kEighth},
          {"3//32", 3 * 4.0 * kThirtySecond},
          {"1//16", 4.0 * kSixteenth},
          {"3//64", 1.5 * 4.0 * kThirtySecond},
          {"1//32", 4.0 * kThirtySecond}});
    // The split reads finished entries, so it has to follow the fill.
    P0.createByFullSyncList(&L0);

    unsigned at = fill(L1, 0, {{"bar", bar}});
    fillMasters(L1, at,
                {kSync1_1T, kSync1_2, kSync1_2T, kSync1_4, kSync1_4T, kSync1_8, kSync1_8T, kSync1_16, kSync1_16T,
                 kSync1_32, kSync1_32T, kSync1_64, kSync1_64T, kSync1_128, kSync1_128T});
    P1.createByFullSyncList(&L1);

    fillMasters(
        L2, 0,
        {kSync1_2, kSync1_2T, kSync1_4, kSync1_4T, kSync1_8, kSync1_8T, kSync1_16, kSync1_16T, kSync1_32, kSync1_32T});
    P2.createByFullSyncList(&L2);

    fillMasters(L3, 0, {kSync1_2, kSync1_4, kSync1_8, kSync1_16, kSync1_32, kSync1_64, kSync1_128});
    fillMasters(L4, 0,
                {kSync1_2, kSync1_2T, kSync1_4, kSync1_4T, kSync1_8, kSync1_8T, kSync1_16, kSync1_16T, kSync1_32,
                 kSync1_32T, kSync1_64, kSync1_64T, kSync1_128, kSync1_128T});
    // L3 and L4 must be complete here, because L5, L6 and L8 copy from them.
    at = fill(L5, 0, {{"Off", 0.0}});
    copyEntries(L5, at, L3);
    at = fill(L6, 0, {{"Off", 0.0}});
    copyEntries(L6, at, L4);
    at = fill(L7, 0, {{"Off", 0.0}, {"2 bars", 2 * bar}, {"bar", bar}});
    fillMasters(L7, at, {kSync1_2, kSync1_4, kSync1_8, kSync1_16, kSync1_32, kSync1_64, kSync1_128});
    at = fill(
        L8, 0,
        {{"Off", 0.0}, {"2 bars", 2 * bar}, {"1.5 bars", 1.5 * bar}, {"bar", bar}, {"0.75 bar", 3 * 4.0 * kQuarter}});
    copyEntries(L8, at, L4);
    at = fill(L9, 0, {{"Off", 0.0}});
    fillMasters(L9, at, {kSync1_2P,  kSync1_2,   kSync1_2T,  kSync1_4P,  kSync1_4,    kSync1_4T,  kSync1_8P,
                         kSync1_8,   kSync1_8T,  kSync1_16P, kSync1_16,  kSync1_16T,  kSync1_32P, kSync1_32,
                         kSync1_32T, kSync1_64P, kSync1_64,  kSync1_64T, kSync1_128P, kSync1_128, kSync1_128T});
    copyEntries(L10, 0, L9, 1);
    const double s16 = 4.0 * kSixteenth;
    fill(L11, 0,
         {{"1//16", s16},
          {"2//16", 2 * s16},
          {"3//16", 3 * s16},
          {"4//16", 4 * s16},
          {"6//16", 6 * s16},
          {"8//16", 8 * s16},
          {"10//16", 10 * s16},
          {"12//16", 12 * s16},
          {"16//16", 16 * s16}});
}

// Each list is reset to empty after its array is freed, so no dangling pointer remains. The
// destructors of P0 to P2 run after this body and find null lists.
DefSyncListCreator::~DefSyncListCreator() {
    TQSyncList* tail[] = {&L11, &L10, &L9, &L8, &L7, &L6, &L5, &L4, &L3};
    for (TQSyncList* l : tail)
        delete[] l->entries;
    P2.clear();
    delete[] L2.entries;
    P1.clear();
    delete[] L1.entries;
    P0.clear();
    delete[] L0.entries;
    for (TQSyncList* l : {&L0, &L1, &L2, &L3, &L4, &L5, &L6, &L7, &L8, &L9, &L10, &L11})
        *l = TQSyncList{};
}

// The getters return pointers into defList: the caller must not free them, and a change made
// through one is seen by every other user.
TQPowerSyncList* getDefaultPowerSyncList() { return &defList.P0; }
TQPowerSyncList* getDefaultPowerSyncListOneBeatNoP() { return &defList.P1; }
TQPowerSyncList* getDefaultPowerSyncListOneQuarterNoP() { return &defList.P2; }
TQSyncList* getSyncListSmallHalfTo128Straight() { return &defList.L3; }
TQSyncList* getSyncListSmallHalfTo128StraightWithTriplet() { return &defList.L4; }
TQSyncList* getSyncListSmallHalfTo128StraightWithOff() { return &defList.L5; }
TQSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff() { return &defList.L6; }
TQSyncList* getSyncListSmall2BeatsTo128StraightWithOff() { return &defList.L7; }
TQSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff() { return &defList.L8; }
TQSyncList* getSyncListHalfTo128StraightWithTPWithOff() { return &defList.L9; }
TQSyncList* getSyncListHalfTo128StraightWithTP() { return &defList.L10; }
TQSyncList* getDefList16tel() { return &defList.L11; }

// ---- sync-mode knob ----

namespace {
unsigned listIndex(const TQSyncList& list, float x) {
    // Adding 0.5 before truncation rounds to the nearest entry: with the 7 entries of L3, x = 0.4
    // gives 2.9, so index 2.
    const float pos = (list.countF - 1.0f) * x + 0.5f;
    return (unsigned)knobIndex(pos, (int)list.count - 1);
}
}  // namespace

unsigned getSamplesForSyncModeDravik(unsigned mode, const TQSystemInfo& sys, float x) {
    switch (mode) {
    case 0:
    case 1: {
        const TQSyncList& list = mode == 0 ? defList.L3 : defList.L10;
        return toU32(sys.samplesPerBeatExact * list.entries[listIndex(list, x)].value);
    }
    case 2: {
        // The time falls from one second at x = 0 to a floor of 2 ms, 88 samples at 44100 Hz.
        const int32_t a = toI32((1.0f - x) * sys.sampleRate);
        const int32_t b = toI32(sys.sampleRate * 0.002);
        return (unsigned)(a > b ? a : b);
    }
    case 4: {
        // Runs linearly from a half note at x = 0 to 10 ms at x = 1. With 44100 and 441 samples, x
        // = 0.5 gives 22270.5, cut to 22270.
        const int32_t a = toI32(sys.samplesPerBeatExact * defList.L3.entries[0].value);
        const int32_t b = toI32(sys.sampleRate * 0.01);
        return toU32((float)(b - a) * x + (float)a);
    }
    default: return 0;
    }
}

// Follows the same mode rules and list index as getSamplesForSyncModeDravik, so text and length
// agree; a change to one must be made in both.
const char* getTextForSyncModeDravik(unsigned mode, float x, const TQSystemInfo* sys) {
    switch (mode) {
    case 0:
    case 1: {
        const TQSyncList& list = mode == 0 ? defList.L3 : defList.L10;
        return list.entries[listIndex(list, x)].label;
    }
    case 2: {
        float ms = 1000.0f - x * 1000.0f;
        // The negated test also turns NaN into 2 ms.
        if (!(ms > 2.0f))
            ms = 2.0f;
        formatMs(text[0], ms);
        return text[0];
    }
    case 4: {
        // At x = 0 the length is exactly the half note, so its name is shown and sys is not
        // needed.
        if (x == 0.0f)
            return defList.L3.entries[0].label;
        if (!sys || !(sys->sampleRate > 0.0f))
            return ".";
        const int32_t a = toI32(sys->samplesPerBeatExact * defList.L3.entries[0].value);
        const int32_t b = toI32(sys->sampleRate * 0.01);
        // Repeats the sample calculation before converting to time: 22270 samples at 44100 Hz are
        // 504.99 ms, shown as "505 ms".
        const int32_t len = toI32((float)(b - a) * x + (float)a);
        formatMs(text[1], (float)len * 1000.0f / sys->sampleRate);
        return text[1];
    }
    default: return ".";
    }
}
