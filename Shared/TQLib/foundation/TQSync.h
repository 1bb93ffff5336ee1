/*
 * Defines the numbering of note values and the list types, and declares the functions that turn
 * them into samples, knob values and text. Enum values double as table indices, so their order
 * matters as much as their names. A TQSyncList is a plain record around a raw array;
 * TQPowerSyncList derives three filtered copies from one, and DefSyncListCreator builds and frees
 * a fixed set of both.
 */
#pragma once
// Tempo-synchronised note values: the master table, knob mappings, grid distances, the sync
// lists with their straight / triplet / dotted split, and the library's default lists.

class TQSystemInfo;

// clang-format off
enum TQSyncTypes : int {
    // Values 0 to 8 are straight, 9 to 16 triplets and 17 to 24 dotted. The value and name tables
    // and the split in createByFullSyncList depend on these ranges.
    kSyncOff = 0, kSync1_1, kSync1_2, kSync1_4, kSync1_8, kSync1_16, kSync1_32, kSync1_64, kSync1_128,
    kSync1_1T, kSync1_2T, kSync1_4T, kSync1_8T, kSync1_16T, kSync1_32T, kSync1_64T, kSync1_128T,
    kSync1_1P, kSync1_2P, kSync1_4P, kSync1_8P, kSync1_16P, kSync1_32P, kSync1_64P, kSync1_128P,
    kNumSyncTypes
};
// clang-format on

enum SyncStraight4to32 : int { kStraight1_4 = 0, kStraight1_8, kStraight1_16, kStraight1_32 };

// Straight and triplet forms alternate, and the conversions rely on this parity.
enum Sync4to32withTriplets : int {
    kTrip1_4 = 0,
    kTrip1_4T,
    kTrip1_8,
    kTrip1_8T,
    kTrip1_16,
    kTrip1_16T,
    kTrip1_32,
    kTrip1_32T
};

enum SyncModi : int { kSyncModeStraight4to32 = 0, kSyncMode4to32withTriplets, kSyncModeComplete };

struct TQSyncEntry {
    double value;  // beats
    // Holds 15 characters and the terminating zero.
    char label[16];
};

struct TQSyncList {
    // No destructor frees this array, and copying the struct copies only the pointer, so one owner
    // must delete it.
    TQSyncEntry* entries;
    unsigned count;
    float countF;
    // One over count, or infinity for an empty list.
    float countInv;
};

class TQPowerSyncList {
public:
    TQPowerSyncList() = default;
    // A copy would delete the same derived lists a second time.
    TQPowerSyncList(const TQPowerSyncList&) = delete;
    TQPowerSyncList& operator=(const TQPowerSyncList&) = delete;
    ~TQPowerSyncList();

    void createByFullSyncList(TQSyncList* full);

    TQSyncList* full = nullptr;
    // The three derived lists are null until createByFullSyncList runs, and again after clear.
    TQSyncList* straight = nullptr;
    TQSyncList* withTriplets = nullptr;
    TQSyncList* withDotted = nullptr;

    // Frees the derived lists (the full list is not owned).
    void clear();
};

class DefSyncListCreator {
public:
    DefSyncListCreator();
    // P0 to P2 point to L0 to L2 of the same object, so a copied object would refer to the
    // original's lists.
    DefSyncListCreator(const DefSyncListCreator&) = delete;
    DefSyncListCreator& operator=(const DefSyncListCreator&) = delete;
    ~DefSyncListCreator();

    TQSyncList L0{};
    TQPowerSyncList P0;
    TQSyncList L1{};
    TQPowerSyncList P1;
    TQSyncList L2{};
    TQPowerSyncList P2;
    TQSyncList L3{}, L4{}, L5{}, L6{}, L7{}, L8{}, L9{}, L10{}, L11{};
};

// Master table.
double getSyncValue(TQSyncTypes t);
const char* getSyncName(TQSyncTypes t);
const double* getSyncValues();
// Overloaded on the enum type, so one number can mean different lengths: 1 is a whole note here,
// an eighth as SyncStraight4to32 and a quarter triplet as Sync4to32withTriplets.
double getSamplesForSync(TQSyncTypes t, TQSystemInfo& sys);
TQSyncTypes getCompleteWithOff(float x);
float getGenericCompleteWithOff(TQSyncTypes t);

SyncStraight4to32 getSyncStraight4to32(float x);
float getGenericSyncStraight4to32(SyncStraight4to32 v);
double getSamplesForSync(SyncStraight4to32 v, TQSystemInfo& sys);
TQSyncTypes getGlobalSync(SyncStraight4to32 v);

Sync4to32withTriplets getSync4to32withTriplets(float x);
float getGenericSync4to32withTriplets(Sync4to32withTriplets v);
double getSamplesForSync(Sync4to32withTriplets v, TQSystemInfo& sys);
TQSyncTypes getGlobalSync(Sync4to32withTriplets v);

float getGenericSyncValue(SyncModi mode, int v);
double getGenericSamplesForSync(TQSystemInfo& sys, SyncModi mode, int v);
const char* getSyncName(SyncModi mode, int v);

// Distances to the grid, in samples.
unsigned getSyncToNext(TQSyncTypes t, TQSystemInfo& sys);
unsigned syncToNext(TQSyncTypes t, TQSystemInfo& sys);
unsigned getSamplesToNext32(const TQSystemInfo& sys, double position);
unsigned getSamplesToNext16(const TQSystemInfo& sys, double position);
unsigned getSamplesToNext8(const TQSystemInfo& sys, double position);
unsigned getSamplesToNext4(const TQSystemInfo& sys, double position);
unsigned getSamplesToNext2(const TQSystemInfo& sys, double position);
unsigned getSamplesToNext1(const TQSystemInfo& sys, double position);

// The default lists built at load.
TQPowerSyncList* getDefaultPowerSyncList();
TQPowerSyncList* getDefaultPowerSyncListOneBeatNoP();
TQPowerSyncList* getDefaultPowerSyncListOneQuarterNoP();
TQSyncList* getSyncListSmallHalfTo128Straight();
TQSyncList* getSyncListSmallHalfTo128StraightWithTriplet();
TQSyncList* getSyncListSmallHalfTo128StraightWithOff();
TQSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff();
TQSyncList* getSyncListSmall2BeatsTo128StraightWithOff();
TQSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff();
TQSyncList* getSyncListHalfTo128StraightWithTPWithOff();
TQSyncList* getSyncListHalfTo128StraightWithTP();
TQSyncList* getDefList16tel();

// Sync-mode knob: modes 0 to 4 (3 has no meaning).
unsigned getSamplesForSyncModeDravik(unsigned mode, const TQSystemInfo& sys, float x);
// The sys argument is read only in mode 4 and may be null, which gives "." unless x is 0.
const char* getTextForSyncModeDravik(unsigned mode, float x, const TQSystemInfo* sys);
