// Every dispatcher opcode from 0 to 80: which virtual operation it reaches, with which arguments,
// and what it answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "TestEffects.h"

using namespace tqtest;

namespace {

// How the dispatcher's return value follows from what the called operation answers. A row names
// only the kind, and expectedResult turns it into a number for the answer set in use. Zero also
// fits rows whose operation is called but gives nothing back, such as setProgram.
enum class Result { Zero, Bool, Int, Wide, ZeroExtended, Identify };

// One dispatcher call and its outcome. The five operands go in exactly as written; call is the
// single log line they must produce, with the arguments in the operation's own order.
struct Row {
    int opcode;
    int index;
    VstIntPtr value;
    void* ptr;
    float opt;
    const char* call;  // null: nothing is called
    Result result;
};

// The rows expect the log to spell this address as the letter P, so one fixed target is passed
// wherever a pointer operand is wanted.
void* const P = gPtrTarget;
// The same idea for the integer operand. Opcodes 42 and 69 take a pointer in each slot, and V
// beside P shows if the two were swapped.
const VstIntPtr V = reinterpret_cast<VstIntPtr>(gValueTarget);

// Several opcodes have more than one row because the operands choose the branch: opcode 12
// suspends on 0 and resumes on 5. Operands are also picked to expose conversions. 0x100000000 cut
// to 32 bits would be 0 and would reach setProgram(0), so the comparison must use the full width.
// For opcode 59, 0x1FF arrives as 255 and 3.9 as 3. Opcode 29 turns its operands round: value 3
// comes first, then index 2.
const Row kRows[] = {
    {0, 0, 0, nullptr, 0, "open()", Result::Zero},
    {1, 0, 0, nullptr, 0, "close()", Result::Zero},
    {2, 0, 3, nullptr, 0, "setProgram(3)", Result::Zero},
    {2, 0, -1, nullptr, 0, "setProgram(-1)", Result::Zero},  // signed comparison
    {2, 0, 128, nullptr, 0, nullptr, Result::Zero},          // at the program count: ignored
    {2, 0, 0x100000000LL, nullptr, 0, nullptr, Result::Zero},
    {3, 0, 0, nullptr, 0, "getProgram()", Result::Int},
    {4, 0, 0, P, 0, "setProgramName(P)", Result::Zero},
    {5, 0, 0, P, 0, "getProgramName(P)", Result::Zero},
    {6, 4, 0, P, 0, "getParameterLabel(4,P)", Result::Zero},
    {7, 4, 0, P, 0, "getParameterDisplay(4,P)", Result::Zero},
    {8, 4, 0, P, 0, "getParameterName(4,P)", Result::Zero},
    {9, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {10, 0, 0, nullptr, 48000.0f, "setSampleRate(48000)", Result::Zero},
    {11, 0, 512, nullptr, 0, "setBlockSize(512)", Result::Zero},
    {12, 0, 0, nullptr, 0, "suspend()", Result::Zero},
    {12, 0, 5, nullptr, 0, "resume()", Result::Zero},
    {13, 0, 0, P, 0, "editor.getRect(P)", Result::Bool},
    {14, 0, 0, P, 0, "editor.open(P,null)", Result::Bool},
    {15, 0, 0, nullptr, 0, "editor.close()", Result::Zero},
    {16, 0, 0, P, 0, "editor.draw(P)", Result::Zero},
    {17, 3, 4, nullptr, 0, "editor.mouse(3,4)", Result::Int},
    {18, 0, 65, nullptr, 0, "editor.key(65)", Result::Int},
    {19, 0, 0, nullptr, 0, "editor.idle()", Result::Zero},
    {20, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {21, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {22, 0, 0, nullptr, 0, nullptr, Result::Identify},
    {23, 0, 0, P, 0, "getChunk(P,0)", Result::Int},
    {23, 1, 0, P, 0, "getChunk(P,1)", Result::Int},
    {24, 0, 100, P, 0, "setChunk(P,100,0)", Result::Int},
    {25, 0, 0, P, 0, "processEvents(P)", Result::Int},
    {26, 5, 0, nullptr, 0, "canParameterBeAutomated(5)", Result::Bool},
    {27, 5, 0, P, 0, "string2parameter(5,P)", Result::Bool},
    {28, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {29, 2, 3, P, 0, "getProgramNameIndexed(3,2,P)", Result::Bool},
    {30, 0, 0, P, 0, nullptr, Result::Zero},
    {31, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {32, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {33, 1, 0, P, 0, "getInputProperties(1,P)", Result::Bool},
    {34, 1, 0, P, 0, "getOutputProperties(1,P)", Result::Bool},
    {35, 0, 0, nullptr, 0, "getPlugCategory()", Result::ZeroExtended},
    {36, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {37, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {38, 1, 4, P, 0, "offlineNotify(P,4,1)", Result::Bool},
    {39, 0, 4, P, 0, "offlinePrepare(P,4)", Result::Bool},
    {40, 0, 4, P, 0, "offlineRun(P,4)", Result::Bool},
    {41, 0, 0, P, 0, "processVariableIo(P)", Result::Bool},
    {42, 0, V, P, 0, "setSpeakerArrangement(V,P)", Result::Bool},
    {43, 512, 0, nullptr, 48000.0f, nullptr, Result::Zero},
    {44, 0, 7, nullptr, 0, "setBypass(1)", Result::Bool},
    {44, 0, 0, nullptr, 0, "setBypass(0)", Result::Bool},
    {45, 0, 0, P, 0, "getEffectName(P)", Result::Bool},
    {46, 0, 0, P, 0, nullptr, Result::Zero},
    {47, 0, 0, P, 0, "getVendorString(P)", Result::Bool},
    {48, 0, 0, P, 0, "getProductString(P)", Result::Bool},
    {49, 0, 0, nullptr, 0, "getVendorVersion()", Result::Int},
    {50, 2, 9, P, 1.5f, "vendorSpecific(2,9,P,1.5)", Result::Wide},
    {51, 0, 0, P, 0, "canDo(P)", Result::Int},
    {52, 0, 0, nullptr, 0, "getGetTailSize()", Result::Int},
    {53, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {54, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {55, 10, 20, nullptr, 0, nullptr, Result::Zero},
    {56, 3, 0, P, 0, "getParameterProperties(3,P)", Result::Bool},
    {57, 0, 0, nullptr, 0, nullptr, Result::Zero},
    {58, 0, 0, nullptr, 0, "getVstVersion()", Result::Int},
    {59, 65, 0x1FF, nullptr, 3.9f, "editor.onKeyDown(65,255,3)", Result::Bool},
    {60, 65, 0x1FF, nullptr, 3.9f, "editor.onKeyUp(65,255,3)", Result::Bool},
    {61, 0, 2, nullptr, 0, "editor.setKnobMode(2)", Result::Bool},
    {62, 3, 0, P, 0, "getMidiProgramName(3,P)", Result::Int},
    {63, 3, 0, P, 0, "getCurrentMidiProgram(3,P)", Result::Int},
    {64, 3, 0, P, 0, "getMidiProgramCategory(3,P)", Result::Int},
    {65, 3, 0, nullptr, 0, "hasMidiProgramsChanged(3)", Result::Bool},
    {66, 3, 0, P, 0, "getMidiKeyName(3,P)", Result::Bool},
    {67, 0, 0, nullptr, 0, "beginSetProgram()", Result::Bool},
    {68, 0, 0, nullptr, 0, "endSetProgram()", Result::Bool},
    {69, 0, V, P, 0, "getSpeakerArrangement(V,P)", Result::Bool},
    {70, 0, 0, P, 0, "getNextShellPlugin(P)", Result::Int},
    {71, 0, 0, nullptr, 0, "startProcess()", Result::Int},
    {72, 0, 0, nullptr, 0, "stopProcess()", Result::Int},
    {73, 0, 1000, nullptr, 0, "setTotalSampleToProcess(1000)", Result::Int},
    {74, 0, 1, nullptr, 0.5f, "setPanLaw(1,0.5)", Result::Bool},
    {75, 0, 0, P, 0, "beginLoadBank(P)", Result::Int},
    {76, 0, 0, P, 0, "beginLoadProgram(P)", Result::Int},
    {77, 0, 1, nullptr, 0, "setProcessPrecision(1)", Result::Bool},
    {78, 0, 0, nullptr, 0, "getNumMidiInputChannels()", Result::Int},
    {79, 0, 0, nullptr, 0, "getNumMidiOutputChannels()", Result::Int},
    {80, 1, 1, P, 1.0f, nullptr, Result::Zero},
};

// What the overrides answer, and the dispatcher results each kind of answer must give.
struct Answers {
    bool b;
    int i;
    VstIntPtr wide;
    // These are written out as numbers instead of being computed from b and i, so the expectation
    // does not depend on the conversion under test.
    VstIntPtr asBool, asInt, asZeroExtended;
};
// In the first set -7 must stay -7 when widened with its sign, but becomes 0xFFFFFFF9 (2^32 - 7)
// when widened with zeros, and the wide answer needs more than 32 bits, so a cut would show. In
// the second set 5 comes out the same both ways. The constants need a 64-bit VstIntPtr, since
// braces reject a narrowing that does not fit.
const Answers kAnswerSets[] = {
    {true, -7, 0x123456789ALL, 1, -7, 0xFFFFFFF9LL},
    {false, 5, -2, 0, 5, 5},
};

// Selects the number for a row's kind. Zero and Identify ignore the answers, so they must come out
// the same under both sets.
VstIntPtr expectedResult(const Row& row, const Answers& a) {
    switch (row.result) {
    case Result::Zero: return 0;
    case Result::Bool: return a.asBool;
    case Result::Int: return a.asInt;
    case Result::Wide: return a.wide;
    case Result::ZeroExtended: return a.asZeroExtended;
    case Result::Identify: return 0x4E764566;
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets
    // compilers that check for it warn when a new kind is not handled.
    return 0;
}

// Rows that share an opcode get the same text here; the expected call in the failure message tells
// them apart.
std::string describeRow(const Row& row) { return "opcode " + std::to_string(row.opcode); }

}  // namespace

// Guards the table against gaps. Repeated opcodes collapse in the set, so extra rows for one
// opcode do no harm, and rows above 80 would not be noticed.
TEST(Dispatcher, TableCoversEveryOpcodeUpTo80) {
    std::set<int> seen;
    for (const Row& row : kRows)
        seen.insert(row.opcode);
    for (int opcode = 0; opcode <= 80; ++opcode)
        EXPECT_TRUE(seen.count(opcode)) << opcode;
}

// Each row runs once per answer set on a new effect, editor and log, so a row cannot depend on the
// ones before it.
TEST(Dispatcher, EveryOpcodeReachesItsOperationWithItsArguments) {
    for (const Answers& answers : kAnswerSets) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(describeRow(row));
            // Declared before the effect so that it is destroyed after it.
            std::vector<std::string> log;
            auto effect = std::make_unique<RecordingEffect>(nullptr, log);
            // The editor writes to the same log as the effect, so one comparison covers both and
            // also catches a call that went to the wrong one.
            auto* editor = new RecordingEditor(effect.get(), log);
            effect->setEditor(editor);
            // Both objects get the answers because either may be the one asked: opcode 44 ends in
            // the effect, opcode 13 in the editor. The only Wide row, opcode 50, ends in the
            // effect.
            effect->boolResult = editor->boolResult = answers.b;
            effect->intResult = editor->intResult = answers.i;
            effect->wideResult = answers.wide;

            // A host sees only this record. Its dispatcher is a plain function pointer that takes
            // the record as first argument, so this road also tests the way from the record back
            // to the object.
            AEffect* e = effect->getAeffect();
            // Closing through the record would delete the object; its own test covers that road.
            const VstIntPtr result = row.opcode == effClose
                                         ? effect->dispatcher(row.opcode, row.index, row.value, row.ptr, row.opt)
                                         : e->dispatcher(e, row.opcode, row.index, row.value, row.ptr, row.opt);

            EXPECT_EQ(result, expectedResult(row, answers));
            // The whole log is compared, so a second call fails as surely as a missing one. In the
            // other branch log.front() is evaluated only when the check fails, and then the log
            // has an entry.
            if (row.call != nullptr)
                EXPECT_EQ(log, std::vector<std::string>{row.call});
            else
                EXPECT_TRUE(log.empty()) << log.front();
        }
    }
}

// These are the opcodes whose rows in kRows expect an editor call; a new one there belongs in this
// list too.
TEST(Dispatcher, EditorOpcodesWithoutEditorAnswerZeroAndCallNothing) {
    for (int opcode : {13, 14, 15, 16, 17, 18, 19, 59, 60, 61}) {
        SCOPED_TRACE(opcode);
        std::vector<std::string> log;
        RecordingEffect effect(nullptr, log);
        AEffect* e = effect.getAeffect();
        // The operands are non-zero throughout, so the 0 comes from the absent editor and not from
        // empty arguments.
        EXPECT_EQ(e->dispatcher(e, opcode, 65, 0x1FF, gPtrTarget, 3.9f), 0);
        EXPECT_TRUE(log.empty());
    }
}

// The defaults of the plain base, as the dispatcher hands them to a host.
TEST(Dispatcher, BaseDefaults) {
    PlainEffect effect(nullptr, 4, 2);
    AEffect* e = effect.getAeffect();
    auto call = [&](int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    };
    char text[16] = "junk";

    struct Case {
        const char* what;
        VstIntPtr result;
        VstIntPtr expected;
    };
    // The calls run while this array is being filled, in the order listed and before the first
    // check, so a case that changed the effect would be felt by those below it.
    const Case cases[] = {
        {"can be automated", call(26, 1), 1},
        {"string to parameter", call(27, 1, 0, text), 0},
        {"category of an effect", call(35), 0},
        {"bypass", call(44, 0, 1), 0},
        {"vendor version", call(49), 0},
        {"can do", call(51, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 0},
        {"tail size", call(52), 0},
        {"VST version", call(58), 2400},
        {"current MIDI program", call(63, 0, 0, text), -1},
        {"total samples echoed", call(73, 0, 777), 777},
        {"MIDI input channels", call(78), 0},
        {"chunk", call(23, 0, 0, text), 0},
        {"identify", call(22), 0x4E764566},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    call(2, 0, 3);  // below the program count of 4
    EXPECT_EQ(call(3), 3);
    // 4 equals the program count, one past the last valid index, so it is ignored and program 3
    // stays current.
    call(2, 0, 4);
    EXPECT_EQ(call(3), 3);

    // The buffer is filled again so that the empty string can only come from opcode 8.
    std::strcpy(text, "junk");
    call(8, 0, 0, text);
    EXPECT_STREQ(text, "");
    // Texts asked into no buffer at all are not written.
    EXPECT_EQ(call(5, 0, 0, nullptr), 0);
    EXPECT_EQ(call(7, 0, 0, nullptr), 0);

    call(10, 0, 0, nullptr, 96000.0f);
    call(11, 0, 256);
    EXPECT_EQ(effect.getSampleRate(), 96000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);

    VstSpeakerArrangement arrangement{};
    // Both pointers start out non-null. The base answers 0 but must still clear them, so a caller
    // that ignores the answer does not read an old address.
    VstSpeakerArrangement* in = &arrangement;
    VstSpeakerArrangement* out = &arrangement;
    EXPECT_EQ(call(69, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);

    // Must come after the cases above, which expect category 0 from an effect that is not yet a
    // synth.
    effect.isSynth(true);
    EXPECT_EQ(call(35), 2);
}
