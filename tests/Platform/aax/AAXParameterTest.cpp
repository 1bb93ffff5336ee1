// Parameters, delegates, the parameter manager and AAX_CopyText.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Platform/aax/AAX_CParameterManager.h"

namespace {

// Tests the AAX parameter pieces without a host: tapers that map normalized to real values,
// displays that turn values into text, a parameter that joins the two, the manager that looks
// parameters up, and a bounded text copy. The delegate here plays the host. It appends each
// request to one log string and answers success without calling back, so a test has to deliver the
// host's answer itself. Because the log keeps the order of calls, a single string comparison
// checks both which requests were sent and when.
struct RecordingDelegate : AAX_IAutomationDelegate {
    AAX_Result PostSetValueRequest(AAX_CParamID id, double v) override {
        log += std::string("set ") + id + "=" + std::to_string(v) + ";";
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID id) override {
        log += std::string("touch ") + id + ";";
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override {
        log += std::string("release ") + id + ";";
        return AAX_SUCCESS;
    }
    std::string log;
};

TEST(AAXTaper, LinearMapsBothWaysAndClampsOutOfRange) {
    AAX_CLinearTaperDelegate<float, 2147483647> unit(0.0f, 1.0f);
    AAX_CLinearTaperDelegate<float, 1> samples(0.0f, 1000.0f);
    struct Case {
        double normalized;
        float unitReal;
        float samplesReal;
    };
    // The second taper keeps whole steps, so 0.1234 of 1000 gives 123 and not 123.4. Values
    // outside 0 to 1 stop at the nearer end, and NaN lands on the minimum instead of passing
    // through.
    const Case cases[] = {{0.0, 0.0f, 0.0f},    {0.25, 0.25f, 250.0f}, {0.4, 0.4f, 400.0f},  {0.1234, 0.1234f, 123.0f},
                          {1.0, 1.0f, 1000.0f}, {-3.0, 0.0f, 0.0f},    {7.0, 1.0f, 1000.0f}, {NAN, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(unit.NormalizedToReal(c.normalized), c.unitReal) << c.normalized;
        EXPECT_FLOAT_EQ(samples.NormalizedToReal(c.normalized), c.samplesReal) << c.normalized;
    }
    EXPECT_DOUBLE_EQ(samples.RealToNormalized(250.0f), 0.25);
    // 5000 lies above the range's 1000 and stops at 1.0 instead of giving 5.0.
    EXPECT_DOUBLE_EQ(samples.RealToNormalized(5000.0f), 1.0);
    AAX_CBinaryTaperDelegate<bool> binary;
    EXPECT_FALSE(binary.NormalizedToReal(0.49));
    EXPECT_TRUE(binary.NormalizedToReal(0.5));
    EXPECT_DOUBLE_EQ(binary.RealToNormalized(true), 1.0);
}

TEST(AAXDisplay, NumberPercentAndBinaryTexts) {
    std::string s;
    // The decorator scales by 100 and appends the sign, while the inner delegate sets the digits:
    // 0.12345 becomes 12.345 and prints as 12.35%.
    AAX_CPercentDisplayDelegateDecorator<float> percent{AAX_CNumberDisplayDelegate<float, 2, 0>()};
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{0.5f, "50.00%"}, Case{0.0f, "0.00%"}, Case{1.0f, "100.00%"}, Case{0.12345f, "12.35%"}}) {
        ASSERT_TRUE(percent.ValueToString(c.value, &s));
        EXPECT_EQ(s, c.text);
    }
    // The clone is held through the base interface and must keep both layers, the scaling and the
    // inner number format.
    std::unique_ptr<AAX_IDisplayDelegate<float>> copy(percent.Clone());
    copy->ValueToString(0.25f, &s);
    EXPECT_EQ(s, "25.00%");
    AAX_CNumberDisplayDelegate<float, 0, 1>().ValueToString(250.0f, &s);
    EXPECT_EQ(s, "250 ");
    AAX_CBinaryDisplayDelegate<bool> onOff("Off", "On");
    onOff.ValueToString(false, &s);
    EXPECT_EQ(s, "Off");
    onOff.ValueToString(true, &s);
    EXPECT_EQ(s, "On");
}

TEST(AAXParameter, HostUpdatesApplyAndPluginChangesGoToTheHost) {
    RecordingDelegate host;
    AAX_CParameter<float> p("12", "Size", 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                            AAX_CNumberDisplayDelegate<float>(), true);
    p.SetNormalizedDefaultValue(0.7);
    EXPECT_DOUBLE_EQ(p.GetNormalizedValue(), 0.0);  // the current value stays the construction default
    // The value passes through a float, which holds 0.7 as about 0.69999999, hence the tolerance.
    EXPECT_NEAR(p.GetNormalizedDefaultValue(), 0.7, 1e-7);
    p.SetNormalizedValue(0.3);  // no host attached: applied at once
    EXPECT_NEAR(p.GetNormalizedValue(), 0.3, 1e-7);
    p.SetAutomationDelegate(&host);
    p.SetNormalizedValue(0.9);  // attached: a request, value unchanged until the host answers
    EXPECT_NEAR(p.GetNormalizedValue(), 0.3, 1e-7);
    // This is the host's answer. It applies the value directly and posts no request, so the log
    // below has one "set" only.
    p.UpdateNormalizedValue(0.9);
    EXPECT_NEAR(p.GetNormalizedValue(), 0.9, 1e-7);
    p.Touch();
    p.Release();
    EXPECT_EQ(host.log, "set 12=0.900000;touch 12;release 12;");
    float f = 0;
    bool b;
    EXPECT_TRUE(p.GetValueAsFloat(&f));
    EXPECT_FALSE(p.GetValueAsBool(&b));
    EXPECT_EQ(p.GetValueType(), AAX_eParameterValueType_Float);
    EXPECT_EQ(p.GetType(), AAX_eParameterType_Continuous);
}

TEST(AAXParameterManager, RefusesDuplicatesAndRemovesByPointer) {
    AAX_CParameterManager m;
    auto make = [](const char* id) {
        return new AAX_CParameter<bool>(id, id, false, AAX_CBinaryTaperDelegate<bool>(),
                                        AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
    };
    EXPECT_TRUE(m.AddParameter(make("0")));
    EXPECT_TRUE(m.AddParameter(make("1")));
    EXPECT_FALSE(m.AddParameter(make("1")));
    EXPECT_FALSE(m.AddParameter(nullptr));
    ASSERT_EQ(m.NumParameters(), 2);
    EXPECT_EQ(m.GetParameterIndex("1"), 1);
    EXPECT_EQ(m.GetParameterByID("7"), nullptr);
    EXPECT_EQ(m.GetParameter(2), nullptr);
    EXPECT_EQ(m.GetParameter(-1), nullptr);
    // Removal moves the later parameters down: "1" goes from index 1 to 0, so an index must not be
    // kept across it.
    EXPECT_TRUE(m.RemoveParameter(m.GetParameterByID("0")));
    // The address belongs to no parameter, so the search may compare pointers but must not read
    // through them.
    EXPECT_FALSE(m.RemoveParameter(reinterpret_cast<AAX_IParameter*>(&m)));
    ASSERT_EQ(m.NumParameters(), 1);
    EXPECT_STREQ(m.GetParameter(0)->Identifier(), "1");
}

TEST(AAXText, CopiesAreBoundedAndTerminated) {
    char buf[6];
    // The filler makes a missing terminator show, since no byte is zero beforehand.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_TRUE(AAX_CopyText(buf, 6, "Hello"));
    EXPECT_STREQ(buf, "Hello");
    // Six bytes hold five characters and the terminator; false reports the cut.
    EXPECT_FALSE(AAX_CopyText(buf, 6, "Morvelin"));
    EXPECT_STREQ(buf, "Morve");
    EXPECT_FALSE(AAX_CopyText(buf, 0, "x"));
    EXPECT_TRUE(AAX_CopyText(buf, 6, nullptr));
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(AAX_FourCC("TeQu"), 0x54655175u);
}

}  // namespace
