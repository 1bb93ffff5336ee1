// The host library driving the test bundle as a host would: description, instances, audio,
// MIDI, automation, chunks, view and transport.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "support/TestEnv.h"

using namespace platform::aaxhost;
namespace fs = std::filesystem;

namespace {

// The build has to define the macro as a string holding the folder with the test bundles; a
// bundle's path is this plus "/Name.aaxplugin".
const std::string kBundles = TQ_TEST_BUNDLE_DIR;

// Each call opens the bundle again by path. The result may be null, so a test checks it before
// use.
std::shared_ptr<Bundle> testGain() {
    std::string error;
    auto b = Bundle::open(kBundles + "/TestGain.aaxplugin", error);
    // ASSERT_ macros need a function that returns void, so a failed open is recorded here with its
    // message and the null pointer goes back to the caller.
    EXPECT_TRUE(b) << error;
    return b;
}

// Component 0 is mono, 1 stereo.
std::unique_ptr<PluginInstance> instance(size_t component, double rate = 48000.0, int maxBlock = 4096,
                                         uint32_t midiCapacity = 1024) {
    // Rate, block limit and MIDI capacity are fixed at creation; tests that probe a limit pass
    // their own values instead of the defaults.
    std::string error;
    InstanceSettings s{rate, maxBlock, midiCapacity};
    auto inst = PluginInstance::create(testGain(), 0, component, s, error);
    EXPECT_TRUE(inst) << error;
    return inst;
}

// The same seed gives the same samples, so a failure repeats. Values lie in [-1, 1).
std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

// A failed ASSERT here leaves this helper but not the test that called it: the failure is recorded
// and the test runs on with the old value.
void set(PluginInstance& p, const std::string& id, double v) {
    std::string error;
    ASSERT_TRUE(p.setParameter(id, v, error)) << error;
}

}  // namespace

// A component the host cannot use costs only itself: the bundle still opens, the two good
// components keep their order, and the refusal is left in the notes.
TEST(AAXHostBundle, ReadsTheDescriptionAndNotesRefusedParts) {
    auto b = testGain();
    ASSERT_TRUE(b);
    const BundleDescription& d = b->description();
    EXPECT_EQ(d.manufacturer, "Test Makers");
    ASSERT_EQ(d.effects.size(), 1u);
    const EffectDescription& e = d.effects[0];
    EXPECT_EQ(e.id, "test.aax.TestGain");
    EXPECT_EQ(e.name(), "TestGain");
    EXPECT_EQ(e.properties.at(AAX_eProperty_ManufacturerID), int32_t(AAX_FourCC("TqTs")));
    EXPECT_EQ(e.categories, std::vector<uint32_t>{0x2000});
    EXPECT_TRUE(e.createParameters && e.createGUI);
    ASSERT_EQ(e.components.size(), 2u) << "the component without a process procedure is refused";
    struct Want {
        AAX_CTypeID id;
        int channels;
    };
    // Order matters: the other tests pick components by these indices, 0 for mono and 1 for
    // stereo.
    const Want want[] = {{AAX_FourCC("TGmo"), 1}, {AAX_FourCC("TGst"), 2}};
    for (size_t i = 0; i < 2; ++i) {
        const ComponentDescription& c = e.components[i];
        EXPECT_EQ(c.pluginID(), want[i].id);
        EXPECT_EQ(c.inputChannels(), want[i].channels);
        EXPECT_EQ(c.outputChannels(), want[i].channels);
        EXPECT_EQ(c.fieldCount(), 7u);
        ASSERT_EQ(c.dataPorts.size(), 2u);
        // Field 6 is the last of the seven, and the one InstancesInOneCallRunIndependently empties
        // with clearPort(6).
        EXPECT_EQ(c.dataPorts[1].field, 6u);
        EXPECT_EQ(c.dataPorts[1].size, 8u);
        ASSERT_EQ(c.midiNodes.size(), 1u);
        EXPECT_EQ(c.midiNodes[0].name, "TestGain");
    }
    // The size is asserted first because indexing a shorter vector would be undefined. The notes
    // are compared as whole strings, in order.
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0], "refused: component has no process procedure");
    EXPECT_EQ(d.notes[1], "plug-in assertion: err == 0 (TestGain.cpp:1)");
}

TEST(AAXHostBundle, RefusesBadBundlesWithClearErrors) {
    fs::path dir = tqtest::makeTempDir("bundles");
    // Just the bundle folder, with nothing inside, so the lookup of a module is what fails.
    fs::create_directories(dir / "Empty.aaxplugin");
    // moduleFor turns a bundle path into the path of the module inside it, so the folders in
    // between must exist before the file can be written.
    fs::path junk = fs::path(Bundle::moduleFor((dir / "Junk.aaxplugin").string()));
    fs::create_directories(junk.parent_path());
    tqtest::writeFile(junk, "not a module");
    // The test module cut short: the loader would map its segments past the file's end. One cut
    // lies halfway into its last load segment, as readelf lists them (its size depends on the build).
    const std::string gain = Bundle::moduleFor(kBundles + "/TestGain.aaxplugin");
    const std::string whole = tqtest::readFile(gain);
    // Guarantees that the 8192-byte cut below really removes something.
    ASSERT_GT(whole.size(), 65536u);
    unsigned long long lastOffset = 0, lastSize = 0;
    int loads = 0;
    // The W option keeps each program header on one line, which the word-by-word parsing below
    // relies on.
    std::istringstream segments(tqtest::runCommand("readelf -lW " + tqtest::shellQuote(gain)).out);
    for (std::string line; std::getline(segments, line);) {
        std::istringstream words(line);
        std::string type, offset, virt, phys, size;
        // The fifth word of a header line is the segment's size in the file. Titles and other
        // segment types fail this test and are skipped.
        if (words >> type >> offset >> virt >> phys >> size && type == "LOAD") {
            // Overwritten for each LOAD line, so after the loop the values belong to the last one.
            // Base 16 accepts the 0x prefix that readelf prints.
            lastOffset = std::stoull(offset, nullptr, 16);
            lastSize = std::stoull(size, nullptr, 16);
            ++loads;
        }
    }
    // Fails early if the readelf output was missing or not understood, rather than cutting at a
    // meaningless offset.
    ASSERT_GE(loads, 2);
    // With at least two bytes, half the size is at least one and less than the whole, so the cut
    // falls strictly inside the segment.
    ASSERT_GE(lastSize, 2u);
    // For example, a segment at 0x3000 with 0x400 bytes gives a cut at 0x3200, while the segment
    // needs the file to reach 0x3400.
    const size_t inside = size_t(lastOffset + lastSize / 2);
    // 8192 bytes keep the ELF header but lose segment data; 40 bytes are fewer than the header
    // itself takes.
    for (const auto& [name, size] :
         {std::pair<const char*, size_t>{"Cut8K", 8192}, {"Cut40", 40}, {"CutInside", inside}}) {
        const fs::path module = Bundle::moduleFor((dir / (std::string(name) + ".aaxplugin")).string());
        fs::create_directories(module.parent_path());
        tqtest::writeFile(module, whole.substr(0, size));
    }
    // A named pipe (which a plain open would wait on for ever) and a folder where the module goes.
    const fs::path pipe = Bundle::moduleFor((dir / "Pipe.aaxplugin").string());
    fs::create_directories(pipe.parent_path());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Here the module path itself becomes a folder, where the other cases create just its parent.
    fs::create_directories(Bundle::moduleFor((dir / "Folder.aaxplugin").string()));
    struct Case {
        std::string path, message;
    };
    // Messages are matched as substrings, so most cases leave out the temporary folder's path.
    const Case cases[] = {
        {(dir / "Pipe.aaxplugin").string(), "cannot load '" + pipe.string() + "': it is not a regular file"},
        {(dir / "Folder.aaxplugin").string(), "Folder.so': it is not a regular file"},
        {(dir / "Missing.aaxplugin").string(), "no plug-in bundle at"},
        {(dir / "Empty.aaxplugin").string(), "has no module for this machine"},
        {(dir / "Junk.aaxplugin").string(), "cannot load"},
        {kBundles + "/NoEntry.aaxplugin", "has no entry point GetEffectDescriptions"},
        {(dir / "Cut8K.aaxplugin").string(), "Cut8K.so': it is shorter than its load segments (8192 bytes"},
        {(dir / "Cut40.aaxplugin").string(), "Cut40.so': it ends inside its ELF header"},
        {(dir / "CutInside.aaxplugin").string(), "CutInside.so': it is shorter than its load segments (" +
                                                     std::to_string(inside) + " bytes, one ends at byte " +
                                                     std::to_string(lastOffset + lastSize) + ")"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier case cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(Bundle::open(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The first blocks, 1 and 37 frames, are shorter than the 100-sample delay, so the delayed audio
// has to carry over from block to block.
TEST(AAXHostInstance, GainAndDelayHoldAcrossOddBlockSizes) {
    auto p = instance(1);
    ASSERT_TRUE(p);
    set(*p, "gain", 0.5);
    set(*p, "delay", 0.1);  // 100 samples
    const size_t total = 20000;
    // Different seeds for the two sides, so swapped or mixed channels would show.
    auto left = noise(total, 1), right = noise(total, 2);
    std::vector<float> outL, outR;
    // One round of these sizes is 7704 frames. Two rounds and three more blocks reach 15958, where
    // the 4096 block is clipped to the remaining 4042.
    const int32_t sizes[] = {1, 37, 512, 4096, 1000, 7, 2048, 3};
    size_t pos = 0;
    std::string error;
    for (size_t k = 0; pos < total; ++k) {
        int32_t n = int32_t(std::min<size_t>(size_t(sizes[k % std::size(sizes)]), total - pos));
        std::copy_n(left.begin() + long(pos), n, p->input(0));
        std::copy_n(right.begin() + long(pos), n, p->input(1));
        ASSERT_TRUE(p->process(n, error)) << error;
        // Copied out before the next process call, since the loop reads every block from the start
        // of the same output buffers.
        outL.insert(outL.end(), p->output(0), p->output(0) + n);
        outR.insert(outR.end(), p->output(1), p->output(1) + n);
        pos += size_t(n);
    }
    for (size_t i = 0; i < total; ++i) {
        // Exact comparison is sound because halving these floats loses no bits.
        float wantL = i < 100 ? 0.0f : 0.5f * left[i - 100];
        float wantR = i < 100 ? 0.0f : 0.5f * right[i - 100];
        ASSERT_EQ(outL[i], wantL) << i;
        ASSERT_EQ(outR[i], wantR) << i;
    }
    // 0 and 4097 lie just outside the range set by the default block limit of 4096; the loop above
    // has already run both ends, 1 and 4096.
    EXPECT_FALSE(p->process(0, error));
    EXPECT_FALSE(p->process(4097, error));
    EXPECT_NE(error.find("outside 1..4096"), std::string::npos) << error;
}

TEST(AAXHostInstance, InstancesInOneCallRunIndependently) {
    auto a = instance(0), b = instance(0), c = instance(0);
    ASSERT_TRUE(a && b && c);
    set(*a, "gain", 0.5);
    set(*b, "gain", 0.25);
    set(*c, "gain", 0.125);
    c->clearPort(6);  // as before its pointer packet arrived: the bundle silences it
    for (auto* p : {a.get(), b.get(), c.get()}) {
        std::fill_n(p->input(0), 64, 1.0f);
        // A value no instance should produce, so the zero expected from c proves its output was
        // written and not merely left alone.
        std::fill_n(p->output(0), 64, 9.0f);
    }
    std::string error;
    ASSERT_TRUE(PluginInstance::processTogether({a.get(), b.get(), c.get()}, 64, error)) << error;
    EXPECT_EQ(a->output(0)[63], 0.5f);
    EXPECT_EQ(b->output(0)[63], 0.25f);
    EXPECT_EQ(c->output(0)[63], 0.0f);
    auto s = instance(1);
    // Instances sharing a call must be of the same component; mono and stereo together are refused
    // with an error.
    EXPECT_FALSE(PluginInstance::processTogether({a.get(), s.get()}, 64, error));
    EXPECT_NE(error.find("different components"), std::string::npos);
}

// With one packet on each of frames 0 to 299 and room for 256, the packets for frames 256 to 299
// are dropped and the return value tells how many were taken.
TEST(AAXHostInstance, MidiPacketsArriveOnTheirFramesUpToTheHostsCapacity) {
    auto p = instance(0, 44100.0, 512, 256);
    ASSERT_TRUE(p);
    std::vector<AAX_CMidiPacket> packets;
    for (uint32_t i = 0; i < 300; ++i)
        packets.push_back({i, 3, {0x90, 60, 127, 0}});
    EXPECT_EQ(p->setBlockMidi(packets), 256u);
    // With silent input, any nonzero output frame must come from a MIDI packet.
    std::fill_n(p->input(0), 512, 0.0f);
    std::string error;
    ASSERT_TRUE(p->process(512, error)) << error;
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(p->output(0)[i], i < 256 ? 1.0f : 0.0f) << i;
    ASSERT_TRUE(p->process(512, error));  // the next block starts without MIDI
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(p->output(0)[i], 0.0f) << i;
    // Frame 600 lies beyond a 512-frame block. The refusal is checked on process, which reports it
    // as an error.
    p->setBlockMidi({AAX_CMidiPacket{600, 3, {0x90, 60, 127, 0}}});
    EXPECT_FALSE(p->process(512, error));
    EXPECT_NE(error.find("MIDI packet outside the block"), std::string::npos);
}

TEST(AAXHostInstance, BypassReachesTheProcessThroughItsPacket) {
    auto p = instance(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bypassID(), "MasterBypassID");
    set(*p, "gain", 0.5);
    set(*p, p->bypassID(), 1.0);
    std::fill_n(p->input(0), 16, 0.75f);
    std::string error;
    ASSERT_TRUE(p->process(16, error));
    // Bypassed, the input passes unchanged at 0.75; once bypass is off, the gain of 0.5 gives
    // 0.375.
    EXPECT_EQ(p->output(0)[15], 0.75f);
    set(*p, p->bypassID(), 0.0);
    ASSERT_TRUE(p->process(16, error));
    EXPECT_EQ(p->output(0)[15], 0.375f);
    // Values are normalized, so 1.5 is out of range and refused; an unknown id is refused with its
    // name in the message.
    EXPECT_FALSE(p->setParameter("gain", 1.5, error));
    EXPECT_FALSE(p->setParameter("nope", 0.5, error));
    EXPECT_EQ(error, "the plug-in has no parameter 'nope'");
}

// Saving, restoring into a second instance and saving again must give identical bytes; that saved
// chunk is then the yardstick for the damaged ones.
TEST(AAXHostInstance, SessionChunkRoundTripsAndRefusedBytesChangeNothing) {
    auto a = instance(1);
    ASSERT_TRUE(a);
    set(*a, "gain", 0.3);
    set(*a, "invert", 1.0);
    std::vector<uint8_t> first, second, third;
    std::string error;
    ASSERT_TRUE(a->saveChunk(AAX_FourCC("TGch"), first, error)) << error;
    auto b = instance(1);
    ASSERT_TRUE(b->restoreChunk(AAX_FourCC("TGch"), first, error)) << error;
    ASSERT_TRUE(b->saveChunk(AAX_FourCC("TGch"), second, error));
    EXPECT_EQ(first, second);
    for (const auto& p : b->parameterList()) {
        if (p.id == "invert") {
            EXPECT_EQ(p.display, "On");
        }
    }

    // Each copy has one fault: a changed first byte, a NaN in bytes 4 to 7, or the last byte
    // missing.
    std::vector<uint8_t> badMagic = first, badValue = first, shortChunk(first.begin(), first.end() - 1);
    badMagic[0] = 'X';
    float nan = NAN;
    // memcpy because the bytes are not a float object and need not be aligned for one.
    std::memcpy(badValue.data() + 4, &nan, 4);
    struct Case {
        const std::vector<uint8_t>* bytes;
        const char* message;
    };
    for (const Case& c : {Case{&badMagic, "invalid chunk data"}, Case{&badValue, "invalid chunk data"},
                          Case{&shortChunk, "wrong chunk size"}}) {
        EXPECT_FALSE(b->restoreChunk(AAX_FourCC("TGch"), *c.bytes, error));
        EXPECT_NE(error.find("the plug-in refused chunk 'TGch'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Saving again after the three refusals shows that none of them altered the instance, not even
    // in part.
    ASSERT_TRUE(b->saveChunk(AAX_FourCC("TGch"), third, error));
    EXPECT_EQ(third, first);
    EXPECT_FALSE(b->saveChunk(AAX_FourCC("none"), third, error));
    EXPECT_NE(error.find("unknown chunk"), std::string::npos) << error;
}

TEST(AAXHostInstance, ThreadsSavingAtOnceEachGetTheWholeChunk) {
    auto p = instance(1);
    ASSERT_TRUE(p);
    set(*p, "gain", 0.75);
    std::vector<uint8_t> want;
    std::string error;
    ASSERT_TRUE(p->saveChunk(AAX_FourCC("TGch"), want, error));
    std::atomic<int> wrong{0};
    // Each round saves into its own local vector, so the threads share just the instance, the
    // reference bytes and the atomic counter.
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> got;
            std::string e;
            if (!p->saveChunk(AAX_FourCC("TGch"), got, e) || got != want)
                ++wrong;
        }
    };
    std::thread t1(worker), t2(worker);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AAXHostInstance, ViewOpensHeadlessAndItsEditsComeBackThroughTheHost) {
    auto p = instance(1);
    ASSERT_TRUE(p);
    std::string error;
    AAX_Point size;
    // There is no size to report until a view is open.
    EXPECT_FALSE(p->viewSize(size, error));
    ASSERT_TRUE(p->openView(nullptr, error)) << error;
    EXPECT_EQ(p->requestedViewSize().horz, 320.0f);
    EXPECT_EQ(p->requestedViewSize().vert, 200.0f);
    ASSERT_TRUE(p->viewSize(size, error));
    EXPECT_EQ(size.horz, 320.0f);
    // Switched on before the timer call, which is what produces the edit to be logged.
    p->setEditLog(true);
    ASSERT_TRUE(p->timer(error)) << error;  // the view turns "gain" to 0.25
    // Gestures and the edit log are separate: taking the gestures first leaves the log complete.
    EXPECT_EQ(p->takeGestures(), (std::vector<std::string>{"touch gain", "release gain"}));
    // The edit log keeps the value change in its place between the gestures.
    EXPECT_EQ(p->takeEditLog(), (std::vector<std::string>{"touch gain", "set gain 0.25", "release gain"}));
    double value = 0;
    // The edit is followed to both ends: the plug-in's own parameter value here, and then the
    // audio, where an input of 1.0 comes out as 0.25.
    ASSERT_EQ(p->parameters()->GetParameterNormalizedValue("gain", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 0.25);
    std::fill_n(p->input(0), 8, 1.0f);
    ASSERT_TRUE(p->process(8, error));
    EXPECT_EQ(p->output(0)[7], 0.25f);
    p->closeView();
    EXPECT_FALSE(p->viewOpen());
    EXPECT_FALSE(p->timer(error));
}

TEST(AAXHostTransport, AdvancesInTicksAndWrapsInsideTheLoop) {
    HostTransport t;
    t.setTempo(120.0);
    // The result is 960000 ticks, the number in one quarter note that the other expectations here
    // build on.
    t.advance(24000, 48000.0);  // half a second at 120 BPM: one quarter note
    EXPECT_EQ(t.tickPosition(), 960000);
    t.setLoop(1.0, 4.0);
    bool looping = false;
    int64_t start = 0, end = 0;
    ASSERT_EQ(t.GetCurrentLoopPosition(&looping, &start, &end), AAX_SUCCESS);
    EXPECT_TRUE(looping);
    EXPECT_EQ(start, 960000);
    EXPECT_EQ(end, 3840000);
    // 84000 samples are 1.75 seconds, or 3.5 quarters, from 1.0 to 4.5. That is 0.5 past the loop
    // end, so the position lands 0.5 after the loop start, at 1440000 ticks.
    t.advance(24000 * 3 + 12000, 48000.0);  // to 4.5 quarters: wraps to 1.5
    EXPECT_EQ(t.tickPosition(), 1440000);
    t.setPlaying(false);
    // While stopped, a further second of samples must not move the position.
    t.advance(48000, 48000.0);
    EXPECT_EQ(t.tickPosition(), 1440000);
    // Makes the transport's queries return errors, as a plug-in may meet in a host that cannot
    // answer.
    t.setFailing(true);
    double bpm = 0;
    int32_t num = 0, den = 0;
    EXPECT_NE(t.GetCurrentTempo(&bpm), AAX_SUCCESS);
    EXPECT_NE(t.GetCurrentMeter(&num, &den), AAX_SUCCESS);
    EXPECT_NE(t.GetCurrentLoopPosition(&looping, &start, &end), AAX_SUCCESS);
}

TEST(AAXHostTransport, PositionsBeyondTheTickCounterAreRefused) {
    HostTransport t;
    ASSERT_TRUE(t.setPosition(2.0));
    ASSERT_TRUE(t.setLoop(1.0, 4.0));
    // 9.7e12 quarter notes are about 9.3e18 ticks: beyond what the counter holds as whole ticks.
    for (double q : {9.7e12, 1e300, -1.0, std::nan(""), HUGE_VAL}) {
        // Too large, infinite, negative and NaN positions are each tried as a position, as a loop
        // end and as a loop start.
        EXPECT_FALSE(t.setPosition(q)) << q;
        EXPECT_FALSE(t.setLoop(0.0, q)) << q;
        EXPECT_FALSE(t.setLoop(q, 4.0)) << q;
    }
    // Refused calls leave the earlier state whole: position 2.0 is still 1920000 ticks, and the
    // loop still runs from 1.0 to 4.0.
    EXPECT_EQ(t.tickPosition(), 1920000);
    bool looping = false;
    int64_t start = 0, end = 0;
    ASSERT_EQ(t.GetCurrentLoopPosition(&looping, &start, &end), AAX_SUCCESS);
    EXPECT_TRUE(looping);
    EXPECT_EQ(start, 960000);
    EXPECT_EQ(end, 3840000);
    // The largest position, moved on by a day at the fastest tempo, still counts single ticks.
    ASSERT_TRUE(t.setPosition(HostTransport::kMaxQuarters));
    // The loop from 1.0 to 4.0 is still set and has to go, as this step measures a plain advance
    // without wrapping.
    t.clearLoop();
    t.setTempo(999.0);
    // The product, 4147200000 samples, does not fit in 32 bits, hence the LL.
    t.advance(86400 * 48000LL, 48000.0);
    // 86400 seconds at 999 BPM are exactly 1438560 quarters, so the integer division drops
    // nothing. Whole-number arithmetic keeps the expected value exact to the tick, which a double
    // could not do at this size.
    const int64_t day = 86400LL * 999 / 60 * 960000;
    EXPECT_EQ(t.tickPosition(), int64_t(HostTransport::kMaxQuarters) * 960000 + day);
}
