/*
 * Leads the context-free host callback to the newest TestHost object, which works out an answer
 * and then logs the call. Hosts nest like a stack: a new one takes over and its destructor hands
 * control back. An unregistered record gets 0; for a registered one a scripted answer beats the
 * built-in one.
 */
#include "TestHost.h"

#include <cstring>

namespace tqtest {

namespace {
TestHost* activeHost = nullptr;
}

TestHost::TestHost() : previous(activeHost) { activeHost = this; }

// Restores the host that was active before, which requires hosts to die in reverse order of
// creation, as nested scopes ensure.
TestHost::~TestHost() { activeHost = previous; }

VstIntPtr TestHost::callback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    if (activeHost == nullptr)
        return 0;
    HostCall call;
    call.effect = effect;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.ptr = ptr;
    call.opt = opt;
    // Copied as text, because the caller's buffer may be gone when the test reads the log.
    if (opcode == audioMasterCanDo && ptr != nullptr)
        call.text = static_cast<const char*>(ptr);
    call.registered = activeHost->registered.count(effect) != 0;
    // For an unregistered record answer() is not entered at all, so no buffer behind ptr is
    // written.
    call.answer = call.registered ? activeHost->answer(call) : 0;
    activeHost->calls.push_back(call);
    return call.answer;
}

VstIntPtr TestHost::answer(HostCall& call) {
    // A scripted 0 counts as well, and a scripted vendor or product query returns its number
    // without writing any text.
    if (auto it = scripted.find(call.opcode); it != scripted.end())
        return it->second;
    if (call.opcode > audioMasterEndEdit)
        return 0;
    switch (call.opcode) {
    case audioMasterVersion: return 2;
    // Points into the host itself, so it is valid only while the host lives and shows later
    // changes to timeInfo.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterProcessEvents: {
        const auto* events = static_cast<const VstEvents*>(call.ptr);
        if (events == nullptr)
            return 0;
        // One MIDI event is enough for a 1; an empty list, or one with other event types only,
        // gives 0.
        for (int i = 0; i < events->numEvents; ++i)
            if (VstEvent* e = vstEventAt(events, i); e != nullptr && e->type == kVstMidiType)
                return 1;
        return 0;
    }
    // The cast drops a fraction: 44100.5 would be answered as 44100.
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetVendorString:
        vstCopyText(static_cast<char*>(call.ptr), kVstMaxVendorStrLen, vendor.c_str());
        return 1;
    case audioMasterGetProductString:
        vstCopyText(static_cast<char*>(call.ptr), kVstMaxProductStrLen, product.c_str());
        return 1;
    case audioMasterCanDo:
        return call.text == "sendVstMidiEvent" || call.text == "receiveVstMidiEvent" || call.text == "sizeWindow" ? 1
                                                                                                                  : 0;
    default: return 0;  // 0 automate, 42 update display, 43/44 edits and the rest
    }
}

std::vector<HostCall> TestHost::callsWith(int opcode) const {
    std::vector<HostCall> result;
    for (const HostCall& c : calls)
        if (c.opcode == opcode)
            result.push_back(c);
    return result;
}

}  // namespace tqtest
