#pragma once
// Engine construction for tests: the application name the engine's settings and folders are
// named after, a host callback that answers nothing, and a MIDI program change sent as a host does.
#include <memory>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace tqtest {

inline VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// A new engine as the adapter makes it, talking to the given host callback.
inline std::unique_ptr<TQUniClient> newEngine(audioMasterCallback host = silentHost) {
    TQLIB::setApplicationName("Morvelin");
    return std::unique_ptr<TQUniClient>(new TQUniClient(host, 1, false));
}

// A MIDI program change on channel 1, handed to the engine as the host's events.
inline void programChange(TQUniClient& e, int program) {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = 24;
    m.midiData[0] = char(0xC0);
    m.midiData[1] = char(program);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&m);
    e.processEvents(&list);
}

}  // namespace tqtest
