// The product's bundle as a host loads it: description, parameters, clean audio at every rate
// and block size, sessions.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <cstring>

#include "AdapterFixture.h"

using namespace adaptertest;

namespace {

// Opens the product's bundle, creates instances of its one effect, and checks its description, its
// audio and its saved state. The bundle is opened on first use and then shared by the tests
// through a static pointer, so a failed open is reported once and later calls get the same null
// result. The instance helper builds on that pointer and reports a failed creation without
// stopping, which is why the tests assert on what it returns before using it.
std::shared_ptr<Bundle> product() {
    static std::shared_ptr<Bundle> b = [] {
        std::string error;
        auto opened = Bundle::open(MORVELIN_PRODUCT_BUNDLE, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }();
    return b;
}

std::unique_ptr<PluginInstance> productInstance(size_t component, double rate, int maxBlock) {
    std::string error;
    auto inst = PluginInstance::create(product(), 0, component, InstanceSettings{rate, maxBlock, 1024}, error);
    EXPECT_TRUE(inst) << error;
    return inst;
}

}  // namespace

TEST(MorvelinBundle, DescribesOneEffectWithEightyNineParametersAndABypass) {
    auto b = product();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->description().effects.size(), 1u);
    const auto& e = b->description().effects[0];
    EXPECT_EQ(e.name(), "Morvelin");
    ASSERT_EQ(e.components.size(), 2u);
    EXPECT_EQ(e.components[0].pluginID(), 0x484D5246u);
    EXPECT_EQ(e.components[1].pluginID(), 0x48535246u);
    auto p = productInstance(kStereo, 44100, 512);
    ASSERT_TRUE(p);
    auto list = p->parameterList();
    ASSERT_EQ(list.size(), 90u);
    EXPECT_EQ(list[0].name, "Master Bypass");
    // The bypass takes slot 0, so the parameter with id i sits at i + 1: id "0" is at list[1] and
    // id "88" at list[89].
    for (int i = 0; i < 89; ++i)
        EXPECT_EQ(list[size_t(i) + 1].id, std::to_string(i));
}

TEST(MorvelinBundle, NoiseAtEveryRateAndBlockSizeGivesCleanOutput) {
    const double rates[] = {44100, 48000, 96000, 192000};
    const int blocks[] = {1, 32, 64, 512, 1024, 4096, 37};
    for (size_t component : {kMono, kStereo}) {
        for (double rate : rates) {
            // One instance serves the whole list of block sizes, so its state carries over from
            // one size to the next. The 4096 given here matches the largest size in the list.
            auto p = productInstance(component, rate, 4096);
            ASSERT_TRUE(p);
            auto in = noise(4096, unsigned(rate));
            for (int block : blocks) {
                SCOPED_TRACE(std::to_string(component) + " " + std::to_string(int(rate)) + " Hz, block " +
                             std::to_string(block));
                bool allClean = true;
                for (size_t pos = 0; pos < in.size(); pos += size_t(block)) {
                    // The last block is cut to what is left: with blocks of 37, 110 full ones
                    // cover 4070 samples and the 111th holds 26.
                    int n = int(std::min(in.size() - pos, size_t(block)));
                    for (int c = 0; c < p->inputChannels(); ++c)
                        std::memcpy(p->input(c), in.data() + pos, sizeof(float) * size_t(n));
                    std::string error;
                    ASSERT_TRUE(p->process(n, error)) << error;
                    for (int c = 0; c < p->outputChannels(); ++c)
                        for (int k = 0; k < n; ++k)
                            allClean &= clean(p->output(c)[k]);
                }
                EXPECT_TRUE(allClean);
            }
        }
    }
}

TEST(MorvelinBundle, ASessionRestoredIntoAFreshInstanceSavesTheSameBytes) {
    auto a = productInstance(kStereo, 48000, 512);
    ASSERT_TRUE(a);
    std::vector<uint8_t> first;
    std::string error;
    ASSERT_TRUE(a->saveChunk(0x54515045, first, error)) << error;
    auto b = productInstance(kStereo, 48000, 512);
    ASSERT_TRUE(b);
    // The second instance takes the first one's bytes before it saves, so equality means that
    // nothing in the chunk is lost or changed on the way through.
    ASSERT_TRUE(b->restoreChunk(0x54515045, first, error)) << error;
    std::vector<uint8_t> second;
    ASSERT_TRUE(b->saveChunk(0x54515045, second, error)) << error;
    EXPECT_EQ(second, first);
}
#endif
