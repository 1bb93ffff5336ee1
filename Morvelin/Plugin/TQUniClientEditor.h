#pragma once
// The engine's editor object as far as the engine itself needs it: created with the engine,
// closed until a host opens it, refreshed through update(), and owner of the visible-key mask
// whose changes it reports to the host.
#include <atomic>
#include <cstdint>

#include "plugin/aeffeditor.h"

class TQUniClientEditor : public AEffEditor {
public:
    TQUniClientEditor(AudioEffect* effect, bool ownTimer);
    ~TQUniClientEditor() override = default;

    // Points at the editor's rectangle; always true.
    bool getRect(ERect** rect) override;
    // Opening and closing also raise and lower the flag given to setOpenFlag (the engine's: its
    // audio thread prepares the view's data only while the view is open).
    bool open(void* parent, void* second) override;
    void close() override;
    void setOpenFlag(std::atomic<bool>* flag) { openFlag = flag; }
    // Marks the open editor for a full refresh; counts every call. Any thread, the audio thread
    // included, may call it.
    virtual void update();
    // Sets or clears one bit of the visible-key mask; a change is sent to the host (opcode 51,
    // index = bit, value 1 set / 0 cleared). Bits outside 0..127 are ignored.
    void setBit(int bit, bool on);
    void unsetbit(int bit) { setBit(bit, false); }
    bool getBit(int bit) const;

    int updateCount() const { return updates; }
    bool ownTimer() const { return ownTimerRequested; }
    bool refreshPending() const { return needsRefresh; }

    static constexpr int kHostOpcodeKeyMask = 51;
    static constexpr int kDesignWidth = 2002;
    static constexpr int kDesignHeight = 1362;

    // The window at 100 %: the design size times the base zoom factor 0.5 (1001 x 681).
    ERect rect{0, 0, kDesignHeight / 2, kDesignWidth / 2};

    uint32_t visibleKeyMask[4] = {1u, 0u, 0u, 0u};
    uint32_t flagWord = 0;
    float scale = 1.0f;

private:
    std::atomic<bool>* openFlag = nullptr;
    std::atomic<int> updates{0};
    std::atomic<bool> needsRefresh{false};
    std::atomic<bool> shown{false};  // open, as update() on other threads sees it
    bool ownTimerRequested = false;
};
