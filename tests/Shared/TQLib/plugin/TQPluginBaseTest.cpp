/*
 * Checks TQPluginBase from both sides: through its own methods, and through the dispatcher and
 * host callback of its AEffect record. Where a host is used it is built before the plug-in,
 * because the constructor already calls back, and it is destroyed after it. A TestHost records
 * calls from unregistered plug-ins too, so tests that only count calls skip registerEffect, while
 * tests that need an answer register first. Some state outlives a single test: the statics of
 * SlowDisplayHost, the HOME variable and the preset version.
 */
#include "TestHost.h"
#include "tests/Shared/TQLib/foundation/RecordingUndoClient.h"

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQUndoManager.h"
#include "plugin/TQMidiDevices.h"
#include "plugin/TQPluginBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class Plugin : public TQPluginBase {
public:
    // The flag goes straight to the base class. updateParameterNames reaches the host only if it
    // was true, so a plug-in built with the default stays silent there.
    explicit Plugin(audioMasterCallback host, bool flag = false) : TQPluginBase(host, 2, 4, flag) {}
    void processReplacing(float**, float**, int) override {}
};

// Returns the code for one vendor string. The query made by the constructor comes before
// registration and gets no string, so the record is registered and evaluateVendor is called to ask
// again. Without registerEffect the second query would fail in the same way and the result would
// say nothing about the vendor.
int vendorCodeFor(const std::string& vendor) {
    tqtest::TestHost host;
    host.vendor = vendor;
    Plugin p(&tqtest::TestHost::callback);
    host.registerEffect(p.getAeffect());
    p.evaluateVendor();
    return p.getHostVendorCode();
}

}  // namespace

// The rows expect a match that ignores case and finds the name anywhere in the string: "Media by
// STEINBERG" gives 6. Code 2 is reached with a space or a hyphen between the words, and an unknown
// or empty vendor gives 0.
TEST(TQPluginBase, HostVendorCodes) {
    const struct {
        const char* vendor;
        int code;
    } cases[] = {
        {"Teal Quarry", 1},
        {"Native Instruments GmbH", 2},
        {"Native-Instruments", 2},
        {"FXpansion", 4},
        {"Atomix Productions", 5},
        {"Media by STEINBERG", 6},
        {"PreSonus", 7},
        {"Ableton", 8},
        {"avid", 9},
        {"Avid Technology", 9},
        {"Apple", 0},
        {"", 0},
        {"ableton with native instruments inside", 2},  // the earlier row wins
        {"NATIVE-INSTRUMENTS and Avid", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vendorCodeFor(c.vendor), c.code) << c.vendor;
}

TEST(TQPluginBase, ConstructionDefaults) {
    // During construction the host does not know the record yet and writes no vendor string.
    tqtest::TestHost host;
    Plugin p(&tqtest::TestHost::callback);
    EXPECT_EQ(p.getHostVendorCode(), 0);
    // The host records the query even though it answers 0 to an unknown record, so the count shows
    // that the constructor asks exactly once.
    EXPECT_EQ(host.callsWith(audioMasterGetVendorString).size(), 1u);
    Plugin alone(nullptr);
    EXPECT_EQ(alone.getHostVendorCode(), 0);
    EXPECT_EQ(p.midiOutGate, 0.0f);
    EXPECT_EQ(p.workerState.load(), 0);
    EXPECT_EQ(p.requestedProgram.load(), -1);
    EXPECT_EQ(p.workerHold.load(), 0);
    EXPECT_FALSE(p.isBypassed());
    EXPECT_EQ(p.getCurrentPresetName(), "implement");
    EXPECT_EQ(p.getSysInfo(), nullptr);
    int folder = 5, preset = 6;
    EXPECT_FALSE(p.getCurrentFolderAndPath(folder, preset));
    TQChunk chunk;
    EXPECT_FALSE(p.loadWithFadeInOut(chunk, 0));
    EXPECT_EQ(p.TQ_notify(TQ_Notify_SnapshotLoaded), 0);
}

// The on/off state travels in the value argument. The expected return follows the new state, so
// the 0 after switching off is not a failure code.
TEST(TQPluginBase, BypassThroughTheDispatcher) {
    tqtest::TestHost host;
    Plugin p(&tqtest::TestHost::callback);
    AEffect* e = p.getAeffect();
    EXPECT_EQ(e->dispatcher(e, effSetBypass, 0, 1, nullptr, 0.0f), 1);
    EXPECT_TRUE(p.isBypassed());
    EXPECT_EQ(e->dispatcher(e, effSetBypass, 0, 0, nullptr, 0.0f), 0);
    EXPECT_FALSE(p.isBypassed());
}

TEST(TQPluginBase, DisplayUpdateAndParameterNames) {
    tqtest::TestHost host;
    Plugin p(&tqtest::TestHost::callback);
    host.registerEffect(p.getAeffect());
    // A scripted answer is needed for a true result, since the host answers 0 to this opcode by
    // default. updateDisplay passes the host's answer on as its own: 1 becomes true and 0 becomes
    // false.
    host.scripted[audioMasterUpdateDisplay] = 1;
    EXPECT_TRUE(p.updateDisplay());
    EXPECT_FALSE(p.isUpdatingDisplay());
    host.scripted[audioMasterUpdateDisplay] = 0;
    EXPECT_FALSE(p.updateDisplay());
    EXPECT_EQ(host.callsWith(audioMasterUpdateDisplay).size(), 2u);
    Plugin alone(nullptr);
    EXPECT_FALSE(alone.updateDisplay());

    p.updateParameterNames();  // construction flag false: nothing
    EXPECT_TRUE(host.callsWith(kTQAudioMasterParameterNamesChanged).empty());
    // This record is never registered, which is enough here: the call is logged before the host's
    // 0 goes back. The single entry can only come from this object, as the log was empty for this
    // opcode just before.
    Plugin flagged(&tqtest::TestHost::callback, true);
    flagged.updateParameterNames();
    ASSERT_EQ(host.callsWith(kTQAudioMasterParameterNamesChanged).size(), 1u);
    // Held by value, because callsWith returns a temporary vector and a reference into it would
    // dangle after this statement.
    const tqtest::HostCall call = host.callsWith(kTQAudioMasterParameterNamesChanged)[0];
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.ptr, nullptr);
}

namespace {

// A host whose first display update waits until released; it notes what the plug-in says of its
// flag while it is answered.
struct SlowDisplayHost {
    // The callback is a plain function with no user pointer, so it finds the plug-in here. While
    // this is null, as during construction, it answers 0 and counts nothing.
    static inline TQPluginBase* plugin = nullptr;
    static inline std::atomic<int> updates{0};
    static inline std::atomic<bool> release{false};
    static inline std::atomic<bool> flagWhileAnswered{false};
    static VstIntPtr callback(AEffect*, int opcode, int, VstIntPtr, void*, float) {
        if (opcode != audioMasterUpdateDisplay || !plugin)
            return 0;
        // fetch_add returns the count before the addition, so only the update that sees 0 blocks.
        // The next one sees 1 and is answered at once.
        if (updates.fetch_add(1) == 0) {
            updates.notify_all();
            release.wait(false);
            // Sampled before the first update returns to the plug-in and, in the test below, after
            // the second one has finished. That is the moment when a plain on/off flag would
            // already be down.
            flagWhileAnswered = plugin->isUpdatingDisplay();
        }
        return 1;
    }
};

}  // namespace

// The loaders and the editor ask for display updates on their own threads: one that returns does
// not lower the flag while another still waits for the host.
TEST(TQPluginBase, TheDisplayUpdateFlagStaysUpWhileAnyUpdateWaits) {
    // The host's counters start afresh: the test may run again in the same process.
    SlowDisplayHost::updates = 0;
    SlowDisplayHost::release = false;
    SlowDisplayHost::flagWhileAnswered = false;
    Plugin p(&SlowDisplayHost::callback);
    // Set only after construction, so that callbacks from the constructor do not count as updates.
    SlowDisplayHost::plugin = &p;
    std::thread first([&] { EXPECT_TRUE(p.updateDisplay()); });
    // Returns once the other thread is inside the host callback. Without this wait, the update
    // made below on this thread could be the first one and block for good, as this same thread is
    // the one that sets release.
    SlowDisplayHost::updates.wait(0);
    EXPECT_TRUE(p.isUpdatingDisplay());
    EXPECT_TRUE(p.updateDisplay());
    EXPECT_TRUE(p.isUpdatingDisplay()) << "the first update still waits";
    // The store must come before the notify: a waiter that wakes and still reads false goes back
    // to sleep.
    SlowDisplayHost::release = true;
    SlowDisplayHost::release.notify_all();
    // The join ends the first update, so flagWhileAnswered is final and the plug-in's flag can be
    // expected down.
    first.join();
    EXPECT_TRUE(SlowDisplayHost::flagWhileAnswered.load());
    EXPECT_FALSE(p.isUpdatingDisplay());
    // The plug-in is destroyed at the end of this scope, and the static pointer must not outlive
    // it.
    SlowDisplayHost::plugin = nullptr;
}

// A gate of 0 lets events through and a gate of 1 holds them back, so the count stays at 1 after
// the second send. An empty event list is enough, because the calls are counted and not the
// events.
TEST(TQPluginBase, MidiOutputGate) {
    tqtest::TestHost host;
    Plugin p(&tqtest::TestHost::callback);
    VstEvents events{};
    p.TQ_sendVstEventsToHost(&events);
    EXPECT_EQ(host.callsWith(audioMasterProcessEvents).size(), 1u);
    p.midiOutGate = 1.0f;
    p.TQ_sendVstEventsToHost(&events);
    EXPECT_EQ(host.callsWith(audioMasterProcessEvents).size(), 1u);
}

TEST(TQPluginBase, PrepareRegistryWritesTheBasePaths) {
    struct Case {
        std::string name, home, install, content;
    };
    const std::string longHome = "/Users/" + std::string(3000, 'h');
    // Only the content path depends on HOME. It is joined with a slash in any case, so a home that
    // already ends in one yields "/Users/x//Documents".
    const Case cases[] = {
        {"Morvelin", "/Users/x", "/Applications/Teal Quarry/Morvelin/", "/Users/x/Documents/Teal Quarry/Morvelin/"},
        {"Morvelin", "/Users/x/", "/Applications/Teal Quarry/Morvelin/", "/Users/x//Documents/Teal Quarry/Morvelin/"},
        // Longer than any fixed buffer: stored whole.
        {"Morvelin", longHome, "/Applications/Teal Quarry/Morvelin/", longHome + "/Documents/Teal Quarry/Morvelin/"},
    };
    Plugin p(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.substr(0, 20));
        setenv("HOME", c.home.c_str(), 1);
        TQRegistry registry(c.name.c_str());
        // Starting from 1 gives the final check its meaning: the 0 read back must have been
        // written by prepareRegistry.
        registry.setkeyvalue("updatePathes", 1);
        p.prepareRegistry(c.name.c_str(), false, false);
        // Large enough for the path of over 3000 characters. The string keeps its full 8192 bytes
        // after the read, so the comparisons go through c_str() to stop at the first NUL.
        std::string value(8192, '\0');
        ASSERT_TRUE(registry.getkeyvalue("installpath", value.data(), value.size())) << c.name;
        EXPECT_EQ(std::string(value.c_str()), c.install);
        ASSERT_TRUE(registry.getkeyvalue("contentpath", value.data(), value.size())) << c.name;
        EXPECT_EQ(std::string(value.c_str()), c.content);
        int update = -1;
        ASSERT_TRUE(registry.getkeyvalue("updatePathes", &update));
        EXPECT_EQ(update, 0);
    }
}

// The virtual count gives back the number that was set, while the real device counts stay at 0.
// Opening device 0 and sending a null buffer of length 0 both answer 0.
TEST(TQPluginBase, MidiDeviceLayerIsEmpty) {
    TQMidiOutDeviceContainer out;
    out.setNumVirtualDevice(3);
    EXPECT_EQ(out.getNumVirtualDevices(), 3u);
    EXPECT_EQ(out.getNumRealDevices(), 0u);
    EXPECT_EQ(out.open(0), 0);
    EXPECT_EQ(out.send(nullptr, 0), 0);
    TQChunk chunk;
    EXPECT_TRUE(out.read(chunk, false));
    EXPECT_EQ(getNumMidiInDevices(), 0u);
    EXPECT_EQ(getNumMidiOutDevices(), 0u);
}

namespace {

// A plug-in whose whole state is a few parameters, counting the calls of the undo manager.
class RecordingPlugin : public tqtest::RecordingUndoClient<TQPluginBase> {
public:
    RecordingPlugin() : RecordingUndoClient(nullptr, 1, 4, false) {}
    void processReplacing(float**, float**, int) override {}
};

}  // namespace

// Parameter 0 goes from 0.5 to 0.75 behind a snapshot, and parameter 1 from 0.25 to 0.125 behind a
// value entry. Undo takes the newest entry first, so parameter 1 returns to 0.25 before the
// snapshot brings parameter 0 back to 0.5. Redo replays them in the opposite order.
TEST(TQPluginBase, ServesTheUndoManager) {
    TQLIB::setPresetVersion(9);
    RecordingPlugin plugin;
    TQUndoManager undo;
    undo.setPluginBase(&plugin);
    undo.registerAutoID(1);

    plugin.params[0] = 0.5f;
    undo.createUndo();  // snapshot
    plugin.params[0] = 0.75f;
    plugin.params[1] = 0.25f;
    undo.createUndo(1L);  // value entry through getParameter
    plugin.setParameterAutomated(1, 0.125f);

    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(plugin.params[1], 0.25f);
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(plugin.params[0], 0.5f);
    // One save is the snapshot made while parameter 0 was 0.5. Another is needed for the 0.75
    // state, which the redo below has to load again.
    EXPECT_EQ(plugin.saves, 2);
    EXPECT_EQ(plugin.loads, 1);
    EXPECT_EQ(plugin.backups, 1);
    EXPECT_EQ(plugin.restores, 1);
    ASSERT_TRUE(undo.doRedo());
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(plugin.params[0], 0.75f);
    EXPECT_EQ(plugin.params[1], 0.125f);
    EXPECT_EQ(plugin.loads, 2);
}

TEST(TQPluginBase, PrepareRegistryRefusesNoName) {
    Plugin p(nullptr);
    p.prepareRegistry(nullptr, false, false);  // nothing to write, nothing crashes
    TQRegistry registry("Morvelin");
    int update = -1;
    EXPECT_FALSE(registry.getkeyvalue("updatePathes", &update));
}

// True reports that the call changed the flag, not what the flag now holds: clearing it also
// returns true. Both calls here start from the opposite value.
TEST(TQPluginBase, TheDrawingFlagIsSetAndClearedByOneSwap) {
    Plugin p(nullptr);
    EXPECT_EQ(p.drawingFlag.load(), 0);
    EXPECT_TRUE(p.setDrawingFlag(1));
    EXPECT_EQ(p.drawingFlag.load(), 1);
    EXPECT_TRUE(p.setDrawingFlag(0));
    EXPECT_EQ(p.drawingFlag.load(), 0);
}
