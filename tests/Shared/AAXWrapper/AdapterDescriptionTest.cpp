// The adapter as a host scans and parameterises it: description, host parameters, bypass,
// parameter changes in both directions, and the describe command.
#include <cstdlib>
#include <filesystem>

#include "AdapterFixture.h"
#include "Platform/aax/AAX_CEffectParameters.h"
#include "support/TestEnv.h"

using namespace adaptertest;
namespace fs = std::filesystem;

// The audio tests rely on this layout: they choose the components by index, mono first, and build
// their contexts from the same field numbers.
TEST(AAXAdapterDescription, OneEffectWithMonoAndStereoComponents) {
    auto b = bundle();
    ASSERT_TRUE(b);
    const auto& d = b->description();
    EXPECT_EQ(d.manufacturer, "Teal Quarry");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Morvelin"});
    EXPECT_TRUE(d.notes.empty());
    ASSERT_EQ(d.effects.size(), 1u);
    const auto& e = d.effects[0];
    EXPECT_EQ(e.name(), "Morvelin");
    EXPECT_EQ(e.properties.at(AAX_eProperty_ManufacturerID), 0x54655175);  // 'TeQu'
    EXPECT_EQ(e.properties.at(AAX_eProperty_ProductID), 0x54515045);       // 'TQPE'
    EXPECT_EQ(e.properties.at(60), 1);
    EXPECT_EQ(e.properties.at(151), 0);
    EXPECT_EQ(e.categories, std::vector<uint32_t>{0x2000});
    EXPECT_TRUE(e.createParameters && e.createGUI);
    ASSERT_EQ(e.components.size(), 2u);
    struct Want {
        uint32_t id;
        int32_t stem;
        int channels;
    };
    // Mono and stereo have identifiers of their own, and each component has the same stem format
    // on both sides.
    const Want want[] = {{0x484D5246, 1, 1}, {0x48535246, 0x10002, 2}};  // 'HMRF', 'HSRF'
    for (size_t i = 0; i < 2; ++i) {
        const auto& c = e.components[i];
        EXPECT_EQ(c.pluginID(), want[i].id);
        EXPECT_EQ(c.property(AAX_eProperty_InputStemFormat), want[i].stem);
        EXPECT_EQ(c.property(AAX_eProperty_OutputStemFormat), want[i].stem);
        EXPECT_EQ(c.property(60), 1);
        EXPECT_EQ(c.inputChannels(), want[i].channels);
        EXPECT_EQ(c.audioIn, std::vector<AAX_CFieldIndex>{1});
        EXPECT_EQ(c.audioOut, std::vector<AAX_CFieldIndex>{2});
        EXPECT_EQ(c.bufferLength, std::vector<AAX_CFieldIndex>{3});
        // The two data ports are the ends of the context, fields 0 and 6.
        ASSERT_EQ(c.dataPorts.size(), 2u);
        EXPECT_EQ(c.dataPorts[0].field, 0u);
        EXPECT_EQ(c.dataPorts[0].size, 4u);
        EXPECT_EQ(c.dataPorts[1].field, 6u);
        // Eight bytes hold the adapter's address on a 64-bit platform, the value that the process
        // procedure reads from this field.
        EXPECT_EQ(c.dataPorts[1].size, 8u);
        ASSERT_EQ(c.midiNodes.size(), 1u);
        EXPECT_EQ(c.midiNodes[0].field, 4u);
        EXPECT_EQ(c.midiNodes[0].name, "Morvelin");
        EXPECT_EQ(c.midiNodes[0].type, 0);
        EXPECT_EQ(c.midiNodes[0].channelMask, 1u);
    }
}

TEST(AAXAdapterParameters, EveryEngineParameterWithItsCurrentValueAndABypass) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bypassID(), cDefaultMasterBypassID);
    auto list = p->parameterList();
    // The 89 engine parameters and the bypass, which comes first. Engine parameter i is therefore
    // at index i + 1 throughout these tests.
    ASSERT_EQ(list.size(), 90u);
    EXPECT_EQ(list[0].id, cDefaultMasterBypassID);
    EXPECT_EQ(list[0].name, "Master Bypass");
    EXPECT_EQ(list[0].display, "Off");
    EXPECT_EQ(list[0].steps, 2);
    EXPECT_EQ(list[0].type, AAX_eParameterType_Discrete);
    for (int i = 0; i < 89; ++i) {
        const auto& q = list[size_t(i) + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(q.id, std::to_string(i));
        EXPECT_EQ(q.name, i == 0 ? std::string("Gain") : "Param " + std::to_string(i));
        EXPECT_TRUE(q.automatable);
        // Apart from the gain, a parameter starts at the last digit of its number in tenths:
        // parameter 27 at 0.7. The division is done in float, the engine's precision, before
        // widening.
        double engine = i == 0 ? 1.0 : double(float(i % 10) / 10.0f);
        // Every eleventh parameter from 3 on is a switch: 3, 14, 25 and so on.
        if (i % 11 == 3) {
            // A switch is shown as fully on or off, whatever the engine holds. Parameter 25 starts
            // at exactly 0.5, which counts as on.
            double on = engine >= 0.5 ? 1.0 : 0.0;
            EXPECT_EQ(q.valueType, AAX_eParameterValueType_Bool);
            EXPECT_EQ(q.steps, 2);
            EXPECT_EQ(q.defaultValue, on);
            EXPECT_EQ(q.value, on);
            EXPECT_EQ(q.display, on ? "On" : "Off");
        } else {
            EXPECT_EQ(q.valueType, AAX_eParameterValueType_Float);
            // A continuous parameter reports the largest 32-bit integer as its number of steps.
            EXPECT_EQ(q.steps, 2147483647);
            EXPECT_NEAR(q.defaultValue, engine, 1e-6);
            EXPECT_NEAR(q.value, engine, 1e-6);
            char text[32];
            // The text is a percentage with two decimals, so 0.7 reads 70.00%.
            std::snprintf(text, sizeof text, "%.2f%%", engine * 100.0);
            EXPECT_EQ(q.display, text);
        }
    }
    // Parameter 14 (a switch) starts at 0.4: off; parameter 58 (a switch) at 0.8: on.
    EXPECT_EQ(list[15].display, "Off");
    EXPECT_EQ(list[59].display, "On");
}

TEST(AAXAdapterParameters, HostChangesReachTheEngineOnlyThroughKnownIdentifiers) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    set(*p, "12", 0.4);
    EXPECT_FLOAT_EQ(engineValue(*p, 12), 0.4f);
    // A change that came from the host must not return to it as a touch or release, or the host
    // would take it for a move in the editor.
    EXPECT_TRUE(p->takeGestures().empty());

    // Counts the engine's parameter changes up to here; neither the bypass nor a refused
    // identifier may add to them.
    int calls = pr.setParameterCalls;
    float dryWet = engineValue(*p, 0);
    set(*p, cDefaultMasterBypassID, 1.0);
    EXPECT_EQ(pr.bypass, 1);
    set(*p, cDefaultMasterBypassID, 0.0);
    EXPECT_EQ(pr.bypass, 0);
    EXPECT_EQ(pr.setParameterCalls, calls) << "the bypass changes no engine parameter";

    // Only the plain decimal numbers 0 to 88 name engine parameters. Signs, spaces and trailing
    // letters are refused, and so is the zero-padded 12, although a number parser would read it as
    // a valid index. The 89 is the first number past the end.
    for (const char* bad : {"", "12x", "x12", "-1", "89", "1000", " 1", "00000000012"}) {
        std::string error;
        EXPECT_FALSE(p->setParameter(bad, 0.25, error)) << bad;
    }
    EXPECT_EQ(pr.setParameterCalls, calls);
    EXPECT_EQ(engineValue(*p, 0), dryWet);
}

// The host's value goes to the engine held inside 0..1; a value that is not a number is refused
// and leaves the engine and the host's parameter as they were.
TEST(AAXAdapterParameters, HostValuesAreHeldInsideTheUnitRangeAndNaNIsRefused) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    AAX_IEffectParameters* params = p->parameters();
    TestEngineProbe& pr = probe(*p);
    const struct {
        double in;
        float engine;
    } cases[] = {{2.0, 1.0f}, {-1.0, 0.0f}, {1e30, 1.0f}, {-INFINITY, 0.0f}, {INFINITY, 1.0f}, {0.25, 0.25f}};
    for (const auto& c : cases) {
        // Calls the parameter object directly and not through the test host, so the result code is
        // the adapter's own.
        EXPECT_EQ(params->UpdateParameterNormalizedValue("7", c.in, AAX_eUpdateSource_Parameter), AAX_SUCCESS) << c.in;
        EXPECT_EQ(engineValue(*p, 7), c.engine) << c.in;
        double host = -1.0;
        // The host's copy is read back too, since it must hold the limited value and not the one
        // passed in, or the two sides would drift apart.
        params->GetParameterNormalizedValue("7", &host);
        EXPECT_FLOAT_EQ(float(host), c.engine) << c.in;
    }
    const int calls = pr.setParameterCalls;
    // NaN needs a check of its own: every ordered comparison with it is false, so limiting to the
    // range by comparisons may let it through.
    EXPECT_EQ(params->UpdateParameterNormalizedValue("7", std::nan(""), AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(pr.setParameterCalls, calls);
    EXPECT_EQ(engineValue(*p, 7), 0.25f);
    double host = -1.0;
    params->GetParameterNormalizedValue("7", &host);
    EXPECT_FLOAT_EQ(float(host), 0.25f);
    // The bypass too: not a number leaves it off.
    EXPECT_EQ(params->UpdateParameterNormalizedValue(cDefaultMasterBypassID, std::nan(""), AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(pr.bypass, 0);
}

TEST(AAXAdapterParameters, EngineAutomationAndGesturesReachTheHost) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    // These three calls come from the engine's side, as if a knob were grabbed, moved and let go.
    callHost(*p, audioMasterBeginEdit, 5);
    callHost(*p, audioMasterAutomate, 5, 0, nullptr, 0.3f);
    callHost(*p, audioMasterEndEdit, 5);
    // The requests are only collected until this call, in which the test host carries them out.
    p->applyPluginRequests();
    EXPECT_EQ(p->takeGestures(), (std::vector<std::string>{"touch 5", "release 5"}));
    EXPECT_FLOAT_EQ(engineValue(*p, 5), 0.3f) << "the host echoes the change back";
    // Index 6 holds parameter 5, because the bypass takes index 0.
    EXPECT_NEAR(p->parameterList()[6].value, 0.3, 1e-6);
}

TEST(AAXAdapterParameters, DescribeCommandListsTheAdapter) {
    fs::path dir = tqtest::makeTempDir("describe");
    // The paths are in single quotes so that the shell keeps one with spaces as a single argument.
    // Errors go into the same file as the output, which the failure message then prints.
    std::string cmd = std::string("'") + MORVELIN_HOST_PROGRAM + "' describe '" + TQ_ADAPTER_BUNDLE + "' >'" +
                      (dir / "out").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << tqtest::readFile(dir / "out");
    std::string out = tqtest::readFile(dir / "out");
    // Each text is searched for on its own, so the order of the lines is not checked. The last
    // entry has no line end, since the rest of that line is left open.
    for (const char* line :
         {"manufacturer: Teal Quarry\n", "effect 1: Morvelin\n", "  manufacturer id: 'TeQu'\n",
          "  product id: 'TQPE'\n", "  category: 0x2000\n", "  component 1: 'HMRF' in mono out mono\n",
          "  component 2: 'HSRF' in stereo out stereo\n", "    MIDI node: field 4, input, \"Morvelin\", channels 0x1\n",
          "  master bypass: \"MasterBypassID\"\n", "  parameters: 90\n",
          "\"3\" \"Param 3\" class bool  type discrete  steps 2"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}
