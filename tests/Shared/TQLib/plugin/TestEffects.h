/*
 * Lets a test compare what it sent through the dispatcher with what arrived in the plug-in. An
 * override turns its arguments into text, appends one line to the log and returns boolResult,
 * intResult or wideResult, which the test may change beforehand. Pointers appear under fixed names
 * instead of addresses, so expected lines can be written as literals. The effect and its editor
 * hold references to a log they do not own; given the same one, they show the order of calls
 * across both objects.
 */
#pragma once
// Plug-in objects for the tests: a plain one that keeps every default, and a recording one that
// writes each virtual call the dispatcher makes into a log and answers configured results.
#include <cstdio>
#include <string>
#include <vector>

#include "plugin/audioeffectx.h"

namespace tqtest {

// Pointers the tests pass through the dispatcher; the log names them "P" and "V".
inline char gPtrTarget[512];
// A second buffer with its own address makes swapped pointer arguments visible, as "P,V" turns
// into "V,P". Both are inline variables, so every source file that includes this header compares
// against the same two addresses.
inline char gValueTarget[512];

// Compares addresses only and never reads through the pointer, so typed pointers and pointers to
// pointers can be passed as they are. Only the start of a buffer is recognised.
inline std::string describe(const void* p) {
    if (p == nullptr)
        return "null";
    if (p == gPtrTarget)
        return "P";
    if (p == gValueTarget)
        return "V";
    // Some other pointer: the log line then differs from the expected one without containing an
    // address that changes from run to run.
    return "?";
}

// Takes integers, booleans and floats alike through double. %g drops trailing zeros and keeps six
// significant digits: true gives "1", 0.25 gives "0.25", but 1234567 gives "1.23457e+06". Expected
// lines with larger numbers must use the rounded form. The longest %g text fits easily into the 32
// bytes.
inline std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

// Leaves the audio buffers untouched and makes setFlag callable from outside by a using
// declaration. Test classes may derive from it to replace a single virtual method.
class PlainEffect : public AudioEffectX {
public:
    explicit PlainEffect(audioMasterCallback host, int programs = 1, int params = 1)
        : AudioEffectX(host, programs, params) {}
    ~PlainEffect() override { ++destroyed; }
    void processReplacing(float**, float**, int) override {}
    using AudioEffect::setFlag;

    // Counts over the whole process and is not reset here, so a test should compare the value
    // before and after. Objects of derived classes count too.
    static inline int destroyed = 0;
};

// Logs the editor calls with an "editor." prefix, which keeps them apart from the effect's own
// lines such as "close()" and "open()".
class RecordingEditor : public AEffEditor {
public:
    // In log(log) the outer name is the member and the inner one the parameter. The vector must
    // outlive the editor, because the destructor still writes to it.
    RecordingEditor(AudioEffect* effect, std::vector<std::string>& log) : AEffEditor(effect), log(log) {}
    // The log line shows when the editor dies relative to other events, and the counter shows how
    // many died. A double delete or a leak would change the count a test expects.
    ~RecordingEditor() override {
        log.push_back("editor.~");
        ++destroyed;
    }

    // Stores nothing through rect, although the answer is true by default, so a caller must not
    // follow the pointer on the strength of the result.
    bool getRect(ERect** rect) override { return note("editor.getRect(" + describe(rect) + ")", boolResult); }
    // The base class still runs, so that its own open state stays in step with close(), but its
    // result is dropped in favour of boolResult.
    bool open(void* parent, void* second) override {
        AEffEditor::open(parent, second);
        return note("editor.open(" + describe(parent) + "," + describe(second) + ")", boolResult);
    }
    // Logged before the base class closes, whereas open() logs after the base class has opened.
    void close() override {
        log.push_back("editor.close()");
        AEffEditor::close();
    }
    void idle() override { log.push_back("editor.idle()"); }
    void draw(ERect* rect) override { log.push_back("editor.draw(" + describe(rect) + ")"); }
    int mouse(int x, int y) override { return note("editor.mouse(" + num(x) + "," + num(y) + ")", intResult); }
    int key(int keyCode) override { return note("editor.key(" + num(keyCode) + ")", intResult); }
    bool onKeyDown(VstKeyCode& k) override { return note("editor.onKeyDown(" + keyText(k) + ")", boolResult); }
    bool onKeyUp(VstKeyCode& k) override { return note("editor.onKeyUp(" + keyText(k) + ")", boolResult); }
    bool setKnobMode(int mode) override { return note("editor.setKnobMode(" + num(mode) + ")", boolResult); }

    bool boolResult = true;
    // Neither 0 nor 1, so a result that was replaced by a default or squeezed through a bool on
    // its way back does not pass unnoticed.
    int intResult = -7;
    static inline int destroyed = 0;

private:
    // Lets an override log and answer in one statement: note("editor.mouse(3,4)", intResult)
    // appends that text and returns -7. T is deduced from the result, so a bool stays a bool and
    // an int stays an int.
    template <typename T>
    T note(const std::string& call, T result) {
        log.push_back(call);
        return result;
    }
    // The order is character, virtual key, modifier. Going through double prints the two small
    // fields as numbers and not as characters: 65, 0 and 1 give "65,0,1".
    static std::string keyText(const VstKeyCode& k) {
        return num(k.character) + "," + num(k.virt) + "," + num(k.modifier);
    }
    std::vector<std::string>& log;
};

// None of the overrides calls its base version. Setters such as setSampleRate or setProgram
// therefore leave the base class state as it was, and getters write nothing into the buffers or
// structures they are given. Only the log line and the return value can be checked.
class RecordingEffect : public AudioEffectX {
public:
    // The log belongs to the caller, so that it outlives the object and its editor.
    RecordingEffect(audioMasterCallback host, std::vector<std::string>& log, int programs = 128, int params = 89)
        : AudioEffectX(host, programs, params), log(log) {}

    // A derived destructor body runs before the base destructor, so this line precedes anything
    // logged while the base class is torn down.
    ~RecordingEffect() override { log.push_back("~effect"); }

    void processReplacing(float** in, float** out, int n) override {
        log.push_back("processReplacing(" + describe(in) + "," + describe(out) + "," + num(n) + ")");
    }
    void processDoubleReplacing(double** in, double** out, int n) override {
        log.push_back("processDoubleReplacing(" + describe(in) + "," + describe(out) + "," + num(n) + ")");
    }
    void __processDeprecated(float** in, float** out, int n) override {
        log.push_back("__processDeprecated(" + describe(in) + "," + describe(out) + "," + num(n) + ")");
    }
    void setParameter(int i, float v) override { log.push_back("setParameter(" + num(i) + "," + num(v) + ")"); }
    // A fixed answer, independent of the index and of earlier setParameter calls. 0.25 is exact in
    // binary, so it can be compared with equality after any float conversion.
    float getParameter(int i) override { return note("getParameter(" + num(i) + ")", 0.25f); }

    void hostUndo() override { log.push_back("hostUndo()"); }
    void hostRedo() override { log.push_back("hostRedo()"); }
    void openAbout() override { log.push_back("openAbout()"); }
    void openHelp() override { log.push_back("openHelp()"); }
    void checkForUpdates() override { log.push_back("checkForUpdates()"); }
    bool grabsAllKeys() override { return note("grabsAllKeys()", boolResult); }
    bool getVisibleKeyMaskBit(int bit) override { return note("getVisibleKeyMaskBit(" + num(bit) + ")", boolResult); }
    // The vector of names is neither filled nor logged; only the index shows up.
    int getSubPresetNames(unsigned int i, std::vector<std::string>&) override {
        return note("getSubPresetNames(" + num(i) + ")", intResult);
    }
    int setSubPreset(unsigned int i, unsigned int p) override {
        return note("setSubPreset(" + num(i) + "," + num(p) + ")", intResult);
    }
    int setCustomVariableInt(unsigned int i, int v) override {
        return note("setCustomVariableInt(" + num(i) + "," + num(v) + ")", intResult);
    }
    int setCustomVariableFloat(unsigned int i, float v) override {
        return note("setCustomVariableFloat(" + num(i) + "," + num(v) + ")", intResult);
    }

    void open() override { log.push_back("open()"); }
    void close() override { log.push_back("close()"); }
    void suspend() override { log.push_back("suspend()"); }
    void resume() override { log.push_back("resume()"); }
    void setSampleRate(float rate) override { log.push_back("setSampleRate(" + num(rate) + ")"); }
    void setBlockSize(int size) override { log.push_back("setBlockSize(" + num(size) + ")"); }
    void setProgram(int program) override { log.push_back("setProgram(" + num(program) + ")"); }
    int getProgram() override { return note("getProgram()", intResult); }
    void setProgramName(char* name) override { log.push_back("setProgramName(" + describe(name) + ")"); }
    void getProgramName(char* name) override { log.push_back("getProgramName(" + describe(name) + ")"); }
    void getParameterLabel(int i, char* t) override {
        log.push_back("getParameterLabel(" + num(i) + "," + describe(t) + ")");
    }
    void getParameterDisplay(int i, char* t) override {
        log.push_back("getParameterDisplay(" + num(i) + "," + describe(t) + ")");
    }
    void getParameterName(int i, char* t) override {
        log.push_back("getParameterName(" + num(i) + "," + describe(t) + ")");
    }
    // *data is not set and the default result is -7, so the answer must not be used as the size of
    // a real block. isPreset is logged as 1 or 0.
    int getChunk(void** data, bool isPreset) override {
        return note("getChunk(" + describe(data) + "," + num(isPreset) + ")", intResult);
    }
    int setChunk(void* data, int size, bool isPreset) override {
        return note("setChunk(" + describe(data) + "," + num(size) + "," + num(isPreset) + ")", intResult);
    }

    int processEvents(VstEvents* e) override { return note("processEvents(" + describe(e) + ")", intResult); }
    bool canParameterBeAutomated(int i) override { return note("canParameterBeAutomated(" + num(i) + ")", boolResult); }
    bool string2parameter(int i, char* t) override {
        return note("string2parameter(" + num(i) + "," + describe(t) + ")", boolResult);
    }
    bool getProgramNameIndexed(int category, int i, char* t) override {
        return note("getProgramNameIndexed(" + num(category) + "," + num(i) + "," + describe(t) + ")", boolResult);
    }
    // Answers true by default but leaves the structure as the caller prepared it, as does
    // getOutputProperties.
    bool getInputProperties(int i, VstPinProperties* p) override {
        return note("getInputProperties(" + num(i) + "," + describe(p) + ")", boolResult);
    }
    bool getOutputProperties(int i, VstPinProperties* p) override {
        return note("getOutputProperties(" + num(i) + "," + describe(p) + ")", boolResult);
    }
    VstPlugCategory getPlugCategory() override {
        return note("getPlugCategory()", static_cast<VstPlugCategory>(intResult));
    }
    bool offlineNotify(VstAudioFile* f, int n, bool start) override {
        return note("offlineNotify(" + describe(f) + "," + num(n) + "," + num(start) + ")", boolResult);
    }
    bool offlinePrepare(VstOfflineTask* t, int n) override {
        return note("offlinePrepare(" + describe(t) + "," + num(n) + ")", boolResult);
    }
    bool offlineRun(VstOfflineTask* t, int n) override {
        return note("offlineRun(" + describe(t) + "," + num(n) + ")", boolResult);
    }
    bool processVariableIo(VstVariableIo* io) override {
        return note("processVariableIo(" + describe(io) + ")", boolResult);
    }
    bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override {
        return note("setSpeakerArrangement(" + describe(in) + "," + describe(out) + ")", boolResult);
    }
    // The answer is boolResult and does not follow the on argument: switching bypass off also
    // returns true unless the test changes it.
    bool setBypass(bool on) override { return note("setBypass(" + num(on) + ")", boolResult); }
    bool getEffectName(char* t) override { return note("getEffectName(" + describe(t) + ")", boolResult); }
    bool getVendorString(char* t) override { return note("getVendorString(" + describe(t) + ")", boolResult); }
    bool getProductString(char* t) override { return note("getProductString(" + describe(t) + ")", boolResult); }
    int getVendorVersion() override { return note("getVendorVersion()", intResult); }
    // The value is logged with six significant digits like the other numbers, but the result goes
    // back in full width.
    VstIntPtr vendorSpecific(int i, VstIntPtr v, void* p, float opt) override {
        return note(
            "vendorSpecific(" + num(i) + "," + num(static_cast<double>(v)) + "," + describe(p) + "," + num(opt) + ")",
            wideResult);
    }
    // Logs the name of the pointer and not the question it points to, so two different questions
    // in the same buffer give the same line.
    int canDo(const char* t) override { return note("canDo(" + describe(t) + ")", intResult); }
    int getGetTailSize() override { return note("getGetTailSize()", intResult); }
    bool getParameterProperties(int i, VstParameterProperties* p) override {
        return note("getParameterProperties(" + num(i) + "," + describe(p) + ")", boolResult);
    }
    int getVstVersion() override { return note("getVstVersion()", intResult); }
    int getMidiProgramName(int ch, MidiProgramName* p) override {
        return note("getMidiProgramName(" + num(ch) + "," + describe(p) + ")", intResult);
    }
    int getCurrentMidiProgram(int ch, MidiProgramName* p) override {
        return note("getCurrentMidiProgram(" + num(ch) + "," + describe(p) + ")", intResult);
    }
    int getMidiProgramCategory(int ch, MidiProgramCategory* p) override {
        return note("getMidiProgramCategory(" + num(ch) + "," + describe(p) + ")", intResult);
    }
    bool hasMidiProgramsChanged(int ch) override { return note("hasMidiProgramsChanged(" + num(ch) + ")", boolResult); }
    bool getMidiKeyName(int ch, MidiKeyName* k) override {
        return note("getMidiKeyName(" + num(ch) + "," + describe(k) + ")", boolResult);
    }
    bool beginSetProgram() override { return note("beginSetProgram()", boolResult); }
    bool endSetProgram() override { return note("endSetProgram()", boolResult); }
    // Neither *in nor *out is assigned, so they keep what the caller stored there, even with a
    // true answer.
    bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override {
        return note("getSpeakerArrangement(" + describe(in) + "," + describe(out) + ")", boolResult);
    }
    int getNextShellPlugin(char* t) override { return note("getNextShellPlugin(" + describe(t) + ")", intResult); }
    int startProcess() override { return note("startProcess()", intResult); }
    int stopProcess() override { return note("stopProcess()", intResult); }
    int setTotalSampleToProcess(int v) override { return note("setTotalSampleToProcess(" + num(v) + ")", intResult); }
    bool setPanLaw(int type, float v) override {
        return note("setPanLaw(" + num(type) + "," + num(v) + ")", boolResult);
    }
    int beginLoadBank(VstPatchChunkInfo* p) override { return note("beginLoadBank(" + describe(p) + ")", intResult); }
    int beginLoadProgram(VstPatchChunkInfo* p) override {
        return note("beginLoadProgram(" + describe(p) + ")", intResult);
    }
    bool setProcessPrecision(int p) override { return note("setProcessPrecision(" + num(p) + ")", boolResult); }
    int getNumMidiInputChannels() override { return note("getNumMidiInputChannels()", intResult); }
    int getNumMidiOutputChannels() override { return note("getNumMidiOutputChannels()", intResult); }

    // Only a reference: entries stay readable through the caller's vector after this object is
    // gone.
    std::vector<std::string>& log;
    bool boolResult = true;
    int intResult = -7;
    // Wider than 32 bits on purpose of the check: cut to 32 bits it would become 0x3456789A, so a
    // narrowing on the way through the dispatcher shows.
    VstIntPtr wideResult = 0x123456789ALL;

private:
    // Same pattern as in the editor. Deduction matters for wideResult, which would lose its upper
    // bits if this helper returned a plain int.
    template <typename T>
    T note(const std::string& call, T result) {
        log.push_back(call);
        return result;
    }
};

}  // namespace tqtest
