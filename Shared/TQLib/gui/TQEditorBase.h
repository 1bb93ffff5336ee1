#pragma once
// The base of the editors built on this library, between the editor base of the view framework
// and a product's editor. The library's frame reaches the editor through it. It keeps the
// visible-key mask the host asks about, the open state and the key grab, and gives the hooks a
// product's editor fills in (bitmaps, redraw requests, picture fonts).
#include <cstdint>

#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CPoint.h"

namespace VSTGUI {
class CBitmap;
}

class TQFrame;
class TQPictureFont;
class TQSystemInfo;

class TQEditorBase : public AEffGUIEditor {
public:
    // The derived editor sets up the fields.
    explicit TQEditorBase(void* effect) : AEffGUIEditor(effect) {}

    void grabAllKeys(bool grab) override { allKeysGrabbed = grab; }

    // Sets or clears bit (0..127) of the visible-key mask; a change is reported to the host
    // (opcode 51, index = bit, value 1 set / 0 cleared). Other bits are ignored.
    virtual void setBit(int bit, bool on);
    virtual void unsetbit(int bit) { setBit(bit, false); }
    bool getBit(int bit) const;
    // A bitmap of the editor by id; null here.
    virtual VSTGUI::CBitmap* getBmp(int id) const;
    // Asks for a full redraw at the next refresh; nothing here.
    virtual void update() {}
    // The plug-in's system context (its undo manager among others); null for a plug-in without one.
    virtual TQSystemInfo* getSystemInfo();
    // Called before the frame routes a press or a move; nothing here.
    virtual void preMouseDown(VSTGUI::CPoint&, const long&, unsigned) {}
    virtual void preMouseMove(VSTGUI::CPoint&, const long&, unsigned) {}
    // The editor's picture-font slots; null without any.
    virtual TQPictureFont** getTQPictureFontArray() { return nullptr; }

    static constexpr int kHostOpcodeKeyMask = 51;

    // Bit n lives in word n / 32 at bit n % 32.
    uint32_t visibleKeyMask[4] = {0, 0, 0, 0};
    // Extra height below the frame that a modal container may still use.
    uint32_t extraHeight = 0;
    bool ownTimerWanted = false;
    float baseScale = 1.0f;
    // The library frame while open; the same object as the editor base's frame.
    TQFrame* tqFrame = nullptr;
    // Set by a derived editor's open and cleared by its close.
    bool opened = false;
    // While set the editor passes no key to the view tree.
    bool allKeysGrabbed = false;
};
