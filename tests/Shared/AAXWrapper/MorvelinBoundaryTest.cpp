// The product's bundle at its boundary, as a host drives it: wild values through the adapter's
// automation path, presets with records that are not finite, and input that is not finite.
#if defined(MORVELIN_PRODUCT_BUNDLE) && defined(MVL_DEMO_PRESET)
#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "AdapterFixture.h"
#include "Platform/aaxhost/AudioFile.h"
#include "Platform/aaxhost/DemoInput.h"
#include "Platform/aaxhost/Render.h"
#include "support/TestEnv.h"

using namespace adaptertest;
namespace fs = std::filesystem;
using platform::aaxhost::AudioBuffer;

namespace {

constexpr double kRate = 12000.0;
constexpr int kBlock = 512;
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

// Every instance of the bundle's engine starts its random generator from this seed.
void seedEngines(uint32_t seed) {
    void* handle = dlopen(product()->modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    auto* seedOverride = static_cast<std::optional<uint32_t>*>(dlsym(handle, "_ZN11TQUniClient12seedOverrideE"));
    dlclose(handle);
    ASSERT_TRUE(seedOverride) << "the engine's seed hook is not exported";
    *seedOverride = seed;
}

std::vector<uint8_t> demoPreset() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(platform::aaxhost::readWholeFile(MVL_DEMO_PRESET, bytes, error)) << error;
    return bytes;
}

struct Output {
    std::vector<float> left, right;
    bool finite = true;
    uint32_t nonFinite = 0;
    double peak(size_t from = 0, size_t to = SIZE_MAX) const {
        double p = 0.0;
        for (size_t i = from; i < std::min(to, left.size()); ++i)
            p = std::max({p, (double)std::fabs(left[i]), (double)std::fabs(right[i])});
        return p;
    }
    double rms(size_t from, size_t to) const {
        double s = 0.0;
        to = std::min(to, left.size());
        for (size_t i = from; i < to; ++i)
            s += (double)left[i] * left[i] + (double)right[i] * right[i];
        return to > from ? std::sqrt(s / double(2 * (to - from))) : 0.0;
    }
};

// A value the host sends at a time (seconds) through the adapter's automation path.
struct Change {
    double seconds;
    std::string id;
    double value;
};

// Renders the demo input through a fresh instance holding preset (if any), with the changes
// sent at the start of the block that holds their time.
Output render(const std::vector<uint8_t>& preset, const std::vector<Change>& changes, double seconds,
              const AudioBuffer* input = nullptr, const std::function<void(PluginInstance&)>& ready = {}) {
    Output out;
    seedEngines(4711);
    std::string error;
    auto inst = PluginInstance::create(product(), 0, kStereo, InstanceSettings{kRate, kBlock, 1024}, error);
    EXPECT_TRUE(inst) << error;
    if (!inst)
        return out;
    if (!preset.empty()) {
        EXPECT_TRUE(inst->restoreChunk(kChunk, preset, error)) << error;
    }
    if (ready)
        ready(*inst);
    const AudioBuffer demo = input ? *input : platform::aaxhost::makeDemoInput(kRate, 2);
    const size_t frames = size_t(seconds * kRate);
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);
    size_t next = 0;
    for (size_t at = 0; at < frames; at += kBlock) {
        const int n = int(std::min<size_t>(kBlock, frames - at));
        while (next < changes.size() && size_t(changes[next].seconds * kRate) < at + size_t(n)) {
            // Straight into the adapter: the stand-in host itself refuses values outside 0..1.
            inst->parameters()->UpdateParameterNormalizedValue(changes[next].id.c_str(), changes[next].value,
                                                               AAX_eUpdateSource_Parameter);
            inst->parameters()->GenerateCoefficients();
            ++next;
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k) {
                const size_t f = at + size_t(k);
                inst->input(c)[k] = f < demo.frames() ? demo.at(f, std::min(c, demo.channels - 1)) : 0.0f;
            }
        EXPECT_TRUE(inst->process(n, error)) << error;
        for (int k = 0; k < n; ++k) {
            out.left[at + size_t(k)] = inst->output(0)[k];
            out.right[at + size_t(k)] = inst->output(1)[k];
            out.finite &= std::isfinite(inst->output(0)[k]) && std::isfinite(inst->output(1)[k]);
        }
    }
    return out;
}

double dB(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

class WildHostValues : public ::testing::TestWithParam<int> {};

// Stands for the parameter's own value in a run's list.
constexpr double kLegal = -2.0;

}  // namespace

// Each host parameter set to wild values through the adapter, each held for 0.3 s from 1 s on and
// then set back to its value for 0.3 s: the output stays finite, its peak within 1 dB of the
// largest peak of the same render with the parameter set to 0 and 1 in turn instead (both ways
// round) or to the legal values the wild ones stand for, and sound is back within 100 ms of each
// return.
TEST_P(WildHostValues, StayFiniteBoundedAndRecover) {
    const int index = GetParam();
    const std::string id = std::to_string(index);
    const std::vector<uint8_t> preset = demoPreset();
    // The value the preset gives the parameter, as the host reads it.
    double legal = -1.0;
    constexpr double kStart = 1.0, kHeld = 0.3;
    auto run = [&](const std::vector<double>& values) {
        std::vector<Change> changes;
        for (size_t k = 0; k < values.size(); ++k) {
            changes.push_back({kStart + 2.0 * kHeld * double(k), id, values[k]});
            changes.push_back({kStart + 2.0 * kHeld * double(k) + kHeld, id, 0.0});
        }
        return render(
            preset, changes, kStart + 2.0 * kHeld * double(values.size()), nullptr, [&](PluginInstance& inst) {
                if (legal < 0.0) {
                    ASSERT_EQ(inst.parameters()->GetParameterNormalizedValue(id.c_str(), &legal), AAX_SUCCESS);
                }
                for (size_t k = 1; k < changes.size(); k += 2)
                    changes[k].value = legal;
                for (size_t k = 0; k < changes.size(); k += 2)
                    if (changes[k].value == kLegal)
                        changes[k].value = legal;
            });
    };
    auto back = [&](size_t k) { return size_t((kStart + 2.0 * kHeld * double(k) + kHeld) * kRate); };
    const size_t soon = size_t(0.1 * kRate);
    const Output reference = run({0.0, 1.0, 0.0, 1.0, 0.0, 1.0}), other = run({1.0, 0.0, 1.0, 0.0, 1.0, 0.0});
    ASSERT_TRUE(reference.finite && other.finite);
    const std::vector<double> wild{std::nan(""), double(INFINITY), -double(INFINITY), -1.0, 2.0, 1e30};
    // The same run with what the adapter makes of each wild value (a NaN is refused, the rest held
    // inside 0..1): grains are random, so its peaks belong in the bound as well.
    const Output held = run({kLegal, 1.0, 0.0, 0.0, 1.0, 1.0});
    ASSERT_TRUE(held.finite);
    const double bound = std::max({reference.peak(), other.peak(), held.peak()});
    const Output o = run(wild);
    for (size_t k = 0; k < wild.size(); ++k) {
        SCOPED_TRACE("parameter " + id + " set to " + std::to_string(wild[k]) + ", back to " + std::to_string(legal));
        const size_t from = size_t((kStart + 2.0 * kHeld * double(k)) * kRate);
        const size_t to = std::min(o.left.size(), from + size_t(2.0 * kHeld * kRate));
        Output part;
        part.left.assign(o.left.begin() + std::ptrdiff_t(from), o.left.begin() + std::ptrdiff_t(to));
        part.right.assign(o.right.begin() + std::ptrdiff_t(from), o.right.begin() + std::ptrdiff_t(to));
        bool finite = true;
        for (size_t i = 0; i < part.left.size(); ++i)
            finite &= std::isfinite(part.left[i]) && std::isfinite(part.right[i]);
        EXPECT_TRUE(finite);
        EXPECT_LE(dB(part.peak()), dB(bound) + 1.0) << "peak " << part.peak() << ", bound " << bound;
        const double referenceSound =
            std::min(reference.rms(back(k), back(k) + soon), other.rms(back(k), back(k) + soon));
        if (referenceSound > 1e-3) {
            EXPECT_GT(o.rms(back(k), back(k) + soon), 0.1 * referenceSound) << "sound is back";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MorvelinBoundary, WildHostValues, ::testing::Range(0, 89));

// A preset whose records hold values that are not finite or far out of range is accepted and
// plays finite, and saves and restores byte for byte.
TEST(MorvelinBoundary, PresetWithWildRecordsIsAcceptedAndPlaysFinite) {
    std::vector<uint8_t> bytes = demoPreset();
    ASSERT_GT(bytes.size(), 64u);
    auto cell = [&](size_t i) {
        int32_t v;
        std::memcpy(&v, bytes.data() + i * 4, 4);
        return v;
    };
    const float wild[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f};
    int changed = 0;
    std::vector<int> snaps;
    for (size_t i = 9; i + 1 < bytes.size() / 4 && cell(i) != -1; i += 2 + size_t(cell(i + 1))) {
        const int32_t n = cell(i + 1);
        for (int32_t k = 0; k < n; ++k) {
            // Value records, and the values of array records (after their tag and count).
            if (n > 1 && k < 2)
                continue;
            const float v = wild[size_t(changed) % 5];
            std::memcpy(bytes.data() + (i + 2 + size_t(k)) * 4, &v, 4);
            ++changed;
        }
        snaps.push_back(cell(i));
    }
    ASSERT_GT(changed, 150);
    for (int s : {104, 95, 102})
        EXPECT_NE(std::find(snaps.begin(), snaps.end(), s), snaps.end()) << s;

    const Output o = render(bytes, {}, 3.0);
    EXPECT_TRUE(o.finite);
    EXPECT_GT(o.peak(), 0.0);

    std::string error;
    auto a = PluginInstance::create(product(), 0, kStereo, InstanceSettings{kRate, kBlock, 1024}, error);
    ASSERT_TRUE(a) << error;
    ASSERT_TRUE(a->restoreChunk(kChunk, bytes, error)) << error;
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(a->saveChunk(kChunk, first, error)) << error;
    auto b = PluginInstance::create(product(), 0, kStereo, InstanceSettings{kRate, kBlock, 1024}, error);
    ASSERT_TRUE(b->restoreChunk(kChunk, first, error)) << error;
    ASSERT_TRUE(b->saveChunk(kChunk, second, error)) << error;
    EXPECT_EQ(first, second);
}

// Input files with 100 samples that are not numbers, or with infinities, then a clean sine,
// rendered by the stand-in host: the output is finite throughout and the sine is heard after.
TEST(MorvelinBoundary, NonFiniteInputFilesRenderFiniteAndTheSineReturns) {
    const fs::path dir = tqtest::makeTempDir("nonfinite");
    const double rate = 44100.0;
    for (const char* kind : {"nan", "inf"}) {
        SCOPED_TRACE(kind);
        AudioBuffer in;
        in.channels = 2;
        in.sampleRate = rate;
        const size_t frames = size_t(3.0 * rate);
        in.samples.assign(2 * frames, 0.0f);
        for (size_t f = 0; f < frames; ++f) {
            const float s = 0.5f * float(std::sin(2.0 * M_PI * 330.0 * double(f) / rate));
            in.samples[2 * f] = in.samples[2 * f + 1] = s;
        }
        const size_t burst = size_t(0.2 * rate);
        for (size_t f = burst; f < burst + 100; ++f) {
            const float bad = kind[0] == 'n' ? std::nanf("") : (f % 2 ? INFINITY : -INFINITY);
            in.samples[2 * f] = in.samples[2 * f + 1] = bad;
        }
        std::string error;
        const fs::path input = dir / (std::string(kind) + ".wav");
        const fs::path output = dir / (std::string(kind) + "-out.wav");
        ASSERT_TRUE(platform::aaxhost::writeAudioFile(input.string(), in, error)) << error;
        AudioBuffer check;
        ASSERT_TRUE(platform::aaxhost::readAudioFile(input.string(), check, error)) << error;
        ASSERT_FALSE(std::isfinite(check.at(burst, 0))) << "the file holds the bad samples";

        const std::string command = std::string(MORVELIN_HOST_PROGRAM) + " render --bundle " + MORVELIN_PRODUCT_BUNDLE +
                                    " --preset " + MVL_DEMO_PRESET + " --in " + input.string() + " --out " +
                                    output.string() + " > " + (dir / "log").string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        AudioBuffer out;
        ASSERT_TRUE(platform::aaxhost::readAudioFile(output.string(), out, error)) << error;
        ASSERT_EQ(out.frames(), frames);
        bool finite = true;
        for (float x : out.samples)
            finite &= std::isfinite(x);
        EXPECT_TRUE(finite);
        double sum = 0.0;
        const size_t from = size_t(1.5 * rate);
        for (size_t f = from; f < frames; ++f)
            sum += double(out.at(f, 0)) * out.at(f, 0);
        EXPECT_GT(std::sqrt(sum / double(frames - from)), 0.01) << "the sine is heard after the burst";
    }
}
#endif
