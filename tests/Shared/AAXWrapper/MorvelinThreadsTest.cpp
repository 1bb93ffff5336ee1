// The product's bundle driven by several host threads at once, as a host does: automation of
// random parameters, session saves and restores, and MIDI notes and program changes that the
// audio thread delivers with its blocks. Run under ThreadSanitizer by scripts/test-tsan.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "AdapterFixture.h"
#include "Platform/prefs/Prefs.h"
#include "support/TestEnv.h"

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

}  // namespace

TEST(MorvelinThreads, AutomationSessionsAndMidiBesideTheAudioThread) {
    // A program bank of three presets under the preset root the engine set up.
    {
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
#endif
