#include "gui/TQEditorBase.h"

#include "plugin/TQPluginBase.h"
#include "plugin/audioeffect.h"

TQSystemInfo* TQEditorBase::getSystemInfo() {
    auto* plugin = dynamic_cast<TQPluginBase*>(getEffect());
    return plugin ? plugin->getSysInfo() : nullptr;
}

bool TQEditorBase::getBit(int bit) const {
    if (bit < 0 || bit > 127)
        return false;
    return (visibleKeyMask[bit >> 5] >> (bit & 31)) & 1u;
}

void TQEditorBase::setBit(int bit, bool on) {
    if (bit < 0 || bit > 127)
        return;
    uint32_t& word = visibleKeyMask[bit >> 5];
    const uint32_t mask = 1u << (bit & 31);
    const uint32_t before = word;
    word = on ? (word | mask) : (word & ~mask);
    if (word == before || !effect)
        return;
    if (audioMasterCallback host = effect->getHostCallback())
        host(effect->getAeffect(), kHostOpcodeKeyMask, bit, on ? 1 : 0, nullptr, 0.0f);
}

VSTGUI::CBitmap* TQEditorBase::getBmp(int) const { return nullptr; }
