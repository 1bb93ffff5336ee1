/*
 * Tracks whether the editor is open, counts refresh requests and reports key-mask changes to the
 * host. Opening and closing drive both the editor's own flag and the one given through
 * setOpenFlag; update() marks a refresh only while the editor's own flag is raised.
 */
#include "Plugin/TQUniClientEditor.h"

#include "plugin/audioeffect.h"

TQUniClientEditor::TQUniClientEditor(AudioEffect* effect, bool ownTimer)
    : AEffEditor(effect), ownTimerRequested(ownTimer) {}

bool TQUniClientEditor::getRect(ERect** out) {
    if (out)
        *out = &rect;
    return true;
}

bool TQUniClientEditor::open(void* parent, void* second) {
    const bool result = AEffEditor::open(parent, second);
    shown = isOpen();
    if (openFlag)
        openFlag->store(isOpen(), std::memory_order_release);
    return result;
}

void TQUniClientEditor::close() {
    // Lowered before the base class closes, so an update() arriving during the close marks no
    // refresh.
    shown = false;
    AEffEditor::close();
    if (openFlag)
        openFlag->store(false, std::memory_order_release);
}

void TQUniClientEditor::update() {
    ++updates;
    if (shown.load())
        needsRefresh = true;
}


bool TQUniClientEditor::getBit(int bit) const {
    if (bit < 0 || bit > 127)
        return false;
    // Bit 70, for example, is bit 6 of word 2.
    return (visibleKeyMask[bit >> 5] >> (bit & 31)) & 1u;
}

void TQUniClientEditor::setBit(int bit, bool on) {
    if (bit < 0 || bit > 127)
        return;
    uint32_t& word = visibleKeyMask[bit >> 5];
    const uint32_t mask = 1u << (bit & 31);
    const uint32_t before = word;
    word = on ? (word | mask) : (word & ~mask);
    // Setting a bit that is already set sends the host nothing.
    if (word == before || !effect)
        return;
    audioMasterCallback host = effect->getHostCallback();
    if (host)
        host(effect->getAeffect(), kHostOpcodeKeyMask, bit, on ? 1 : 0, nullptr, 0.0f);
}
