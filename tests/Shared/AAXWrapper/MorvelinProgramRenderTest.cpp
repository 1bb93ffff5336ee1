// A program change in an offline render through the stand-in host: a bank of three presets under
// the preset root, a sine input and a program change at 1.0 s.
#if defined(MORVELIN_PRODUCT_BUNDLE) && defined(MVL_DEMO_PRESET)
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AdapterFixture.h"
#include "Platform/aaxhost/AudioFile.h"
#include "Platform/aaxhost/Render.h"
#include "Platform/prefs/Prefs.h"
#include "support/TestEnv.h"

using namespace adaptertest;
namespace fs = std::filesystem;
using platform::aaxhost::AudioBuffer;

namespace {

constexpr AAX_CTypeID kChunk = 0x54515045;  // 'TQPE'
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs the host; its summary (standard output) is returned, its exit code must be 0.
std::string host(const std::string& args, const fs::path& dir) {
    const fs::path out = dir / "host.out";
    const std::string command = std::string(MORVELIN_HOST_PROGRAM) + " " + args + " > " + q(out) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream f(out);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

AudioBuffer readOut(const fs::path& p) {
    AudioBuffer b;
    std::string error;
    EXPECT_TRUE(platform::aaxhost::readAudioFile(p.string(), b, error)) << error;
    return b;
}

// The level of what the output adds to the input (left channel) from `from` to `to` seconds.
double changeLevel(const AudioBuffer& out, const AudioBuffer& in, double from, double to) {
    const size_t a = size_t(from * kRate), e = std::min(out.frames(), size_t(to * kRate));
    double s = 0.0;
    for (size_t f = a; f < e; ++f) {
        const double d = double(out.at(f, 0)) - double(in.at(f, 0));
        s += d * d;
    }
    return e > a ? std::sqrt(s / double(e - a)) : 0.0;
}

// The longest run of frames from `from` on in which both channels are exactly 0.
size_t longestSilence(const AudioBuffer& b, double from) {
    size_t longest = 0, run = 0;
    for (size_t f = size_t(from * kRate); f < b.frames(); ++f) {
        run = b.at(f, 0) == 0.0f && b.at(f, 1) == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

TEST(MorvelinProgramRender, AProgramChangeLoadsAtOnceAndTheRenderRepeats) {
    const fs::path dir = tqtest::makeTempDir("programs");
    // The bank: entry 0 fully dry, entry 1 fully wet with the effects' level low, entry 2 half and
    // half.
    std::string error;
    auto product = Bundle::open(MORVELIN_PRODUCT_BUNDLE, error);
    ASSERT_TRUE(product) << error;
    {
        auto inst = PluginInstance::create(product, 0, kStereo, InstanceSettings{kRate, kBlock, 256}, error);
        ASSERT_TRUE(inst) << error;
        std::vector<uint8_t> demo;
        ASSERT_TRUE(platform::aaxhost::readWholeFile(MVL_DEMO_PRESET, demo, error)) << error;
        ASSERT_TRUE(inst->restoreChunk(kChunk, demo, error)) << error;
        const auto root = platform::prefs::getString("com.tealquarry.Morvelin", "presetpath0");
        ASSERT_TRUE(root && !root->empty());
        const fs::path bank = fs::path(*root) / "Midi Programs";
        fs::create_directories(bank);
        const double dryWet[] = {0.0, 1.0, 0.5}, fxLevel[] = {0.7, 0.1, 0.7};
        for (int k = 0; k < 3; ++k) {
            set(*inst, "0", dryWet[k]);
            set(*inst, "1", fxLevel[k]);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(inst->saveChunk(kChunk, bytes, error)) << error;
            tqtest::writeFile(bank / ("p" + std::to_string(k) + ".tqpe"),
                              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (k == 0)
                tqtest::writeFile(dir / "start.tqpe", std::string(bytes.begin(), bytes.end()));
            if (k == 1)
                tqtest::writeFile(dir / "wet.tqpe", std::string(bytes.begin(), bytes.end()));
        }
    }

    // A sine for 12 s.
    AudioBuffer sine;
    sine.channels = 2;
    sine.sampleRate = kRate;
    const size_t frames = size_t(12.0 * kRate);
    sine.samples.resize(2 * frames);
    for (size_t f = 0; f < frames; ++f)
        sine.samples[2 * f] = sine.samples[2 * f + 1] = 0.4f * float(std::sin(2.0 * M_PI * 220.0 * double(f) / kRate));
    ASSERT_TRUE(platform::aaxhost::writeAudioFile((dir / "sine.wav").string(), sine, error)) << error;
    tqtest::writeFile(dir / "change.txt", "1.0 program 1 1\n");

    const std::string common = "render --bundle " + q(MORVELIN_PRODUCT_BUNDLE) + " --in " + q(dir / "sine.wav") +
                               " --seed 7 --block " + std::to_string(kBlock);
    std::vector<std::string> files;
    for (int run = 0; run < 3; ++run) {
        const fs::path out = dir / ("run" + std::to_string(run) + ".wav");
        const std::string summary = host(
            common + " --preset " + q(dir / "start.tqpe") + " --midi " + q(dir / "change.txt") + " --out " + q(out),
            dir);
        EXPECT_NE(summary.find("1 MIDI events delivered"), std::string::npos) << summary;
        std::ifstream f(out, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        files.push_back(s.str());
    }
    EXPECT_TRUE(files[0] == files[1]) << "runs with one seed give one file";
    EXPECT_TRUE(files[0] == files[2]) << "runs with one seed give one file";

    const AudioBuffer changed = readOut(dir / "run0.wav");
    ASSERT_EQ(changed.frames(), frames);
    EXPECT_LE(longestSilence(changed, 0.5), size_t(kBlock)) << "no gap longer than one block";

    // From the block after 1.0 s the wet preset sounds: what it adds to the input is as much as
    // the wet preset from the start adds, not as little as the dry one.
    host(common + " --preset " + q(dir / "wet.tqpe") + " --out " + q(dir / "wet.wav"), dir);
    host(common + " --preset " + q(dir / "start.tqpe") + " --out " + q(dir / "dry.wav"), dir);
    const AudioBuffer wet = readOut(dir / "wet.wav"), dry = readOut(dir / "dry.wav");
    const double after = 1.0 + 2.0 * kBlock / kRate;
    const double changedLevel = changeLevel(changed, sine, after, after + 0.5),
                 wetLevel = changeLevel(wet, sine, after, after + 0.5),
                 dryLevel = changeLevel(dry, sine, after, after + 0.5);
    std::printf("added to the input after the change %.4f, by the wet preset %.4f, by the dry one %.4f\n", changedLevel,
                wetLevel, dryLevel);
    ASSERT_GT(wetLevel, 2.0 * dryLevel) << "the two presets differ";
    EXPECT_GT(changedLevel, 0.5 * wetLevel);
    EXPECT_LT(std::fabs(changedLevel - wetLevel), std::fabs(changedLevel - dryLevel));
}
#endif
