// The engine behind the bundle's adapter: one TQUniClient in storage aligned to 32 bytes.
#include <new>

#include "AAXWrapper/TQAAXWrapperEngine.h"
#include "Plugin/TQUniClient.h"

namespace {
constexpr std::align_val_t kAlignment{32};
}

AudioEffect* createEffectInstance(audioMasterCallback callback) {
  void* storage = ::operator new(sizeof(TQUniClient), kAlignment, std::nothrow);
  if (!storage) return nullptr;
  return new (storage) TQUniClient(callback, 1, false);
}

void destroyEffectInstance(AudioEffect* effect) {
  auto* engine = static_cast<TQUniClient*>(effect);
  if (!engine) return;
  engine->~TQUniClient();
  ::operator delete(engine, kAlignment);
}
