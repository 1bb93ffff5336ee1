// Audio through the adapter's process procedures: rates and block sizes, the mono component,
// block-size preparation, MIDI packets, empty wrapper ports and several instances.
#include <cstring>

#include "AdapterFixture.h"
#include "Platform/aax/AAX_CEffectParameters.h"

using namespace adaptertest;

namespace {

// Runs frames of the given input through p in blocks of block frames; returns the outputs.
std::vector<std::vector<float>> run(PluginInstance& p, const std::vector<std::vector<float>>& in, int block) {
    // The first channel sets the length, so the other channels must hold at least as many frames.
    size_t frames = in[0].size();
    std::vector<std::vector<float>> out(size_t(p.outputChannels()), std::vector<float>(frames));
    for (size_t pos = 0; pos < frames; pos += size_t(block)) {
        // The last block may be short: 6000 frames in blocks of 4096 run as 4096 and then 1904.
        int n = int(std::min(frames - pos, size_t(block)));
        for (int c = 0; c < p.inputChannels(); ++c)
            std::memcpy(p.input(c), in[size_t(c)].data() + pos, sizeof(float) * size_t(n));
        std::string error;
        EXPECT_TRUE(p.process(n, error)) << error;
        for (int c = 0; c < p.outputChannels(); ++c)
            std::memcpy(out[size_t(c)].data() + pos, p.output(c), sizeof(float) * size_t(n));
    }
    return out;
}

// A MIDI node for tests that call the process procedure directly. The stream only points at the
// packets, so the test must keep them alive until the call returns.
class Node : public AAX_IMIDINode {
public:
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
    AAX_CMidiStream stream{0, nullptr};
};

}  // namespace

TEST(AAXAdapterAudio, EveryRateAndBlockSizeGivesTheEngineOutputInBothComponents) {
    const double rates[] = {44100, 48000, 96000, 192000};
    const int blocks[] = {1, 32, 64, 512, 1024, 4096, 37};
    for (size_t component : {kMono, kStereo}) {
        for (double rate : rates) {
            // The instance is prepared for 4096 frames, the largest block below, so the engine
            // must never see a block beyond its size.
            auto p = instance(component, rate, 4096);
            ASSERT_TRUE(p);
            set(*p, "0", 0.5);
            TestEngineProbe& pr = probe(*p);
            EXPECT_EQ(pr.sampleRate, float(rate));
            int channels = component == kMono ? 1 : 2;
            std::vector<std::vector<float>> in;
            for (int c = 0; c < channels; ++c)
                in.push_back(noise(6000, unsigned(rate) + unsigned(c)));
            // One instance runs through all the block sizes in turn, so state left over from one
            // size would show in the next. The 37 divides neither the input nor the other sizes.
            for (int block : blocks) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(int(rate)) + " Hz, block " +
                             std::to_string(block));
                auto out = run(*p, in, block);
                bool allClean = true, exact = true;
                for (int c = 0; c < channels; ++c) {
                    // Left is gain x input; the engine's right output is negated, and in the mono
                    // component it must not land in the host's one channel.
                    float sign = c == 1 ? -1.0f : 1.0f;
                    for (size_t n = 0; n < in[0].size(); ++n) {
                        allClean &= clean(out[size_t(c)][n]);
                        // The comparison can be exact because a gain of 0.5 only changes the
                        // exponent of samples of this size, so no rounding enters.
                        exact &= out[size_t(c)][n] == sign * (in[size_t(c)][n] * 0.5f);
                    }
                }
                EXPECT_TRUE(allClean);
                EXPECT_TRUE(exact);
            }
            EXPECT_EQ(pr.oversizeBlocks, 0);
        }
    }
}

TEST(AAXAdapterAudio, AutomationEveryThirtyTwoSamplesStaysFinite) {
    auto p = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(p);
    std::mt19937 rng(3);
    // The range covers the 89 engine parameters, 0 to 88; the bypass has its own identifier and is
    // left out, since it would break the gain check.
    std::uniform_int_distribution<int> param(0, 88);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    auto in = noise(32 * 300, 11);
    bool allClean = true, followsGain = true;
    for (size_t pos = 0; pos < in.size(); pos += 32) {
        int id = param(rng);
        set(*p, std::to_string(id), value(rng));
        std::memcpy(p->input(0), in.data() + pos, 32 * sizeof(float));
        std::memcpy(p->input(1), in.data() + pos, 32 * sizeof(float));
        std::string error;
        ASSERT_TRUE(p->process(32, error)) << error;
        // The gain is read back from the engine in every round, because most rounds change some
        // other parameter and leave it as it was.
        float gain = engineValue(*p, 0);
        for (int n = 0; n < 32; ++n) {
            allClean &= clean(p->output(0)[n]) && clean(p->output(1)[n]);
            followsGain &= p->output(0)[n] == in[pos + size_t(n)] * gain;
        }
    }
    EXPECT_TRUE(allClean);
    EXPECT_TRUE(followsGain);
}

TEST(AAXAdapterAudio, BlockSizeIsPreparedAtInitialisationNotInTheProcessCall) {
    struct Case {
        int maxBlock, engineBlock, resumes;
    };
    // A maximum above 1024 gives the engine that size at the cost of a second resume. A maximum of
    // 512 keeps the engine at 1024, so smaller hosts need no further preparation.
    const Case cases[] = {{4096, 4096, 2}, {2048, 2048, 2}, {512, 1024, 1}, {1024, 1024, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBlock);
        auto p = instance(kStereo, 48000, c.maxBlock);
        ASSERT_TRUE(p);
        TestEngineProbe& pr = probe(*p);
        EXPECT_EQ(pr.blockSize, c.engineBlock);
        EXPECT_EQ(pr.resumeCalls, c.resumes);
        // Taken after creation, so that any later call to set the block size shows as a
        // difference.
        int sets = pr.setBlockSizeCalls;
        std::string error;
        // Sizes above the maximum are skipped: with a maximum of 512 only the two blocks of 512
        // run.
        for (int frames : {1024, 1024, 2048, 512, c.maxBlock})
            if (frames <= c.maxBlock) {
                ASSERT_TRUE(p->process(frames, error)) << error;
            }
        EXPECT_EQ(pr.blockSize, c.engineBlock) << "never grown or shrunk while processing";
        EXPECT_EQ(pr.resumeCalls, c.resumes);
        EXPECT_EQ(pr.setBlockSizeCalls, sets);
        EXPECT_EQ(pr.oversizeBlocks, 0);
    }
}

TEST(AAXAdapterAudio, ABlockBeyondThePreparedSizeRunsInPiecesWithItsMidi) {
    auto p = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    set(*p, "0", 0.25);
    // With 1024 frames prepared, 3000 frames run as 1024, 1024 and 952.
    const int32_t frames = 3000;
    auto l = noise(frames, 1), r = noise(frames, 2);
    // The outputs start at 9, outside the range of the signal, so frames that no piece wrote fail
    // the comparison at the end.
    std::vector<float> outL(frames, 9.0f), outR(frames, 9.0f);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // One packet falls in each piece: 10 in the first, 1500 in the second, 2999 in the third.
    AAX_CMidiPacket packets[3] = {
        {10, 3, {0x90, 60, 100, 0}}, {1500, 3, {0x90, 61, 100, 0}}, {2999, 3, {0x80, 62, 0, 0}}};
    Node node;
    node.stream = AAX_CMidiStream{3, packets};
    // The adapter is the host's parameter object (single inheritance: the same address).
    void* adapter = p->parameters();
    // The array follows the field numbers of the component description: 1 is the audio input, 2
    // the output, 3 the frame count, 4 the MIDI node and 6 the port with the adapter's address.
    // The node is cast to its interface first, because a void pointer keeps no type by which the
    // address could be adjusted later.
    void* context[7] = {nullptr, ins,     outs, const_cast<int32_t*>(&frames), static_cast<AAX_IMIDINode*>(&node),
                        nullptr, &adapter};
    void* contexts[1] = {context};
    int calls = pr.eventCalls;
    // The procedure takes the begin and the end of a list of contexts; here the list holds one
    // instance.
    p->component().procs.front().proc(contexts, contexts + 1);
    EXPECT_EQ(pr.oversizeBlocks, 0);
    EXPECT_EQ(pr.blockSize, 1024);
    EXPECT_EQ(pr.eventCalls, calls + 3) << "one event in each of the three pieces";
    EXPECT_EQ(pr.lastEventCount, 1);
    // Event times are made relative to their piece: the third piece starts at frame 2048, so 2999
    // becomes 951.
    EXPECT_EQ(pr.eventDelta[0], 2999 - 2048);
    EXPECT_EQ(pr.eventData[0][0], 0x80);
    bool exact = true;
    for (int n = 0; n < frames; ++n)
        exact &= outL[size_t(n)] == l[size_t(n)] * 0.25f && outR[size_t(n)] == -(r[size_t(n)] * 0.25f);
    EXPECT_TRUE(exact);
}

// A host block of 2.5 prepared sizes runs as pieces of 1024, 1024 and 512 frames. An event at a
// piece's first frame belongs to that piece only, at delta 0; every event arrives exactly once.
TEST(AAXAdapterAudio, EventsAtTheSplitPointsGoToTheLaterPieceOnce) {
    auto p = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    struct Case {
        uint32_t timestamp;
        int piece, delta;
    };
    // Each row gives the time in the host block, the piece that must receive the event and its
    // offset there. Time 1023 is the last frame of piece 0, 1024 the first of piece 1, and 2559
    // gives 2559 - 2048 = 511 in piece 2.
    const Case cases[] = {{0, 0, 0}, {1023, 0, 1023}, {1024, 1, 0}, {1025, 1, 1}, {2048, 2, 0}, {2559, 2, 511}};
    const int32_t frames = 2560;
    std::vector<float> l(frames), r(frames), outL(frames), outR(frames);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {outL.data(), outR.data()};
    std::vector<AAX_CMidiPacket> packets;
    for (const Case& c : cases)  // the note number tells the events apart
        packets.push_back({c.timestamp, 3, {0x90, uint8_t(packets.size()), 100, 0}});
    Node node;
    node.stream = AAX_CMidiStream{uint32_t(packets.size()), packets.data()};
    void* adapter = p->parameters();
    void* context[7] = {nullptr, ins,     outs, const_cast<int32_t*>(&frames), static_cast<AAX_IMIDINode*>(&node),
                        nullptr, &adapter};
    void* contexts[1] = {context};
    // Clears the log, so that its first entry belongs to this call.
    pr.loggedEvents = 0;
    const int firstCall = pr.processCalls;
    p->component().procs.front().proc(contexts, contexts + 1);
    EXPECT_EQ(pr.processCalls - firstCall, 3);
    ASSERT_EQ(pr.loggedEvents, 6) << "each event exactly once";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TestEngineProbe::LoggedEvent& e = pr.eventLog[i];
        SCOPED_TRACE("event at " + std::to_string(cases[i].timestamp));
        EXPECT_EQ(e.data[1], i);
        // An event is logged with the number of process calls made before it, so the difference
        // from the first call is the index of the piece about to run.
        EXPECT_EQ(e.processCall - firstCall, cases[i].piece) << "delivered before that piece is processed";
        EXPECT_EQ(e.delta, cases[i].delta);
    }
}

TEST(AAXAdapterAudio, MidiPacketsBeyondTwoHundredFiftySixAreDropped) {
    auto p = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    std::vector<AAX_CMidiPacket> packets;
    // The packets are in time order, as i stays below 512, and their notes and velocities vary, so
    // a lost or swapped packet can be seen.
    for (uint32_t i = 0; i < 300; ++i)
        packets.push_back({i % 512, 3, {0x90, uint8_t(i % 128), uint8_t(1 + i % 100), 0}});
    // The host side accepts all 300 packets; the limit of 256 applies on the way to the engine.
    EXPECT_EQ(p->setBlockMidi(packets), 300u);
    std::string error;
    int calls = pr.eventCalls;
    ASSERT_TRUE(p->process(512, error)) << error;
    EXPECT_EQ(pr.eventCalls, calls + 1);
    // The first 256 are kept in order and the last 44 are dropped.
    ASSERT_EQ(pr.lastEventCount, 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pr.eventDelta[i], i % 512) << i;
        ASSERT_EQ(pr.eventData[i][0], 0x90);
        ASSERT_EQ(pr.eventData[i][1], i % 128);
        ASSERT_EQ(pr.eventData[i][2], 1 + i % 100);
    }
    // The packets were meant for one block only, so this second call must not send them again.
    ASSERT_TRUE(p->process(512, error)) << error;
    EXPECT_EQ(pr.eventCalls, calls + 1) << "a block without MIDI makes no events call";
}

TEST(AAXAdapterAudio, AnEmptyWrapperPortSilencesThatInstanceOnly) {
    auto a = instance(kStereo, 48000, 1024), b = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(a && b);
    set(*a, "0", 0.5);
    set(*b, "0", 0.25);
    auto in = noise(256, 5);
    for (PluginInstance* p : {a.get(), b.get()})
        for (int c = 0; c < 2; ++c) {
            std::memcpy(p->input(c), in.data(), sizeof(float) * 256);
            // Filled with 7 so that silence has to be written: an output that was merely skipped
            // would keep this value.
            std::fill(p->output(c), p->output(c) + 256, 7.0f);
        }
    // Field 6 carries the adapter's address, without which the procedure cannot find the instance.
    a->clearPort(6);
    std::string error;
    // The instance with the empty port comes first, so giving up at that point would leave the
    // second one unprocessed.
    ASSERT_TRUE(PluginInstance::processTogether({a.get(), b.get()}, 256, error)) << error;
    bool silent = true, processed = true;
    for (int n = 0; n < 256; ++n) {
        silent &= a->output(0)[n] == 0.0f && a->output(1)[n] == 0.0f;
        // The right channel is negated by the engine, which shows that this output went through
        // it.
        processed &= b->output(0)[n] == in[size_t(n)] * 0.25f && b->output(1)[n] == -(in[size_t(n)] * 0.25f);
    }
    EXPECT_TRUE(silent);
    EXPECT_TRUE(processed) << "the next instance is still processed";
}

TEST(AAXAdapterAudio, TwoInstancesRunIndependently) {
    auto a = instance(kMono, 44100, 512), b = instance(kStereo, 96000, 512);
    ASSERT_TRUE(a && b);
    set(*a, "0", 0.125);
    set(*a, cDefaultMasterBypassID, 0.0);
    set(*b, cDefaultMasterBypassID, 1.0);
    EXPECT_EQ(probe(*a).bypass, 0);
    EXPECT_EQ(probe(*b).bypass, 1);
    // Switching the bypass on leaves the gain parameter at its starting value.
    EXPECT_FLOAT_EQ(engineValue(*b, 0), 1.0f);
    auto in = noise(2048, 9);
    auto outA = run(*a, {in}, 512);
    auto outB = run(*b, {in, in}, 512);
    // With the bypass on, the right output equals the input without the engine's negation, so the
    // dry signal is passed on. The gain of 0.125 on the other instance is a power of two and keeps
    // that comparison exact.
    bool exact = true;
    for (size_t n = 0; n < in.size(); ++n)
        exact &= outA[0][n] == in[n] * 0.125f && outB[0][n] == in[n] && outB[1][n] == in[n];
    EXPECT_TRUE(exact);
    EXPECT_EQ(probe(*a).sampleRate, 44100.0f);
    EXPECT_EQ(probe(*b).sampleRate, 96000.0f);
}
