#pragma once
// Engine construction for tests: the application name the engine's settings and folders are
// named after, and a host callback that answers nothing.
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

}  // namespace tqtest
