// The engine behind the bundle's adapter. TQUniClient allocates itself 32-byte aligned and its
// deleting destructor releases that storage.
#include "AAXWrapper/TQAAXWrapperEngine.h"
#include "Plugin/state/TQUniClient.h"

AudioEffect* createEffectInstance(audioMasterCallback callback) { return new TQUniClient(callback, 1, false); }

void destroyEffectInstance(AudioEffect* effect) { delete effect; }
