#pragma once
// The engine behind the adapter, made by the product that links the adapter: the adapter talks
// to it only through its plug-in record.
#include "plugin/audioeffect.h"

// Creates the engine with the adapter's host callback; null when it cannot be made.
AudioEffect* createEffectInstance(audioMasterCallback callback);
// Frees an engine made by createEffectInstance.
void destroyEffectInstance(AudioEffect* effect);
