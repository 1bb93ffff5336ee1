// The parameter object's base: packets to the host, the automation route, the master bypass
// identifier, chunks it does not keep, and the view base's container hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/aax/AAX_CEffectGUI.h"
#include "Platform/aax/AAX_CEffectParameters.h"

namespace {

// Controller and automation delegate in one object, so a single fake sees both ways out of the
// effect: packets land in posted, value requests in requests. It only records and never answers a
// request, which lets a test look at the state in between.
struct FakeHost : AAX_IController, AAX_IAutomationDelegate {
    AAX_Result GetSampleRate(AAX_CSampleRate* r) const override {
        *r = 96000.0;
        return AAX_SUCCESS;
    }
    AAX_Result GetMaxBufferLength(int32_t* f) const override {
        *f = 2048;
        return AAX_SUCCESS;
    }
    // The bytes are copied, because the tests read them after the call has returned and the sender
    // may have reused its buffer by then.
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override {
        posted.push_back({field, std::vector<uint8_t>((const uint8_t*)data, (const uint8_t*)data + size)});
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return nullptr; }
    // Handing out itself is what makes value requests end up in the same fake as the packets.
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    // Success means only that the request was taken; the parameter is not touched. std::to_string
    // writes six decimals, so 0.5 is logged as "level=0.500000".
    AAX_Result PostSetValueRequest(AAX_CParamID id, double v) override {
        requests.push_back(std::string(id) + "=" + std::to_string(v));
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }

    struct Packet {
        AAX_CFieldIndex field;
        std::vector<uint8_t> bytes;
    };
    // In order of arrival. Tests clear it to count only what comes after that point.
    std::vector<Packet> posted;
    std::vector<std::string> requests;
};

// The smallest effect that reaches each route: an automatable float, a switch that is not
// automatable, a packet with its own generator, and a master bypass on demand.
class Effect : public AAX_CEffectParameters {
public:
    explicit Effect(bool registerBypass) : mRegisterBypass(registerBypass) {}
    // The tests never call this themselves; they reach it through Initialize. The order of the
    // RegisterPacket calls matters, as the first test expects the packets in that order.
    AAX_Result EffectInit() override {
        mParameterManager.AddParameter(
            new AAX_CParameter<float>("level", "Level", 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                                      AAX_CNumberDisplayDelegate<float>(), true));
        // The closing false makes this parameter not automatable, so setting it takes effect at
        // once, while "level" waits for the host.
        mParameterManager.AddParameter(new AAX_CParameter<bool>("mode", "Mode", false, AAX_CBinaryTaperDelegate<bool>(),
                                                                AAX_CBinaryDisplayDelegate<bool>("Off", "On"), false));
        mPacketDispatcher.RegisterPacket("level", 3, &mPacketDispatcher,
                                         &AAX_CPacketDispatcher::GenerateSingleValuePacket);
        mPacketDispatcher.RegisterPacket("mode", 4, &mPacketDispatcher,
                                         &AAX_CPacketDispatcher::GenerateSingleValuePacket);
        // "self" names no parameter, so no value change can make this packet due again: it is sent
        // in the first round only.
        mPacketDispatcher.RegisterPacket("self", 6, this, &Effect::Self);
        // Has to be decided before Initialize, which is why the flag comes in through the
        // constructor. No packet is registered for the bypass.
        if (mRegisterBypass)
            mParameterManager.AddParameter(new AAX_CParameter<bool>(
                cDefaultMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                AAX_CBinaryDisplayDelegate<bool>("off", "on"), true));
        return AAX_SUCCESS;
    }
    // Sends the object's own address, which lets the test prove that the generator ran on the
    // right instance. The size of 8 is that of a 64-bit pointer and must match what the test
    // copies back.
    AAX_Result Self(AAX_CPacket& packet) {
        *packet.GetPtr<Effect*>() = this;
        packet.SetSize(8);
        return AAX_SUCCESS;
    }
    bool mRegisterBypass;
};

// Copies instead of casting, since the byte buffer isn't a float object. A packet of any size but
// four reads as 0.
float asFloat(const std::vector<uint8_t>& b) {
    float f = 0;
    if (b.size() == 4)
        std::memcpy(&f, b.data(), 4);
    return f;
}

}  // namespace

// Three rounds of GenerateCoefficients: the first sends every registered packet, the second none,
// the third only the two whose parameters were updated.
TEST(AAXEffectParameters, PacketsGoOutOnceWhenRegisteredAndAgainWhenChanged) {
    FakeHost host;
    Effect e(false);
    ASSERT_EQ(e.Initialize(&host), AAX_SUCCESS);
    ASSERT_EQ(e.GenerateCoefficients(), AAX_SUCCESS);
    ASSERT_EQ(host.posted.size(), 3u);
    EXPECT_EQ(host.posted[0].field, 3u);
    EXPECT_EQ(asFloat(host.posted[0].bytes), 0.0f);
    EXPECT_EQ(host.posted[1].field, 4u);
    EXPECT_EQ(host.posted[1].bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    // Must stop the test on failure, as the copy below reads eight bytes.
    ASSERT_EQ(host.posted[2].bytes.size(), 8u);
    Effect* self = nullptr;
    std::memcpy(&self, host.posted[2].bytes.data(), 8);
    EXPECT_EQ(self, &e);

    host.posted.clear();
    EXPECT_EQ(e.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_TRUE(host.posted.empty()) << "nothing changed, nothing sent";
    // This is the host's side of a change, so the value is set directly with no request. The taper
    // runs from 0 to 1, so 0.25 stays 0.25, which a float holds exactly.
    EXPECT_EQ(e.UpdateParameterNormalizedValue("level", 0.25, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_EQ(e.UpdateParameterNormalizedValue("mode", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_EQ(e.UpdateParameterNormalizedValue("none", 1.0, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    e.GenerateCoefficients();
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(asFloat(host.posted[0].bytes), 0.25f);
    EXPECT_EQ(host.posted[1].bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
}

// The two parameters differ in their automatable flag, and that alone decides the route.
TEST(AAXEffectParameters, PluginChangesOfAutomatableParametersGoThroughTheHost) {
    FakeHost host;
    Effect e(false);
    e.Initialize(&host);
    e.GenerateCoefficients();
    // Drops the initial packets, so the count of one further down covers only the change of
    // "mode".
    host.posted.clear();
    EXPECT_EQ(e.SetParameterNormalizedValue("level", 0.5), AAX_SUCCESS);
    // Starts at a value that neither check expects, so a getter that wrote nothing would be
    // noticed.
    double v = -1;
    e.GetParameterNormalizedValue("level", &v);
    EXPECT_EQ(v, 0.0) << "unchanged until the host answers";
    EXPECT_EQ(host.requests, std::vector<std::string>{"level=0.500000"});
    EXPECT_EQ(e.SetParameterNormalizedValue("mode", 1.0), AAX_SUCCESS);  // not automatable: at once
    e.GetParameterNormalizedValue("mode", &v);
    EXPECT_EQ(v, 1.0);
    e.GenerateCoefficients();
    // Only field 4 goes out: "level" still has its old value, as its request was never answered.
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].field, 4u);
    // Room for three letters and the terminating zero.
    char text[4];
    ASSERT_EQ(e.GetParameterName("level", text, sizeof text), AAX_SUCCESS);
    EXPECT_STREQ(text, "Lev") << "names are cut to the caller's buffer";
}

// Having no bypass is not an error: the call succeeds and writes an empty string.
TEST(AAXEffectParameters, MasterBypassIdentifierOnlyWhenRegistered) {
    FakeHost host;
    char id[64];
    Effect without(false), with(true);
    without.Initialize(&host);
    with.Initialize(&host);
    ASSERT_EQ(without.GetMasterBypassParameter(id, sizeof id), AAX_SUCCESS);
    EXPECT_STREQ(id, "");
    ASSERT_EQ(with.GetMasterBypassParameter(id, sizeof id), AAX_SUCCESS);
    EXPECT_STREQ(id, "MasterBypassID");
    int32_t count = -1;
    EXPECT_EQ(with.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 0);
    uint32_t size = 0;
    EXPECT_EQ(with.GetChunkSize(AAX_FourCC("TQPE"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    with.Uninitialize();
    with.GetNumberOfParameters(&count);
    EXPECT_EQ(count, 0) << "uninitialising drops the parameters";
    // Cleared so that any packet left registered after Uninitialize would show up as a new entry.
    host.posted.clear();
    EXPECT_EQ(with.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_TRUE(host.posted.empty()) << "and the packets";
}

namespace {
struct Container : AAX_IViewContainer {
    int32_t GetType() const override { return AAX_eViewContainer_Type_Native; }
    void* GetPtr() const override { return const_cast<Container*>(this); }
    AAX_Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
};
// Logs the hooks in the order the base calls them. "open-null;" would show that the container hook
// ran before the container could be reached.
struct View : AAX_CEffectGUI {
    void CreateViewContents() override { log += "contents;"; }
    void CreateViewContainer() override { log += GetViewContainerPtr() ? "open;" : "open-null;"; }
    void DeleteViewContainer() override { log += "close;"; }
    std::string log;
};
}  // namespace

// Setting the same container twice opens once, null closes, and setting it again reopens.
// Uninitialize closes what is still open, which gives the second "close;". The contents are
// created once, although the view opens twice.
TEST(AAXEffectGUI, ContainerOpensAndClosesTheViewOnce) {
    FakeHost host;
    Effect e(false);
    e.Initialize(&host);
    View v;
    Container c;
    AAX_Point size;
    // A refused null leaves the view usable: the next Initialize has to succeed.
    EXPECT_EQ(v.Initialize(nullptr), AAX_ERROR_NULL_ARGUMENT);
    ASSERT_EQ(v.Initialize(&e), AAX_SUCCESS);
    v.SetViewContainer(&c);
    v.SetViewContainer(&c);
    v.SetViewContainer(nullptr);
    v.SetViewContainer(&c);
    v.Uninitialize();
    EXPECT_EQ(v.log, "contents;open;close;open;close;");
    EXPECT_EQ(v.GetViewSize(&size), AAX_ERROR_UNIMPLEMENTED);
}
