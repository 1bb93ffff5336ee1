// The engine's answers to a host apart from audio, parameter setting, MIDI and chunks: parameter
// names, labels and displays, properties, automated changes and edit gestures, pins, identity,
// capabilities, undo and redo, and the editor's key mask.
#include <cstdio>
#include <cstring>

#include "Plugin/params/TQParameterObject.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"

namespace {

// Answers a VST host's questions about the plug-in and passes a few requests on to the editor or
// the undo manager. Parameter queries first check the index and then look up the parameter object
// in lists; if either fails, the host gets a placeholder text or a false result. Edit gestures and
// automated changes go through the same index check before they reach the base class. Editor
// requests tolerate a missing editor, and the remaining answers are fixed.
constexpr const char* kEffectName = "Morvelin";
constexpr const char* kVendorName = "Teal Quarry";
constexpr const char* kMissing = "empty";

// Host parameter indexes run from 0 to 88; anything else names no parameter.
bool isHostIndex(int index) { return unsigned(index) < unsigned(TQUniClient::kNumParams); }

// Value 0.5 with the label "dB" becomes "0.500000 dB". Text that is too long is cut and still
// terminated; a null buffer is left alone.
void formatDisplay(char* text, float value, const TQParameterObject& p) {
    if (text)
        std::snprintf(text, TQUniClient::kParamTextSize, "%f %s", double(value), p.label.c_str());
}

}  // namespace

void TQUniClient::hostUndo() { undoManager.postUndo(); }

void TQUniClient::hostRedo() { undoManager.postRedo(); }

// This product's editor has neither an about value nor an about view.
void TQUniClient::openAbout() {}

// Without an editor the request is dropped.
void TQUniClient::openHelp() {
    if (uniEditor)
        uniEditor->openHelp();
}

void TQUniClient::checkForUpdates() {}

bool TQUniClient::grabsAllKeys() { return uniEditor && uniEditor->grabsAllKeys(); }

// With no editor every bit reads as false, in line with grabsAllKeys.
bool TQUniClient::getVisibleKeyMaskBit(int bit) { return uniEditor ? uniEditor->getBit(bit) : false; }

// Indexes outside the host range, such as the hidden menus 327 and 330, are dropped before the
// base class sees them.
void TQUniClient::setParameterAutomated(int index, float value) {
    if (!isHostIndex(index))
        return;
    AudioEffect::setParameterAutomated(index, value);
}

void TQUniClient::getParameterLabel(int index, char* text) {
    // A bad index and a listed index without an object both end up as null, so one branch handles
    // the two cases.
    TQParameterObject* p = isHostIndex(index) ? lists.hostParameter(index) : nullptr;
    if (p)
        p->copyLabel(text, kParamTextSize);
    else
        vstCopyText(text, kParamTextSize, kMissing);
}

void TQUniClient::getParameterDisplay(int index, char* text) {
    TQParameterObject* p = isHostIndex(index) ? lists.hostParameter(index) : nullptr;
    if (p)
        formatDisplay(text, getParameter(index), *p);
    else
        vstCopyText(text, kParamTextSize, kMissing);
}

void TQUniClient::getParameterName(int index, char* text) {
    TQParameterObject* p = isHostIndex(index) ? lists.hostParameter(index) : nullptr;
    if (p)
        p->copyName(text, kParamTextSize);
    else
        vstCopyText(text, kParamTextSize, kMissing);
}

// Formats the value the caller supplies, whereas getParameterDisplay formats the parameter's
// current one; neither changes the parameter.
void TQUniClient::getParameterDisplayByValue(int index, float value, char* text) {
    TQParameterObject* p = isHostIndex(index) ? lists.hostParameter(index) : nullptr;
    if (p)
        formatDisplay(text, value, *p);
    else
        vstCopyText(text, kParamTextSize, kMissing);
}

bool TQUniClient::getParameterProperties(int index, VstParameterProperties* properties) {
    if (!properties)
        return false;
    // Cleared before the lookup so that a failed query does not leave old flags in the host's
    // structure.
    properties->flags = 0;
    TQParameterObject* p = isHostIndex(index) ? lists.hostParameter(index) : nullptr;
    if (!p) {
        vstCopyText(properties->label, sizeof properties->label, kMissing);
        return false;
    }
    // The size comes from the label field itself, not from kParamTextSize, because the destination
    // is a different buffer.
    p->copyName(properties->label, sizeof properties->label);
    if (p->isSwitch())
        properties->flags |= kVstParameterIsSwitch;
    return true;
}

bool TQUniClient::isButton(unsigned int index) {
    // The index arrives unsigned, so one comparison covers the whole range and the conversion to
    // int cannot overflow.
    TQParameterObject* p = index < unsigned(kNumParams) ? lists.hostParameter(int(index)) : nullptr;
    return p && p->isSwitch();
}

// The check short-circuits: for an index out of range the base class is not called and the host
// gets false.
bool TQUniClient::beginEdit(int index) { return isHostIndex(index) && AudioEffectX::beginEdit(index); }

bool TQUniClient::endEdit(int index) { return isHostIndex(index) && AudioEffectX::endEdit(index); }

bool TQUniClient::getInputProperties(int, VstPinProperties*) { return false; }

bool TQUniClient::getOutputProperties(int index, VstPinProperties* properties) {
    // Only outputs 0 and 1 exist; for others the structure is left untouched.
    if (!properties || index < 0 || index > 1)
        return false;
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    // The even pin names the pair and the odd one itself: index 0 gives "Morvelin 1-2" and index 1
    // gives "Morvelin 2".
    if (index % 2 == 0)
        std::snprintf(properties->label, sizeof properties->label, "%s %d-%d", kEffectName, index + 1, index + 2);
    else
        std::snprintf(properties->label, sizeof properties->label, "%s %d", kEffectName, index + 1);
    return true;
}

bool TQUniClient::getEffectName(char* text) {
    vstCopyText(text, kVstMaxEffectNameLen, kEffectName);
    return true;
}

bool TQUniClient::getVendorString(char* text) {
    vstCopyText(text, kVstMaxVendorStrLen, kVendorName);
    return true;
}

bool TQUniClient::getProductString(char* text) {
    vstCopyText(text, kVstMaxProductStrLen, kEffectName);
    return true;
}

int TQUniClient::getVendorVersion() { return kVendorVersion; }

// The host's content-scale request ('PreS', 'AeCs') would reach the editor's DPI setting, which
// this product's editor ignores; every request is answered 0.
VstIntPtr TQUniClient::vendorSpecific(int, VstIntPtr, void*, float) { return 0; }

int TQUniClient::canDo(const char* text) {
    // A null query gets the same -1 as an unknown one, and it must be caught here because strcmp
    // needs a valid string.
    if (!text)
        return -1;
    static const struct {
        const char* text;
        int answer;
    } answers[] = {
        {"receiveVstEvents", 1},   {"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", 0},       {"sendVstEvent", 0},
        {"receiveVstTimeInfo", 1}, {"hasAboutScreen", 0},      {"supportsViewDpiScaling", 1},
    };
    // The match is exact and case-sensitive. A listed ability answers with its own 1 or 0, so
    // "sendVstEvent" gives 0, while an unlisted one falls through to -1.
    for (const auto& a : answers)
        if (std::strcmp(text, a.text) == 0)
            return a.answer;
    return -1;
}

int TQUniClient::fxIdle() { return 1; }
