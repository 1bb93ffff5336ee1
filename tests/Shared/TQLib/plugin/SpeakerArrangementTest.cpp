// Allocating, freeing, copying and matching speaker arrangements.
#include <gtest/gtest.h>

#include <cstring>

#include "TestEffects.h"

using namespace tqtest;

namespace {

// Looks at raw bytes, so padding and reserved fields count as well. An empty range is reported as
// zero.
bool allZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// Fills every field with something other than zero where it can, so that a copy which skips one is
// noticed.
VstSpeakerProperties speaker(const char* name, int type, float azimuth) {
    VstSpeakerProperties s{};
    // The structure starts zeroed and the last byte is left alone, so the name is terminated even
    // when it is cut to 63 characters.
    std::strncpy(s.name, name, sizeof(s.name) - 1);
    s.type = type;
    s.azimuth = azimuth;
    s.elevation = 0.25f;
    s.radius = 2.0f;
    s.reserved = -1.0f;
    std::memset(s.future, 0x5A, sizeof(s.future));
    return s;
}

}  // namespace

TEST(SpeakerArrangement, AllocateReplacesTheOldArrangementWithZeroedBytes) {
    PlainEffect effect(nullptr);
    VstSpeakerArrangement* a = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&a, 5));
    // A mark that must be gone after the next allocation, which shows that the header is zeroed
    // too.
    a->type = 7;
    ASSERT_TRUE(effect.allocateArrangement(&a, 2));  // the five-channel one is freed (leak check)
    // 8 bytes for type and channel count plus 2 * 112 for the speakers.
    EXPECT_EQ(vstSpeakerArrangementBytes(2), 232u);
    EXPECT_EQ(a->numChannels, 2);
    EXPECT_EQ(a->type, 0);
    EXPECT_TRUE(allZero(vstSpeaker(a, 0), 2 * sizeof(VstSpeakerProperties)));

    EXPECT_TRUE(effect.deallocateArrangement(&a));
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(effect.deallocateArrangement(&a));  // nothing to free
    // A negative count is refused, and the pointer stays null because the arrangement before it
    // was already freed.
    EXPECT_FALSE(effect.allocateArrangement(&a, -1));
    EXPECT_EQ(a, nullptr);
}

TEST(SpeakerArrangement, CopySpeakerKeeps63NameCharacters) {
    PlainEffect effect(nullptr);
    const std::string longName(70, 'n');
    VstSpeakerProperties from = speaker("", 3, 30.0f);
    std::memcpy(from.name, longName.data(), sizeof(from.name));  // no terminator at all
    VstSpeakerProperties to;
    // Filled with a value that none of the expected bytes has, so whatever the copy leaves
    // unwritten stands out.
    std::memset(&to, 0xEE, sizeof(to));

    ASSERT_TRUE(effect.copySpeaker(&to, &from));
    EXPECT_EQ(std::string(to.name), std::string(63, 'n'));
    EXPECT_EQ(to.name[63], '\0');
    EXPECT_EQ(to.type, 3);
    EXPECT_EQ(to.azimuth, 30.0f);
    EXPECT_EQ(to.elevation, 0.25f);
    EXPECT_EQ(to.radius, 2.0f);
    EXPECT_EQ(to.reserved, -1.0f);
    EXPECT_EQ(std::memcmp(to.future, from.future, sizeof(to.future)), 0);

    // Copied over the 63 characters from before: a copy that stopped at the terminator would leave
    // 'n' bytes behind it.
    VstSpeakerProperties shortName = speaker("L", 1, 0.0f);
    ASSERT_TRUE(effect.copySpeaker(&to, &shortName));
    EXPECT_TRUE(allZero(to.name + 1, sizeof(to.name) - 1));  // the rest of the 64 is zero

    EXPECT_FALSE(effect.copySpeaker(nullptr, &from));
    EXPECT_FALSE(effect.copySpeaker(&to, nullptr));
}

TEST(SpeakerArrangement, MatchCopiesTypeAndEverySpeaker) {
    PlainEffect effect(nullptr);
    VstSpeakerArrangement* from = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&from, 3));
    from->type = 4;
    const char* names[] = {"L", "R", "C"};
    for (int i = 0; i < 3; ++i)
        *vstSpeaker(from, i) = speaker(names[i], i + 1, 10.0f * i);

    VstSpeakerArrangement* to = nullptr;
    // One channel is too few for the three to come, so matching has to replace this block and not
    // just write into it.
    ASSERT_TRUE(effect.allocateArrangement(&to, 1));
    ASSERT_TRUE(effect.matchArrangement(&to, from));
    EXPECT_EQ(to->type, 4);
    EXPECT_EQ(to->numChannels, 3);
    EXPECT_EQ(std::memcmp(vstSpeaker(to, 0), vstSpeaker(from, 0), 3 * sizeof(VstSpeakerProperties)), 0);

    // With no source the call must fail before it frees or replaces the target.
    VstSpeakerArrangement* kept = to;
    EXPECT_FALSE(effect.matchArrangement(&to, nullptr));
    EXPECT_EQ(to, kept);

    effect.deallocateArrangement(&to);
    effect.deallocateArrangement(&from);
}

// matchArrangement copies through the virtual copySpeaker, so an override can make it fail midway.
TEST(SpeakerArrangement, MatchStopsAtTheFirstFailingCopy) {
    struct FailsOnSecond : PlainEffect {
        using PlainEffect::PlainEffect;
        bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) override {
            // Counts before comparing, so the failing call is included: copies ends at 2, and a
            // third attempt would make it 3.
            if (++copies == 2)
                return false;
            return PlainEffect::copySpeaker(to, from);
        }
        int copies = 0;
    };
    FailsOnSecond effect(nullptr);
    VstSpeakerArrangement* from = nullptr;
    effect.allocateArrangement(&from, 3);
    for (int i = 0; i < 3; ++i)
        *vstSpeaker(from, i) = speaker("S", 1, 1.0f);
    VstSpeakerArrangement* to = nullptr;
    EXPECT_FALSE(effect.matchArrangement(&to, from));
    EXPECT_EQ(effect.copies, 2);
    ASSERT_NE(to, nullptr);  // left as the failing step left it
    EXPECT_EQ(vstSpeaker(to, 0)->name[0], 'S');
    // The third speaker still has the zeroes of the allocation. The caller has to free this partly
    // filled arrangement even though the match failed.
    EXPECT_EQ(vstSpeaker(to, 2)->name[0], '\0');
    effect.deallocateArrangement(&to);
    effect.deallocateArrangement(&from);
}
