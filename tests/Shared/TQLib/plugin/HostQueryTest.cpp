// Questions the plug-in asks its host: the opcode and arguments each sends, how the answer is
// read, the fallback without a host callback, and the test host's two modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "TestEffects.h"
#include "TestHost.h"

using namespace tqtest;

namespace {

void* const P = gPtrTarget;
// The same address as P in integer form, because scripted answers are integers.
const VstIntPtr PV = reinterpret_cast<VstIntPtr>(gPtrTarget);
// A second address for answers, so a returned pointer can be told from the one sent: openWindow
// sends P and must give back VV.
const VstIntPtr VV = reinterpret_cast<VstIntPtr>(gValueTarget);

// Brings pointer results of different types into the one integer type that the expected and
// fallback columns use.
template <typename T>
VstIntPtr asInt(T* p) {
    return reinterpret_cast<VstIntPtr>(p);
}

// One question to the host, used by two tests: with a scripted host the sent arguments and the
// expected column count, without a callback only the fallback does.
struct Query {
    const char* name;
    // Wraps one method call and widens its bool, int or pointer result to VstIntPtr. Methods that
    // return nothing yield 0 here, so for them only the recorded call says anything.
    std::function<VstIntPtr(PlainEffect&)> ask;
    int opcode;
    int index;
    VstIntPtr value;
    void* ptr;
    float opt;
    // The raw number the host returns, before the method interprets it.
    VstIntPtr answer;
    // What the method makes of the answer. The two connection queries invert it, so an answer of 1
    // reads as not connected. ioChanged turns 5 into 1, while sendVstEventsToHost accepts only 1
    // and reads 2 as false.
    VstIntPtr expected;
    // The result without a host: 1 for the master version and for both connection queries, so pins
    // count as connected, and 0 for the rest.
    VstIntPtr fallback;
};

// Built on first use and kept for the whole run, so the returned reference stays valid for both
// tests. Answers are picked where a wrong reading would show: a master version of 0 must become 1,
// canHostDo must take -1 as yes, and hostVendorSpecific carries more than 32 bits in both
// directions. The neighbour plug-in queries are given 3, yet the host must see index 0.
const std::vector<Query>& queries() {
    static const std::vector<Query> rows = {
        {"getMasterVersion", [](PlainEffect& x) { return VstIntPtr(x.getMasterVersion()); }, 1, 0, 0, nullptr, 0, 2400,
         2400, 1},
        {"getMasterVersion 0", [](PlainEffect& x) { return VstIntPtr(x.getMasterVersion()); }, 1, 0, 0, nullptr, 0, 0,
         1, 1},
        {"getCurrentUniqueId", [](PlainEffect& x) { return VstIntPtr(x.getCurrentUniqueId()); }, 2, 0, 0, nullptr, 0,
         -5, -5, 0},
        {"masterIdle",
         [](PlainEffect& x) {
             // The scripted 9 has nowhere to go, as this method returns nothing; the row checks
             // that opcode 3 is sent with empty arguments.
             x.masterIdle();
             return VstIntPtr(0);
         },
         3, 0, 0, nullptr, 0, 9, 0, 0},
        {"isInputConnected answered 1", [](PlainEffect& x) { return VstIntPtr(x.isInputConnected(3)); }, 4, 3, 0,
         nullptr, 0, 1, 0, 1},
        {"isInputConnected answered 0", [](PlainEffect& x) { return VstIntPtr(x.isInputConnected(3)); }, 4, 3, 0,
         nullptr, 0, 0, 1, 1},
        {"isOutputConnected", [](PlainEffect& x) { return VstIntPtr(x.isOutputConnected(2)); }, 4, 2, 1, nullptr, 0, 0,
         1, 1},
        {"wantEvents",
         [](PlainEffect& x) {
             // The filter argument travels in the value slot, not in the index.
             x.__wantEventsDeprecated(1);
             return VstIntPtr(0);
         },
         6, 0, 1, nullptr, 0, 1, 0, 0},
        {"getTimeInfo", [](PlainEffect& x) { return asInt(x.getTimeInfo(0x200)); }, 7, 0, 0x200, nullptr, 0, VV, VV, 0},
        {"sendVstEventsToHost 1",
         [](PlainEffect& x) { return VstIntPtr(x.sendVstEventsToHost(reinterpret_cast<VstEvents*>(P))); }, 8, 0, 0, P,
         0, 1, 1, 0},
        {"sendVstEventsToHost 2",
         [](PlainEffect& x) { return VstIntPtr(x.sendVstEventsToHost(reinterpret_cast<VstEvents*>(P))); }, 8, 0, 0, P,
         0, 2, 0, 0},
        {"tempoAt", [](PlainEffect& x) { return VstIntPtr(x.__tempoAtDeprecated(99)); }, 10, 0, 99, nullptr, 0, 1200000,
         1200000, 0},
        {"numAutomatable", [](PlainEffect& x) { return VstIntPtr(x.__getNumAutomatableParametersDeprecated()); }, 11, 0,
         0, nullptr, 0, 40, 40, 0},
        {"quantization", [](PlainEffect& x) { return VstIntPtr(x.__getParameterQuantizationDeprecated()); }, 12, 0, 0,
         nullptr, 0, 3, 3, 0},
        {"ioChanged", [](PlainEffect& x) { return VstIntPtr(x.ioChanged()); }, 13, 0, 0, nullptr, 0, 5, 1, 0},
        {"needIdle", [](PlainEffect& x) { return VstIntPtr(x.__needIdleDeprecated()); }, 14, 0, 0, nullptr, 0, -1, 1,
         0},
        {"sizeWindow", [](PlainEffect& x) { return VstIntPtr(x.sizeWindow(800, 600)); }, 15, 800, 600, nullptr, 0, 1, 1,
         0},
        {"getInputLatency", [](PlainEffect& x) { return VstIntPtr(x.getInputLatency()); }, 18, 0, 0, nullptr, 0, 32, 32,
         0},
        {"getOutputLatency", [](PlainEffect& x) { return VstIntPtr(x.getOutputLatency()); }, 19, 0, 0, nullptr, 0, 64,
         64, 0},
        {"previousPlug", [](PlainEffect& x) { return asInt(x.__getPreviousPlugDeprecated(3)); }, 20, 0, 0, nullptr, 0,
         VV, VV, 0},
        {"nextPlug", [](PlainEffect& x) { return asInt(x.__getNextPlugDeprecated(3)); }, 21, 0, 0, nullptr, 0, VV, VV,
         0},
        {"willProcessReplacing", [](PlainEffect& x) { return VstIntPtr(x.__willProcessReplacingDeprecated()); }, 22, 0,
         0, nullptr, 0, 1, 1, 0},
        {"processLevel", [](PlainEffect& x) { return VstIntPtr(x.getCurrentProcessLevel()); }, 23, 0, 0, nullptr, 0, 2,
         2, 0},
        {"automationState", [](PlainEffect& x) { return VstIntPtr(x.getAutomationState()); }, 24, 0, 0, nullptr, 0, 4,
         4, 0},
        {"offlineStart",
         [](PlainEffect& x) { return VstIntPtr(x.offlineStart(reinterpret_cast<VstAudioFile*>(P), 3, 2)); }, 25, 2, 3,
         P, 0, 1, 1, 0},
        {"offlineRead",
         [](PlainEffect& x) {
             // The option goes into value, here 3, and the read-source flag into index as 1.
             return VstIntPtr(x.offlineRead(reinterpret_cast<VstOfflineTask*>(P), kVstOfflineMarker, true));
         },
         26, 1, 3, P, 0, 1, 1, 0},
        {"offlineWrite",
         [](PlainEffect& x) {
             // Writing has no such flag, so index stays 0 and value holds just the option, here 1.
             return VstIntPtr(x.offlineWrite(reinterpret_cast<VstOfflineTask*>(P), kVstOfflinePeaks));
         },
         27, 0, 1, P, 0, 1, 1, 0},
        {"offlinePass", [](PlainEffect& x) { return VstIntPtr(x.offlineGetCurrentPass()); }, 28, 0, 0, nullptr, 0, 1, 1,
         0},
        {"offlineMetaPass", [](PlainEffect& x) { return VstIntPtr(x.offlineGetCurrentMetaPass()); }, 29, 0, 0, nullptr,
         0, 1, 1, 0},
        {"setOutputSamplerate",
         [](PlainEffect& x) {
             // The rate travels in the float slot; value and index stay 0.
             x.__setOutputSamplerateDeprecated(48000.0f);
             return VstIntPtr(0);
         },
         30, 0, 0, nullptr, 48000.0f, 1, 0, 0},
        {"outputArrangement", [](PlainEffect& x) { return asInt(x.__getOutputSpeakerArrangementDeprecated()); }, 31, 0,
         0, nullptr, 0, VV, VV, 0},
        {"getHostVendorString", [](PlainEffect& x) { return VstIntPtr(x.getHostVendorString(gPtrTarget)); }, 32, 0, 0,
         P, 0, 1, 1, 0},
        {"getHostProductString", [](PlainEffect& x) { return VstIntPtr(x.getHostProductString(gPtrTarget)); }, 33, 0, 0,
         P, 0, 1, 1, 0},
        {"getHostVendorVersion", [](PlainEffect& x) { return VstIntPtr(x.getHostVendorVersion()); }, 34, 0, 0, nullptr,
         0, 7, 7, 0},
        {"hostVendorSpecific", [](PlainEffect& x) { return x.hostVendorSpecific(4, 0x1122334455LL, P, 2.5f); }, 35, 4,
         0x1122334455LL, P, 2.5f, 0x99AABBCCDDLL, 0x99AABBCCDDLL, 0},
        {"canHostDo answered -1", [](PlainEffect& x) { return VstIntPtr(x.canHostDo(gPtrTarget)); }, 37, 0, 0, P, 0, -1,
         1, 0},
        {"getHostLanguage", [](PlainEffect& x) { return VstIntPtr(x.getHostLanguage()); }, 38, 0, 0, nullptr, 0, 3, 3,
         0},
        {"openWindow",
         [](PlainEffect& x) { return asInt(x.__openWindowDeprecated(reinterpret_cast<__VstWindowDeprecated*>(P))); },
         39, 0, 0, P, 0, VV, VV, 0},
        {"closeWindow",
         [](PlainEffect& x) {
             return VstIntPtr(x.__closeWindowDeprecated(reinterpret_cast<__VstWindowDeprecated*>(P)));
         },
         40, 0, 0, P, 0, 1, 1, 0},
        {"getDirectory", [](PlainEffect& x) { return asInt(x.getDirectory()); }, 41, 0, 0, nullptr, 0, VV, VV, 0},
        {"updateDisplay", [](PlainEffect& x) { return VstIntPtr(x.updateDisplay()); }, 42, 0, 0, nullptr, 0, 1, 1, 0},
        {"beginEdit", [](PlainEffect& x) { return VstIntPtr(x.beginEdit(9)); }, 43, 9, 0, nullptr, 0, 1, 1, 0},
        {"endEdit", [](PlainEffect& x) { return VstIntPtr(x.endEdit(9)); }, 44, 9, 0, nullptr, 0, 1, 1, 0},
        {"openFileSelector",
         [](PlainEffect& x) { return VstIntPtr(x.openFileSelector(reinterpret_cast<VstFileSelect*>(P))); }, 45, 0, 0, P,
         0, 1, 1, 0},
        {"closeFileSelector",
         [](PlainEffect& x) { return VstIntPtr(x.closeFileSelector(reinterpret_cast<VstFileSelect*>(P))); }, 46, 0, 0,
         P, 0, 1, 1, 0},
        {"getChunkFile", [](PlainEffect& x) { return VstIntPtr(x.__getChunkFileDeprecated(P)); }, 48, 0, 0, P, 0, 1, 1,
         0},
        {"inputArrangement", [](PlainEffect& x) { return asInt(x.__getInputSpeakerArrangementDeprecated()); }, 49, 0, 0,
         nullptr, 0, PV, PV, 0},
    };
    return rows;
}

}  // namespace

TEST(HostQuery, EachQuerySendsItsOpcodeAndReadsTheAnswer) {
    for (const Query& q : queries()) {
        SCOPED_TRACE(q.name);
        // The callback is handed over without naming a host object, yet its calls land in this
        // one, so each test keeps a single TestHost alive at a time. A new one per query also
        // starts with an empty call list.
        TestHost host;
        PlainEffect effect(TestHost::callback);
        // Has to happen before the question is asked: an unregistered effect is answered 0, as the
        // first TestHostModes test shows.
        host.registerEffect(effect.getAeffect());
        // A scripted answer takes precedence over the host's built-in one: the version row reads
        // 2400 here, while the registered host answers 2 by itself.
        host.scripted[q.opcode] = q.answer;

        EXPECT_EQ(q.ask(effect), q.expected);
        // An assertion and not an expectation, because the first call is read next. The count of
        // exactly 1 also means that constructing and registering the effect sent nothing.
        ASSERT_EQ(host.calls.size(), 1u);
        const HostCall& c = host.calls[0];
        EXPECT_EQ(c.effect, effect.getAeffect());
        EXPECT_EQ(c.opcode, q.opcode);
        EXPECT_EQ(c.index, q.index);
        EXPECT_EQ(c.value, q.value);
        EXPECT_EQ(c.ptr, q.ptr);
        EXPECT_EQ(c.opt, q.opt);
    }
}

// The questions must get by without calling through the null pointer, so this test also fails, by
// crashing, if one of them does.
TEST(HostQuery, WithoutCallbackEachQueryGivesItsFallback) {
    for (const Query& q : queries()) {
        PlainEffect effect(nullptr);
        EXPECT_EQ(q.ask(effect), q.fallback) << q.name;
    }
}

TEST(HostQuery, SetParameterAutomatedSetsFirstThenTellsTheHost) {
    // Kept outside the inner block because both effects write to it, and declared first so that it
    // outlives them.
    std::vector<std::string> log;
    {
        TestHost host;
        RecordingEffect effect(TestHost::callback, log);
        host.registerEffect(effect.getAeffect());
        effect.setParameterAutomated(7, 0.5f);
        EXPECT_EQ(log, std::vector<std::string>{"setParameter(7,0.5)"});
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
        EXPECT_EQ(host.calls[0].index, 7);
        // 0.5 and 0.25 are exact in binary floating point, so both the comparison and the logged
        // text are free of rounding.
        EXPECT_EQ(host.calls[0].opt, 0.5f);
    }
    // Drops the first effect's entry. The second effect has no callback, and its parameter must be
    // set all the same.
    log.clear();
    RecordingEffect alone(nullptr, log);
    alone.setParameterAutomated(3, 0.25f);
    EXPECT_EQ(log, std::vector<std::string>{"setParameter(3,0.25)"});
}

TEST(HostQuery, NullFileSelectorsAreRefusedWithoutAskingTheHost) {
    TestHost host;
    PlainEffect effect(TestHost::callback);
    host.registerEffect(effect.getAeffect());
    // With 1 scripted, a request that did reach the host would come back true, so the false
    // results below must come from the methods themselves.
    host.scripted[45] = host.scripted[46] = host.scripted[48] = 1;
    EXPECT_FALSE(effect.openFileSelector(nullptr));
    EXPECT_FALSE(effect.closeFileSelector(nullptr));
    EXPECT_FALSE(effect.__getChunkFileDeprecated(nullptr));
    EXPECT_TRUE(host.calls.empty());
}

TEST(HostQuery, SampleRateAndBlockSizeKeepOnlyPositiveAnswers) {
    struct Case {
        // One scripted number answers both questions, the rate and the block size.
        VstIntPtr answer;
        double rate;
        int block;
    };
    // 0 and -1 are refused, which leaves the values a new effect starts with, 44100 and 1024. 512
    // is accepted even as a sample rate, so being positive is the only condition these cases show.
    const Case cases[] = {{48000, 48000.0, 48000}, {0, 44100.0, 1024}, {-1, 44100.0, 1024}, {512, 512.0, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestHost host;
        PlainEffect effect(TestHost::callback);
        host.registerEffect(effect.getAeffect());
        host.scripted[audioMasterGetSampleRate] = c.answer;
        host.scripted[audioMasterGetBlockSize] = c.answer;
        // The update returns the rate in force afterwards and not the raw answer: for -1 it gives
        // 44100.
        EXPECT_EQ(effect.updateSampleRate(), c.rate);
        // The update returns a double but the getter a float, so the expected rate is cast before
        // comparing.
        EXPECT_EQ(effect.getSampleRate(), static_cast<float>(c.rate));
        EXPECT_EQ(effect.updateBlockSize(), c.block);
        EXPECT_EQ(effect.getBlockSize(), c.block);
    }
    PlainEffect alone(nullptr);
    // Values other than the defaults, so the checks show that an update without a host keeps what
    // was set and does not reset it.
    alone.setSampleRate(22050.0f);
    alone.setBlockSize(64);
    EXPECT_EQ(alone.updateSampleRate(), 22050.0);
    EXPECT_EQ(alone.updateBlockSize(), 64);
}

TEST(HostQuery, ResumeAsksForMidiOnlyForSynthsAndMidiReceivers) {
    // Not a synth, but it answers 1 to the MIDI question and -1 to others, so its request can only
    // be due to canDo. The exact string matters, as any other spelling gets -1.
    struct MidiReceiver : PlainEffect {
        using PlainEffect::PlainEffect;
        int canDo(const char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1; }
    };
    TestHost host;
    PlainEffect plain(TestHost::callback);
    PlainEffect synth(TestHost::callback);
    synth.isSynth(true);
    MidiReceiver receiver(TestHost::callback);

    // Resumed first, while the call list is still empty, so that the check below speaks for this
    // effect alone.
    plain.resume();
    EXPECT_TRUE(host.calls.empty());
    synth.resume();
    receiver.resume();
    // Two matching calls guarantee that the indexes 0 and 1 below exist. Those read the full list,
    // so another kind of call ahead of these would break the order check.
    ASSERT_EQ(host.callsWith(audioMasterWantMidi).size(), 2u);
    EXPECT_EQ(host.calls[0].effect, synth.getAeffect());
    EXPECT_EQ(host.calls[1].effect, receiver.getAeffect());
    for (const HostCall& c : host.calls)
        EXPECT_EQ(c.value, 1);
}

TEST(TestHostModes, UnregisteredRecordsCallsButAnswersZeroAndWritesNothing) {
    // Registration is left out on purpose: the callback still records into this host but marks the
    // calls as unregistered.
    TestHost host;
    PlainEffect effect(TestHost::callback);
    // Starts with a known text, so that a write by the host would be visible.
    char vendor[72] = "untouched";
    EXPECT_FALSE(effect.getHostVendorString(vendor));
    EXPECT_STREQ(vendor, "untouched");
    EXPECT_EQ(effect.getTimeInfo(0), nullptr);
    // The host answered 0, as the loop below confirms; it is the plug-in side that turns a version
    // of 0 into 1.
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_FALSE(effect.canHostDo("sizeWindow"));
    ASSERT_EQ(host.calls.size(), 4u);
    for (const HostCall& c : host.calls) {
        EXPECT_FALSE(c.registered);
        EXPECT_EQ(c.answer, 0);
    }
}

TEST(TestHostModes, RegisteredAnswersAsTheAdapter) {
    TestHost host;
    // The fraction is there to be lost: the answer travels as an integer, so 96000.7 arrives as
    // 96000.
    host.sampleRate = 96000.7;
    PlainEffect effect(TestHost::callback);
    host.registerEffect(effect.getAeffect());

    char vendor[72] = {};
    char product[72] = {};
    EXPECT_TRUE(effect.getHostVendorString(vendor));
    EXPECT_TRUE(effect.getHostProductString(product));
    EXPECT_STREQ(vendor, "Avid");
    EXPECT_STREQ(product, "Pro Tools");
    EXPECT_EQ(effect.getMasterVersion(), 2);
    // The host hands out the address of its own member, so the pointer is good only while the host
    // lives.
    EXPECT_EQ(effect.getTimeInfo(0), &host.timeInfo);
    EXPECT_EQ(effect.updateSampleRate(), 96000.0);

    struct CanDo {
        const char* text;
        bool yes;
    };
    // Only the first entry names CanDo; the element type is deduced from it and the others are
    // converted to it. The empty text checks that an unknown question is answered with no.
    for (const CanDo& c : {CanDo{"sendVstMidiEvent", true},
                           {"receiveVstMidiEvent", true},
                           {"sizeWindow", true},
                           {"openFileSelector", false},
                           {"", false}})
        EXPECT_EQ(effect.canHostDo(c.text), c.yes) << c.text;

    EXPECT_FALSE(effect.updateDisplay());
    EXPECT_FALSE(effect.beginEdit(3));
    EXPECT_FALSE(effect.endEdit(3));
    // Unlike a null selector, this one does reach the host, so the false is the host's own answer.
    EXPECT_FALSE(effect.openFileSelector(reinterpret_cast<VstFileSelect*>(gPtrTarget)));

    // The system's own requests and everything above 44 are answered 0.
    AEffect* e = effect.getAeffect();
    // The list type is spelled out so that plain numbers and named constants can stand together
    // whatever the constants' own type is.
    for (int opcode : std::initializer_list<int>{45, 49, audioMasterTQPresetTempo, audioMasterTQVisibleKeyMask,
                                                 audioMasterTQParameterNamesChanged})
        EXPECT_EQ(TestHost::callback(e, opcode, 1, 1, nullptr, 120.0f), 0) << opcode;

    VstMidiEvent note{};
    note.type = kVstMidiType;
    VstEvent other{};
    other.type = kVstSysExType;
    VstEvents events{};
    events.numEvents = 1;
    // A list with no MIDI event in it is answered 0, which the plug-in reads as not sent.
    events.events[0] = &other;
    EXPECT_FALSE(effect.sendVstEventsToHost(&events));
    events.numEvents = 2;
    // The list holds pointers to the general event type, so the MIDI event is cast and recognised
    // by its type field. It stands second here, so one MIDI event anywhere in these two slots is
    // enough.
    events.events[1] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_TRUE(effect.sendVstEventsToHost(&events));
}

TEST(TestHostModes, VendorTextsAreBoundedByTheirBufferSize) {
    TestHost host;
    // 100 characters exceed the 63 that may be copied but still fit the 128-byte buffer, so a
    // missing limit would show up as a failed check and not as an overrun.
    host.vendor = std::string(100, 'v');
    host.product = std::string(100, 'p');
    PlainEffect effect(TestHost::callback);
    host.registerEffect(effect.getAeffect());
    char buffer[128];
    // The marker fills the whole buffer so that the end of the write can be seen: 63 characters
    // and the terminator take bytes 0 to 63, and byte 64 must still hold the marker.
    std::memset(buffer, '#', sizeof(buffer));
    effect.getHostVendorString(buffer);
    EXPECT_EQ(std::string(buffer), std::string(63, 'v'));
    EXPECT_EQ(buffer[64], '#');
    // Wipes the vendor text, so that the second check sees only what the product query wrote.
    std::memset(buffer, '#', sizeof(buffer));
    effect.getHostProductString(buffer);
    EXPECT_EQ(std::string(buffer), std::string(63, 'p'));
    EXPECT_EQ(buffer[64], '#');
}
