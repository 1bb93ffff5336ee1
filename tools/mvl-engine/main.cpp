// Constructs an engine without a host and prints its start state (`info`) or the values that the
// sample-rate set-up derives for a rate (`rate HZ`).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Answers every call of the engine to its host with 0, which lets a TQUniClient run with no
// plug-in host around it. main checks the command and its rate first, then sets the application
// name and builds the engine on this callback. printInfo only reads what construction left, while
// printRate sets a rate and then reads the values derived from it. For `info`, main goes on to
// list folder settings from the registry once the engine is destroyed.
VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

const char* const kUsage = "usage: mvl-engine info | rate HZ\n";

int usageError(const std::string& why) { return toolcli::usageError("mvl-engine", why.c_str(), kUsage); }

// The rates the engine's set-up takes; it keeps its previous rate for any other.
constexpr double kLowestRate = 11050.0, kHighestRate = 196000.0;

void printInfo(TQUniClient& e) {
    AEffect* a = e.getAeffect();
    // uniqueID packs four characters with the first in the top byte, so 0x41424344 prints as ABCD.
    // The closing 0 makes the array a string for %s.
    char id[5] = {(char)(a->uniqueID >> 24), (char)(a->uniqueID >> 16), (char)(a->uniqueID >> 8), (char)a->uniqueID, 0};
    std::printf("parameters %d\n", a->numParams);
    std::printf("programs %d\n", a->numPrograms);
    std::printf("id '%s'\n", id);
    std::printf("inputs %d outputs %d\n", a->numInputs, a->numOutputs);
    std::printf("flags%s%s%s\n", (a->flags & effFlagsCanReplacing) ? " replacing" : "",
                (a->flags & effFlagsProgramChunks) ? " chunks" : "", (a->flags & effFlagsHasEditor) ? " editor" : "");
    std::printf("requested program %d\n", e.requestedProgram.load());
    int movers = 0, mode1 = 0;
    // The comparison yields 1 or 0, so mode1 counts the movers in mode 1 while movers counts them
    // all.
    e.state.forEachMover([&](TQControlMover& m) {
        ++movers;
        mode1 += m.mode == 1;
    });
    std::printf("movers %d (mode 1: %d)\n", movers, mode1);
    std::printf("snapshot records %zu\n", e.lists.snapshots.size());
    std::printf("undo ids %zu\n", e.lists.undoIds.size());
    // Slots 0 and 88 are the two ends of the 89 host parameters. Their pointers are followed
    // directly, so registration must have filled both.
    std::printf("host 0 -> \"%s\"\n", e.lists.host[0]->name.c_str());
    std::printf("host 88 -> \"%s\"\n", e.lists.host[88]->name.c_str());
}

// hz has to lie within kLowestRate and kHighestRate: for any other rate the engine keeps its
// previous one, and the lines below would describe that instead. The call must also stay ahead of
// the prints, which read its results.
void printRate(TQUniClient& e, float hz) {
    e.setSampleRate(hz);
    const TQRateDerived& d = e.rate;
    // Nine significant digits tell any float from its neighbours, so the output of two runs can be
    // compared for exact equality.
    std::printf("sampleRate %.9g (context %.9g)\n", e.getSampleRate(), e.sysInfo.sampleRate);
    std::printf("rateRatio %.9g\n", e.sysInfo.rateRatio);
    std::printf("detectorDelayLength %d\n", d.detectorDelayLength);
    std::printf("reverbGroupLengths");
    for (int g = 0; g < 18; ++g)
        std::printf(" %d", d.reverbGroupLength[g]);
    std::printf("\nshimmerMask %d\n", d.shimmerMask);
    std::printf("delayAuxLength %d\ndelayRingLength %d\n", d.delayAuxLength, d.delayRingLength);
    std::printf("tenthSecondSamples %d\n", d.tenthSecondSamples);
    // The reciprocal is the number of steps from 0 to 1: a step of 0.001 prints as 1/1000.
    std::printf("bypassRampStep %.9g (1/%.0f)\n", d.bypassRampStep, 1.0f / d.bypassRampStep);
    std::printf("msPerSample %.9g\nengineSamplesPerMs %.9g\n", d.msPerSample, d.engineSamplesPerMs);
    std::printf("controlEnvCoefs %.9g %.9g\nrecordEnvCoefs %.9g %.9g\n", d.controlEnvCoefs[0], d.controlEnvCoefs[1],
                d.recordEnvCoefs[0], d.recordEnvCoefs[1]);
    std::printf("detectorBand0 %.9g %.9g %.9g %.9g\n", d.detectorBandB0[0], d.detectorBandB2[0], d.detectorBandA1[0],
                d.detectorBandA2[0]);
    std::printf("reverbShelfCoefs %.9g %.9g %.9g %.9g %.9g\n", d.reverbShelfCoefs[0], d.reverbShelfCoefs[1],
                d.reverbShelfCoefs[2], d.reverbShelfCoefs[3], d.reverbShelfCoefs[4]);
    std::printf("samplesPerBeat %.9g\nbufferSamples %.9g\n", e.sysInfo.samplesPerBeat, d.bufferSamples);
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    // Stays 0 for `info`, which makes no use of it.
    float hz = 0.0f;
    if (command == "rate") {
        if (argc < 3)
            return usageError("rate needs HZ");
        if (argc > 3)
            return usageError(std::string("unexpected argument '") + argv[3] + "'");
        char* end = nullptr;
        const double value = std::strtod(argv[2], &end);
        // The first test catches a text that does not start with a number, the second one with
        // something after it, such as 48000Hz.
        if (end == argv[2] || *end != 0)
            return usageError(std::string("not a rate: ") + argv[2]);
        // Both limits are allowed, so 11050 passes and 11049 does not. The negated form also
        // refuses nan, which strtod reads as a number but which fails every comparison.
        if (!(value >= kLowestRate && value <= kHighestRate))
            return usageError(std::string("rate ") + argv[2] + " is outside the engine's " +
                              std::to_string(long(kLowestRate)) + " to " + std::to_string(long(kHighestRate)) + " Hz");
        // Both limits are exact as floats, so rounding cannot carry an accepted value out of the
        // range.
        hz = float(value);
    } else if (command == "info") {
        if (argc > 2)
            return usageError(std::string("unexpected argument '") + argv[2] + "'");
    } else {
        return usageError("unknown command '" + command + "'");
    }
    TQLIB::setApplicationName("Morvelin");
    auto engine = std::unique_ptr<TQUniClient>(new TQUniClient(silentHost, 1, false));
    if (command == "info")
        printInfo(*engine);
    else
        printRate(*engine, hz);
    // Destroys the engine here and not at the end of main, so the settings are read with no engine
    // alive.
    engine.reset();
    if (command == "info") {
        TQRegistry registry("Morvelin");
        for (const char* key :
             {"installpath", "contentpath", "presetpath0", "presetsavepath0", "cc savepath", "audiofilepath"}) {
            // Declared inside the loop and cleared for each key, so text from the previous key
            // cannot show up under the next one.
            char value[1024] = {};
            registry.getkeyvalue(key, value, sizeof value);
            std::printf("setting %s = %s\n", key, value);
        }
    }
    return 0;
}
