// Prints entries of the library's constant tables.
//   tq-tables <table> [index] [index]
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/ChordAnalyse.h"
#include "foundation/TQFilterTables.h"
#include "foundation/TQMusicTables.h"
#include "foundation/TQPrimeTables.h"
#include "foundation/TQSlopeTable.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQWaveTables.h"
#include "Platform/cli/ToolCli.h"

namespace {

// A table name and one or two indexes select what is printed, with one branch of main for each
// kind of table. A branch checks its indexes against the table's range before it reads, since the
// lookups themselves are plain array or getter accesses. Wrong arguments end in a usage error
// through fail, with the expected range in the text when an index is at fault. The note and
// semitone tables belong to a TQSystemInfo built for the purpose; the others come from the
// library's getters.
const char* const kUsage =
    "usage: tq-tables <table> [index...]\n"
    "  note <0..193>          note frequency (index = MIDI note + 36): value delta\n"
    "  semitone <0..256>      semitone factor (index = 128 + semitones): value delta\n"
    "  prime <0..4591>        prime list entry\n"
    "  prime-index <0..44099> largest prime not above n, and its position in the prime list\n"
    "  sync <L0..L11>         labels and lengths in beats of a default sync list\n"
    "  sync-type <0..24>      master sync label and length in whole notes\n"
    "  wave <0..8> <0..1024>  waveform sample\n"
    "  wavestep <0..8> <0..1024> waveform difference\n"
    "  filter1 <0..120>, filter2 <0..120>  filter curve pair: value delta\n"
    "  slope <0..127> <0..128> slope table entry\n"
    "  scale <0..33>          scale name and offsets\n"
    "  chord <0..11>          chord name\n"
    "  cc <-3..127>           MIDI controller name\n"
    "  svf <0..127>           state-variable filter coefficient of a note\n";

int fail(const std::string& message) { return toolcli::usageError("tq-tables", message.c_str(), kUsage); }

// Must name the same tables as the branches in main. A table missing here would still print, but a
// surplus argument to it would be ignored without a message.
bool tableKnown(const std::string& table) {
    for (const char* name : {"note", "semitone", "prime", "prime-index", "sync", "sync-type", "wave", "wavestep",
                             "filter1", "filter2", "slope", "scale", "chord", "cc", "svf"})
        if (table == name)
            return true;
    return false;
}

// The order of the array defines the numbers the user types: "L3" or "l3" gives the fourth list,
// getSyncListSmallHalfTo128Straight. A list added or removed needs the upper bound of 11 below,
// and the range shown in the messages, changed with it. Returns null for a missing or wrong name.
const TQSyncList* syncList(const char* name) {
    TQSyncList* lists[] = {
        getDefaultPowerSyncList()->full,
        getDefaultPowerSyncListOneBeatNoP()->full,
        getDefaultPowerSyncListOneQuarterNoP()->full,
        getSyncListSmallHalfTo128Straight(),
        getSyncListSmallHalfTo128StraightWithTriplet(),
        getSyncListSmallHalfTo128StraightWithOff(),
        getSyncListSmallHalfTo128StraightWithTripletWithOff(),
        getSyncListSmall2BeatsTo128StraightWithOff(),
        getSyncListSmall2BeatsTo128StraightWithTripletWithOff(),
        getSyncListHalfTo128StraightWithTPWithOff(),
        getSyncListHalfTo128StraightWithTP(),
        getDefList16tel(),
    };
    long i;
    // The null test must come first, since the later ones read the name. i is set by parseLong and
    // is used only once that has succeeded.
    if (!name || (name[0] != 'L' && name[0] != 'l') || !toolcli::parseLong(name + 1, 0, 11, i))
        return nullptr;
    return lists[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return fail("no table given");
    const std::string table = argv[1];
    // The indexes each table takes; an unknown table is refused below.
    const int indexes = table == "wave" || table == "wavestep" || table == "slope" ? 2 : 1;
    // "prime 3 4" has argc 4, more than 2 + 1, so "4" is reported; "wave 3 4" may have both. An
    // unknown table is let past, so that the user hears about the table name and not about its
    // arguments.
    if (argc > 2 + indexes && tableKnown(table))
        return fail("unexpected argument '" + std::string(argv[2 + indexes]) + "'");
    const char* a = argc > 2 ? argv[2] : nullptr;
    const char* b = argc > 3 ? argv[3] : nullptr;
    long i = 0, j = 0;
    // Hands back the status of fail, so a branch can return it directly.
    auto bad = [&](const char* what) { return fail("bad or missing index for " + table + " (expected " + what + ")"); };

    if (table == "note" || table == "semitone") {
        const bool note = table == "note";
        // The note index is shifted by 36: MIDI note 69 is entry 105, and entry 0 is note -36. For
        // semitones the middle entry, 128, stands for no shift.
        if (!toolcli::parseLong(a, 0, note ? 193 : 256, i))
            return bad(note ? "0..193" : "0..256");
        TQSystemInfo sys(1, nullptr, nullptr, nullptr);
        const TQValueDelta& e = note ? sys.noteFrequencies[i] : sys.semitoneFactors[i];
        std::printf("%.8g %.8g\n", e.value, e.delta);
    } else if (table == "prime") {
        // The upper bound is included in the range, and here it lies one above the prime count,
        // unlike the other bounds, which stop at the count minus 1.
        if (!toolcli::parseLong(a, 0, kTQPrimeCount + 1, i))
            return bad("0..4591");
        std::printf("%.8g\n", getPrime4590()[i]);
    } else if (table == "prime-index") {
        if (!toolcli::parseLong(a, 0, kTQPrimeIndexLength - 1, i))
            return bad("0..44099");
        // This table holds positions in the prime list, not primes, so a second lookup is needed.
        // For 10 the first gives the position of 7, and the second gives 7 itself.
        const int position = (int)getPrime44100()[i];
        std::printf("%.8g (position %d)\n", getPrime4590()[position], position);
    } else if (table == "sync") {
        const TQSyncList* list = syncList(a);
        if (!list)
            return bad("L0..L11");
        for (unsigned k = 0; k < list->count; ++k)
            std::printf("%s\t%.12g\n", list->entries[k].label, list->entries[k].value);
    } else if (table == "sync-type") {
        // The check also keeps the casts below within the values of the enum.
        if (!toolcli::parseLong(a, 0, kNumSyncTypes - 1, i))
            return bad("0..24");
        std::printf("%s\t%.12g\n", getSyncName((TQSyncTypes)i), getSyncValue((TQSyncTypes)i));
    } else if (table == "wave" || table == "wavestep") {
        if (!toolcli::parseLong(a, 0, kTQWaveRows - 1, i) || !toolcli::parseLong(b, 0, kTQWaveLength - 1, j))
            return bad("row 0..8 and entry 0..1024");
        const float* row = table == "wave" ? getTable((unsigned)i) : getTableStep((unsigned)i);
        std::printf("%.6f\n", row[j]);
    } else if (table == "filter1" || table == "filter2") {
        if (!toolcli::parseLong(a, 0, 120, i))
            return bad("0..120");
        // Value and delta alternate in one flat array: entry i is at 2 * i and 2 * i + 1, so entry
        // 120 reads elements 240 and 241.
        const float* f = table == "filter1" ? get121Filter1() : get121Filter2();
        std::printf("%.8g %.8g\n", f[2 * i], f[2 * i + 1]);
    } else if (table == "slope") {
        if (!toolcli::parseLong(a, 0, 127, i) || !toolcli::parseLong(b, 0, 128, j))
            return bad("curve 0..127 and entry 0..128");
        float** slope = getStandartSlopeTable();
        // The arguments were right in this case, so it returns 1 without the usage text.
        if (!slope) {
            std::fprintf(stderr, "tq-tables: the slope table is not built\n");
            return 1;
        }
        std::printf("%.8g\n", slope[i][j]);
    } else if (table == "scale") {
        if (!toolcli::parseLong(a, 0, kTQNumScales - 1, i))
            return bad("0..33");
        std::printf("%s:", getScaleName((int)i));
        // A scale row is printed as 13 offsets on the same line as its name.
        for (int k = 0; k < 13; ++k)
            std::printf(" %d", getScaleRow((int)i)[k]);
        std::printf("\n");
    } else if (table == "chord") {
        if (!toolcli::parseLong(a, 0, 11, i))
            return bad("0..11");
        std::printf("%s\n", getChordName((unsigned)i));
    } else if (table == "cc") {
        // Three entries lie below zero, so the index has to stay signed all the way to the getter.
        // The quotes in the output make an empty name visible.
        if (!toolcli::parseLong(a, -3, 127, i))
            return bad("-3..127");
        std::printf("\"%s\"\n", getCCNameVirtual((int)i));
    } else if (table == "svf") {
        if (!toolcli::parseLong(a, 0, 127, i))
            return bad("0..127");
        std::printf("%.6f\n", getSVF88200()[i]);
    } else {
        // Reached with surplus arguments too, because the count check above skips unknown tables.
        return fail("unknown table \"" + table + "\"");
    }
    return 0;
}
