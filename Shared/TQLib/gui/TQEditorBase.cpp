#include "gui/TQEditorBase.h"

#include <atomic>

#include "plugin/TQPluginBase.h"
#include "plugin/audioeffect.h"

TQSystemInfo* TQEditorBase::getSystemInfo() {
    auto* plugin = dynamic_cast<TQPluginBase*>(getEffect());
    return plugin ? plugin->getSysInfo() : nullptr;
}

// The mask words are read and written with relaxed atomics: the engine may change a bit from a
// host thread while the controls read the mask on the main thread.
bool TQEditorBase::getBit(int bit) const {
    if (bit < 0 || bit > 127)
        return false;
    auto& word = const_cast<uint32_t&>(visibleKeyMask[bit >> 5]);
    return (std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed) >> (bit & 31)) & 1u;
}

void TQEditorBase::setBit(int bit, bool on) {
    if (bit < 0 || bit > 127)
        return;
    std::atomic_ref<uint32_t> word(visibleKeyMask[bit >> 5]);
    const uint32_t mask = 1u << (bit & 31);
    const uint32_t before =
        on ? word.fetch_or(mask, std::memory_order_relaxed) : word.fetch_and(~mask, std::memory_order_relaxed);
    if (((before & mask) != 0) == on || !effect)
        return;
    if (audioMasterCallback host = effect->getHostCallback())
        host(effect->getAeffect(), kHostOpcodeKeyMask, bit, on ? 1 : 0, nullptr, 0.0f);
}

VSTGUI::CBitmap* TQEditorBase::getBmp(int) const { return nullptr; }
