// The product's bundle driven by several host threads at once, as a host does: automation of
// random parameters, session saves and restores, and MIDI notes and program changes that the
// audio thread delivers with its blocks. Run under ThreadSanitizer by scripts/test-tsan.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "AdapterFixture.h"
#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/HostView.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

using namespace adaptertest;
namespace fs = std::filesystem;

namespace {

constexpr AAX_CTypeID kChunk = 0x54515045;  // 'TQPE'

std::shared_ptr<Bundle> product() {
    static std::shared_ptr<Bundle> b = [] {
        std::string error;
        auto opened = Bundle::open(MORVELIN_PRODUCT_BUNDLE, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }();
    return b;
}

std::unique_ptr<PluginInstance> make() {
    std::string error;
    auto inst = PluginInstance::create(product(), 0, kStereo, InstanceSettings{44100.0, 256, 1024}, error);
    EXPECT_TRUE(inst) << error;
    return inst;
}

// A program bank of three presets under the preset root the engine set up.
void makeProgramBank() {
    auto first = make();
    ASSERT_TRUE(first);
    const auto root = platform::prefs::getString("com.tealquarry.Morvelin", "presetpath0");
    ASSERT_TRUE(root && !root->empty());
    const fs::path bank = fs::path(*root) / "Midi Programs";
    fs::create_directories(bank);
    for (int k = 0; k < 3; ++k) {
        set(*first, "0", 0.2 + 0.3 * k);
        set(*first, "53", 0.1 * k);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(first->saveChunk(kChunk, bytes, error)) << error;
        tqtest::writeFile(bank / ("p" + std::to_string(k) + ".tqpe"),
                          std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

}  // namespace

TEST(MorvelinThreads, AutomationSessionsAndMidiBesideTheAudioThread) {
    makeProgramBank();
    auto inst = make();
    ASSERT_TRUE(inst);

    std::atomic<bool> stop{false};
    std::atomic<int> automated{0}, saved{0}, restored{0}, midiSent{0}, programs{0};
    std::mutex midiMutex;
    std::vector<AAX_CMidiPacket> midi;  // for the next block

    std::thread automation([&] {
        std::mt19937 rng(1);
        while (!stop.load()) {
            const std::string id = std::to_string(rng() % 89);
            std::string error;
            inst->setParameter(id, double(rng() % 1001) / 1000.0, error);
            if (rng() % 16 == 0)  // wild values straight into the adapter
                inst->parameters()->UpdateParameterNormalizedValue(id.c_str(), rng() % 2 ? std::nan("") : 7.0,
                                                                   AAX_eUpdateSource_Parameter);
            if (++automated % 32 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread sessions([&] {
        while (!stop.load()) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (!inst->saveChunk(kChunk, bytes, error))
                continue;
            ++saved;
            // A restore may meet a program change loading: then it is refused and changes nothing.
            // (A restore clears the engine's buffers and takes a while; blocks meanwhile are silent.)
            if (inst->restoreChunk(kChunk, bytes, error))
                ++restored;
        }
    });
    std::thread player([&] {
        std::mt19937 rng(2);
        int note = 0;
        while (!stop.load()) {
            {
                std::lock_guard<std::mutex> lock(midiMutex);
                if (midi.size() < 64) {
                    const uint8_t key = uint8_t(30 + rng() % 60);
                    midi.push_back({uint32_t(rng() % 256), 3, {0x90, key, 100, 0}});
                    midi.push_back({uint32_t(rng() % 256), 3, {0x80, key, 0, 0}});
                    if (++note % 150 == 0) {
                        midi.push_back({uint32_t(rng() % 256), 2, {0xC0, uint8_t(rng() % 3), 0, 0}});
                        ++programs;
                    }
                    midiSent += 2;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // The audio thread: blocks of noise with the MIDI that came in since the last one.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    bool finite = true;
    int blocks = 0;
    // Until every other thread has done its share, at most a minute: a fast audio thread must not end
    // the test before a save or a restore, which wait for block boundaries, had their turns.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (; std::chrono::steady_clock::now() < end; ++blocks) {
        {
            std::lock_guard<std::mutex> lock(midiMutex);
            inst->setBlockMidi(midi);
            midi.clear();
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 256; ++k)
                inst->input(c)[k] = noise(rng);
        std::string error;
        ASSERT_TRUE(inst->process(256, error)) << error;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 256; ++k)
                finite &= std::isfinite(inst->output(c)[k]);
        if (blocks >= 400 && automated.load() > 500 && saved.load() > 6 && restored.load() > 3 && programs.load() > 2)
            break;
    }
    stop = true;
    automation.join();
    sessions.join();
    player.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(automated.load(), 500);
    EXPECT_GT(saved.load(), 6);
    EXPECT_GT(restored.load(), 3);
    EXPECT_GT(programs.load(), 2);
    std::printf("%d blocks, %d parameter changes, %d saves, %d restores, %d MIDI notes, %d program changes\n", blocks,
                automated.load(), saved.load(), restored.load(), midiSent.load(), programs.load());

    // Afterwards the instance still saves and restores byte for byte.
    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(inst->saveChunk(kChunk, a, error)) << error;
    auto other = make();
    ASSERT_TRUE(other->restoreChunk(kChunk, a, error)) << error;
    ASSERT_TRUE(other->saveChunk(kChunk, b, error)) << error;
    EXPECT_EQ(a, b);
}

namespace {

struct RaceCase {
    const char* name;
    bool restores;  // a session thread saves and restores
    bool programs;  // program changes in the MIDI start the program-change worker
    bool editor;    // the editor open on this thread, its timer running, closed and opened again
    bool reads;     // a host thread reads every parameter's identifier, name, value and text
};

class MorvelinHostRaces : public ::testing::TestWithParam<RaceCase> {};

}  // namespace

// Values sent through SetParameterNormalizedValue come back from the host as set requests, which
// it carries out on its audio thread after each block; beside them run session restores, the
// program-change worker or the open editor, whose timer rebuilds the host parameters after each
// load while a host thread reads them. Under ThreadSanitizer any access that escapes the engine's
// hand-over is a report, and a report fails the run.
TEST_P(MorvelinHostRaces, TheSetPathMeetsNoOtherWriterAndTheEditorReadsNoTornState) {
    const RaceCase& c = GetParam();
    if (c.programs)
        makeProgramBank();
    auto inst = make();
    ASSERT_TRUE(inst);

    std::atomic<bool> stop{false};
    std::atomic<int> sets{0}, restored{0}, programs{0}, blocks{0}, reads{0}, failedReads{0};
    std::atomic<bool> finite{true}, processed{true};
    std::thread setter([&] {
        std::mt19937 rng(4);
        while (!stop.load()) {
            const std::string id = std::to_string(rng() % 89);
            inst->parameters()->SetParameterNormalizedValue(id.c_str(), double(rng() % 1001) / 1000.0);
            if (++sets % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread sessions([&] {
        while (c.restores && !stop.load()) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (inst->saveChunk(kChunk, bytes, error) && inst->restoreChunk(kChunk, bytes, error))
                ++restored;
        }
    });
    // A strict host's window thread: the whole list, as it shows it, over and over.
    std::thread reader([&] {
        AAX_IEffectParameters* host = inst->parameters();
        while (c.reads && !stop.load()) {
            int32_t count = 0;
            char id[32], text[64], bypass[32];
            bool ok = host->GetNumberOfParameters(&count) == AAX_SUCCESS && count == 90 &&
                      host->GetMasterBypassParameter(bypass, sizeof bypass) == AAX_SUCCESS;
            for (int32_t i = 0; ok && i < count; ++i) {
                double value = -1.0;
                ok = host->GetParameterIDFromIndex(i, id, sizeof id) == AAX_SUCCESS &&
                     host->GetParameterName(id, text, sizeof text) == AAX_SUCCESS &&
                     host->GetParameterNormalizedValue(id, &value) == AAX_SUCCESS && value >= 0.0 && value <= 1.0 &&
                     host->GetParameterValueString(id, text, sizeof text) == AAX_SUCCESS;
            }
            if (!ok)
                ++failedReads;
            ++reads;
        }
    });
    std::thread audio([&] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        while (!stop.load()) {
            std::vector<AAX_CMidiPacket> midi;
            const uint8_t key = uint8_t(40 + rng() % 40);
            midi.push_back({uint32_t(rng() % 128), 3, {0x90, key, 100, 0}});
            midi.push_back({uint32_t(128 + rng() % 128), 3, {0x80, key, 0, 0}});
            if (c.programs && blocks.load() % 40 == 39) {
                midi.push_back({uint32_t(rng() % 256), 2, {0xC0, uint8_t(rng() % 3), 0, 0}});
                ++programs;
            }
            inst->setBlockMidi(midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 256; ++k)
                    inst->input(ch)[k] = noise(rng);
            std::string error;
            if (!inst->process(256, error)) {
                processed = false;
                return;
            }
            bool clean = true;
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 256; ++k)
                    clean &= std::isfinite(inst->output(ch)[k]);
            if (!clean)
                finite = false;
            ++blocks;
        }
    });

    // This thread is the host's main thread: it drains the main queue and, with the editor, runs
    // its timer, draws its window and, halfway, closes and opens it again. The run's time is the time the editor
    // ticks: opening it (long under ThreadSanitizer) is not counted.
    platform::view::HostView host(1001, 681);
    host.setWantsLayer(true);
    std::string error;
    bool opened = !c.editor || inst->openView(&host, error);
    EXPECT_TRUE(opened) << error;
    int ticks = 0, opens = 1;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::duration opening{};
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    const auto most = least + std::chrono::seconds(60);
    for (;;) {
        const auto ran = Clock::now() - start - opening;
        const bool shares = sets.load() > 500 && blocks.load() > 400 && (!c.restores || restored.load() > 3) &&
                            (!c.programs || programs.load() > 3) && (!c.editor || (ticks > 30 && opens > 1)) &&
                            (!c.reads || reads.load() > 100);
        if (ran >= most || (ran >= least && shares) || !processed.load())
            break;
        if (c.editor && opened) {
            EXPECT_TRUE(inst->timer(error)) << error;
            // The host draws its window now and then: every view draws what it shows.
            if (ticks % 8 == 0) {
                namespace pv = platform::view;
                if (cairo_surface_t* drawn =
                        pv::Compositor(pv::Compositor::cairoContexts()).render(*host.layer(), 1001, 681))
                    cairo_surface_destroy(drawn);
            }
            if (++ticks > 25 && opens == 1 && ran >= least / 2) {
                const auto closing = Clock::now();
                inst->closeView();
                opened = inst->openView(&host, error);
                EXPECT_TRUE(opened) << error;
                ++opens;
                opening += Clock::now() - closing;
            }
        }
        platform::runloop::mainQueue().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    setter.join();
    sessions.join();
    reader.join();
    audio.join();
    inst->closeView();
    platform::runloop::mainQueue().drain();
    EXPECT_TRUE(processed.load());
    EXPECT_TRUE(finite.load());
    EXPECT_GT(sets.load(), 500);
    EXPECT_GT(blocks.load(), 400);
    if (c.restores) {
        EXPECT_GT(restored.load(), 3);
    }
    if (c.programs) {
        EXPECT_GT(programs.load(), 3);
    }
    if (c.editor) {
        EXPECT_GT(opens, 1);
    }
    if (c.reads) {
        EXPECT_GT(reads.load(), 100);
        EXPECT_EQ(failedReads.load(), 0) << "a listed parameter could not be read";
    }
    std::printf("%s: %d blocks, %d sets, %d restores, %d program changes, %d ticks, %d opens, %d list reads\n", c.name,
                blocks.load(), sets.load(), restored.load(), programs.load(), ticks, opens, reads.load());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, MorvelinHostRaces, ::testing::Values(
    RaceCase{"SetsAndRestores",            true,  false, false, false},
    RaceCase{"SetsAndProgramChanges",      false, true,  false, false},
    RaceCase{"EditorBesideAudio",          false, false, true,  false},
    RaceCase{"EditorAndRestores",          true,  false, true,  true},
    RaceCase{"EditorProgramsAndHostReads", false, true,  true,  true}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });
// clang-format on
#endif
