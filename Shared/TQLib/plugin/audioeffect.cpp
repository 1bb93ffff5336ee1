/*
 * Connects the plug-in record that a host calls through to a C++ object with virtual operations.
 * The constructor fills the record with static entry points and a pointer to the object; an entry
 * point recovers that object and makes the matching virtual call, with opcodes going through
 * dispatcher. Calls in the other direction use callHost, which passes the same record to the host
 * callback. Closing through the record deletes the object, so it has to be the last call. The
 * value-to-text functions write the first part of a text with cutCopy and lengthen it with
 * cutAppend.
 */
#include "plugin/audioeffect.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The constructor stores an AudioEffect pointer in the record, so the cast must name that same
// type even when the object is of a derived class. Null comes back for a missing record or an
// unset object, and the entry points test for it.
AudioEffect* objectOf(AEffect* e) { return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr; }

// Copies src cut to maxLen characters and writes a NUL at text[maxLen] (maxLen + 1 bytes).
void cutCopy(char* text, const char* src, int maxLen) {
    if (text == nullptr || maxLen < 0)
        return;
    // strncpy fills the rest with NULs when src is shorter, so the whole maxLen + 1 bytes are
    // written even for a short text.
    std::strncpy(text, src, static_cast<std::size_t>(maxLen));
    text[maxLen] = '\0';
}

// Appends src to the text and cuts the whole to maxLen characters, NUL at text[maxLen].
void cutAppend(char* text, const char* src, int maxLen) {
    if (text == nullptr || maxLen < 0)
        return;
    // The text must already end in a NUL, which is why the callers run cutCopy first. With "12."
    // in the buffer and maxLen 4 there is room for one more character, so appending "50000" gives
    // "12.5".
    const std::size_t have = std::strlen(text);
    if (have < static_cast<std::size_t>(maxLen))
        std::strncat(text, src, static_cast<std::size_t>(maxLen) - have);
    text[maxLen] = '\0';
}

void writeEmpty(char* text) {
    if (text != nullptr)
        text[0] = '\0';
}

// Shown for values whose integer part does not fit into the eight characters of a value text.
constexpr const char* kTooLargeText = "Huge!";
constexpr const char* kNaNText = "NaN";

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int numPrograms, int numParams)
    : audioMaster(audioMaster), editor(nullptr), sampleRate(44100.0f), blockSize(1024), numPrograms(numPrograms),
      numParams(numParams), curProgram(0) {
    // Clearing comes before the assignments, so that a record entry not set below reads as zero or
    // null.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.processDeprecated = __processClassDeprecated;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    // The record's counts are what the host reads; dispatcher checks program numbers against the
    // member numPrograms instead, so the two must stay equal.
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Single-precision replacing is flagged from the start because processReplacing is pure
    // virtual and a concrete class has to supply it. The double version does nothing by default
    // and stays unflagged until canDoubleReplacing(true).
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = 0x4E6F4566;  // 'NoEf'
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;
    cEffect.hostUndo = hostUndoClass;
    cEffect.hostRedo = hostRedoClass;
    cEffect.openAbout = openClassAbout;
    cEffect.openHelp = openClassHelp;
    cEffect.checkForUpdates = checkForUpdatesClass;
    cEffect.grabsAllKeys = grabsAllKeysClass;
    cEffect.getVisibleKeyMaskBit = getVisibleKeyMaskBitClass;
}

AudioEffect::~AudioEffect() {
    // The derived part of the object is already destroyed here. An editor that calls back into the
    // effect while closing reaches the AudioEffect versions of the virtual operations, not the
    // overrides.
    if (editor != nullptr) {
        if (editor->isOpen())
            editor->close();
        delete editor;
        editor = nullptr;
    }
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Passing null clears the flag and also ends ownership, so the destructor no longer deletes
    // the editor that was set before.
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

//------------------------------------------------------------------------------------------------
// Entry points

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    AudioEffect* effect = objectOf(e);
    if (effect == nullptr)
        return 0;
    if (opcode == effClose) {
        // The virtual call comes before the delete so that an override of close still runs on a
        // complete object. dispatcher itself deletes nothing; calling it directly with effClose
        // leaves the object alive.
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;  // the record lives inside the object and is gone with it
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::getParameterClass(AEffect* e, int index) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr ? effect->getParameter(index) : 0.0f;
}

void AudioEffect::setParameterClass(AEffect* e, int index, float value) {
    if (AudioEffect* effect = objectOf(e))
        effect->setParameter(index, value);
}

void AudioEffect::__processClassDeprecated(AEffect* e, float** inputs, float** outputs, int frames) {
    if (AudioEffect* effect = objectOf(e))
        effect->__processDeprecated(inputs, outputs, frames);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, int frames) {
    if (AudioEffect* effect = objectOf(e))
        effect->processReplacing(inputs, outputs, frames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int frames) {
    // The base operation leaves the output buffers untouched, so a class that sets the
    // double-precision flag must override it.
    if (AudioEffect* effect = objectOf(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void AudioEffect::hostUndoClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->hostUndo();
}

void AudioEffect::hostRedoClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->hostRedo();
}

void AudioEffect::openClassAbout(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->openAbout();
}

void AudioEffect::openClassHelp(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->openHelp();
}

void AudioEffect::checkForUpdatesClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->checkForUpdates();
}

bool AudioEffect::grabsAllKeysClass(AEffect* e) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr && effect->grabsAllKeys();
}

bool AudioEffect::getVisibleKeyMaskBitClass(AEffect* e, int bit) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr && effect->getVisibleKeyMaskBit(bit);
}

int AudioEffect::getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names) {
    AudioEffect* effect = objectOf(e);
    // The static function and the virtual one share a name and differ in their parameters. Without
    // the record argument the call picks the virtual one; the same holds for the three functions
    // below.
    return effect != nullptr ? effect->getSubPresetNames(index, names) : 0;
}

int AudioEffect::setSubPreset(AEffect* e, unsigned int index, unsigned int preset) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr ? effect->setSubPreset(index, preset) : 0;
}

int AudioEffect::setCustomVariableInt(AEffect* e, unsigned int index, int value) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr ? effect->setCustomVariableInt(index, value) : 0;
}

int AudioEffect::setCustomVariableFloat(AEffect* e, unsigned int index, float value) {
    AudioEffect* effect = objectOf(e);
    return effect != nullptr ? effect->setCustomVariableFloat(index, value) : 0;
}

//------------------------------------------------------------------------------------------------
// Dispatcher

VstIntPtr AudioEffect::dispatcher(int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // Signed comparison: negative values pass, as hosts have always relied on.
        if (value < static_cast<VstIntPtr>(numPrograms))
            setProgram(static_cast<int>(value));
        return 0;
    // Program, parameter and editor requests go through virtual calls, so an override takes effect
    // here without a change to the switch.
    case effGetProgram: return static_cast<VstIntPtr>(getProgram());
    case effSetProgramName: setProgramName(static_cast<char*>(ptr)); return 0;
    case effGetProgramName: getProgramName(static_cast<char*>(ptr)); return 0;
    case effGetParamLabel: getParameterLabel(index, static_cast<char*>(ptr)); return 0;
    case effGetParamDisplay: getParameterDisplay(index, static_cast<char*>(ptr)); return 0;
    case effGetParamName: getParameterName(index, static_cast<char*>(ptr)); return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<int>(value)); return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect: return editor != nullptr && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    // Gives 1 only when the editor's open returns true. The AEffEditor version returns false, so
    // it yields 0 although it has stored the window.
    case effEditOpen: return editor != nullptr && editor->open(ptr, nullptr) ? 1 : 0;
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditDraw:
        if (editor != nullptr)
            editor->draw(static_cast<ERect*>(ptr));
        return 0;
    case effEditMouse:
        // The x coordinate travels in index and y in value.
        return editor != nullptr ? static_cast<VstIntPtr>(editor->mouse(index, static_cast<int>(value))) : 0;
    case effEditKey: return editor != nullptr ? static_cast<VstIntPtr>(editor->key(static_cast<int>(value))) : 0;
    case effEditIdle:
        if (editor != nullptr)
            editor->idle();
        return 0;
    case effIdentify: return kEffectIdentify;
    // A nonzero index asks for a single preset, zero for the whole bank; effSetChunk reads it the
    // same way and takes the byte size from value.
    case effGetChunk: return static_cast<VstIntPtr>(getChunk(static_cast<void**>(ptr), index != 0));
    case effSetChunk: return static_cast<VstIntPtr>(setChunk(ptr, static_cast<int>(value), index != 0));
    default: return 0;  // 9, 20, 21 and everything unknown
    }
}

//------------------------------------------------------------------------------------------------
// Texts and host queries

void AudioEffect::getProgramName(char* name) { writeEmpty(name); }
void AudioEffect::getParameterLabel(int, char* label) { writeEmpty(label); }
void AudioEffect::getParameterDisplay(int, char* text) { writeEmpty(text); }
void AudioEffect::getParameterName(int, char* text) { writeEmpty(text); }

void AudioEffect::setParameterAutomated(int index, float value) {
    // The parameter is set before the host is told, so a host that reads it back from inside the
    // callback meets the new value.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

int AudioEffect::getMasterVersion() {
    if (audioMaster == nullptr)
        return 1;
    const int version = static_cast<int>(callHost(audioMasterVersion));
    // A host that answers 0 is treated like a missing one, and both give version 1.
    return version == 0 ? 1 : version;
}

int AudioEffect::getCurrentUniqueId() { return static_cast<int>(callHost(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

bool AudioEffect::isInputConnected(int input) {
    if (audioMaster == nullptr)
        return true;
    // The host's answer is inverted: 0 means connected. The third argument picks the side, 0 for
    // inputs and 1 for outputs.
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(int output) {
    if (audioMaster == nullptr)
        return true;
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

//------------------------------------------------------------------------------------------------
// Value-to-text

void AudioEffect::float2string(float value, char* text, int maxLen) {
    if (text == nullptr || maxLen < 0)
        return;
    // NaN has to be caught first, since it would fail the size comparison below and reach the
    // digit conversion. Infinity needs no test of its own: it passes that comparison and becomes
    // the too-large text.
    if (std::isnan(value)) {
        cutCopy(text, kNaNText, maxLen);
        return;
    }
    const bool negative = value < 0.0f;  // -0.0 counts as positive
    const double v = std::fabs(static_cast<double>(value));
    const double integral = std::floor(v);
    // Eight characters: a positive value keeps 7 integer digits, a negative one 6 beside its sign.
    if (integral >= (negative ? 1000000.0 : 10000000.0)) {
        cutCopy(text, kTooLargeText, maxLen);
        return;
    }

    // Counts the characters used so far: the first digit and the decimal point, plus the sign of a
    // negative value.
    int count = negative ? 3 : 2;
    char digits[8];  // lowest digit first
    int numDigits = 0;
    digits[numDigits++] = static_cast<char>('0' + static_cast<int>(std::trunc(std::fmod(integral, 10.0))));
    double scale = 0.1;
    // Each pass moves one decimal place up: 1234 gives '4', then '3' from 123.4, '2' from 12.34
    // and '1' from 1.234. The limit on count also keeps the digits within their array.
    while (integral * scale >= 1.0 && count < 8) {
        digits[numDigits++] = static_cast<char>('0' + static_cast<int>(std::trunc(std::fmod(integral * scale, 10.0))));
        ++count;
        scale *= 0.1;
    }

    char whole[16];
    int pos = 0;
    if (negative)
        whole[pos++] = '-';
    while (numDigits > 0)
        whole[pos++] = digits[--numDigits];
    whole[pos++] = '.';
    whole[pos] = '\0';
    cutCopy(text, whole, maxLen);
    // Seven digits, or six and a sign, leave no room for a fraction, so the text ends in the
    // point: 1234567 becomes "1234567."
    if (count >= 8)
        return;

    const int n = 8 - count;
    double power = 1.0;  // 10^n, exact
    for (int k = 0; k < n; ++k)
        power *= 10.0;
    // Moves the n wanted decimals in front of the point, to be peeled off from the last one
    // backwards. For 12.5, count is 3 and n is 5, so f starts at 50000 and the text becomes
    // "12.50000".
    double f = std::fmod(v, 1.0) * power;
    char fraction[8];
    for (int p = n - 1; p >= 0; --p) {
        if (f > 0.0) {
            fraction[p] = static_cast<char>('0' + static_cast<int>(std::trunc(std::fmod(f, 10.0))));
            f *= 0.1;
        } else {
            fraction[p] = '0';
        }
    }
    fraction[n] = '\0';
    cutAppend(text, fraction, maxLen);
}

void AudioEffect::int2string(int value, char* text, int maxLen) {
    if (text == nullptr || maxLen < 0)
        return;
    // Nine digits beside the sign at most; beyond that the text would be no number.
    if (value >= 100000000 || value <= -1000000000) {
        cutCopy(text, kTooLargeText, maxLen);
        return;
    }
    // Starts the text with the sign or empties it, because the digits that follow are appended to
    // whatever the buffer holds.
    cutCopy(text, value < 0 ? "-" : "", maxLen);
    const std::int64_t m = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // Leading zeros are never written: 0 gives an empty text, as hosts have always shown it.
    bool started = false;
    char digit[2] = {0, 0};
    // Only negative values get here, as positive ones of this size were turned away above.
    if (m >= 100000000) {
        digit[0] = static_cast<char>('0' + m / 100000000);
        cutAppend(text, digit, maxLen);
        started = true;
    }
    for (std::int64_t place = 10000000; place >= 1; place /= 10) {
        const int d = static_cast<int>((m / place) % 10);
        // A zero is skipped until a first digit is out and kept after that: -1203 drops the
        // leading places, then writes 1, 2, 0 and 3.
        if (started || d != 0) {
            digit[0] = static_cast<char>('0' + d);
            cutAppend(text, digit, maxLen);
            started = true;
        }
    }
}

void AudioEffect::dB2string(float value, char* text, int maxLen) {
    // An amplitude of 1 gives "0.000000" and 10 gives "20.00000". Zero, negative values and NaN
    // all fail the comparison and show as minus infinity.
    if (value > 0.0f)
        float2string(20.0f * log10f(value), text, maxLen);
    else
        cutCopy(text, "-oo", maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, int maxLen) {
    // The argument is a period in samples: 100 at a rate of 44100 gives "441.0000". Zero is kept
    // away from the division, and NaN is shown as zero here, not as "NaN".
    if (samples == 0.0f || std::isnan(samples))
        float2string(0.0f, text, maxLen);
    else
        float2string(getSampleRate() / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, int maxLen) {
    const double sr = getSampleRate();
    // Computed in double and narrowed at the end; 441 samples at a rate of 44100 give "10.00000".
    float2string(static_cast<float>(static_cast<double>(samples) * 1000.0 / sr), text, maxLen);
}
