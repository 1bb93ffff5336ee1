#pragma once
// The base of the editors built on this library, between the editor base of the view framework
// and a product's editor. The library's frame reaches the editor through it.
#include <cstdint>

#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CPoint.h"

class TQFrame;
class TQSystemInfo;

class TQEditorBase : public AEffGUIEditor {
public:
    explicit TQEditorBase(void* effect) : AEffGUIEditor(effect) {}

    // The plug-in's system context (its undo manager among others); null for a plug-in without one.
    virtual TQSystemInfo* getSystemInfo();
    // Called before the frame routes a press or a move; nothing here.
    virtual void preMouseDown(VSTGUI::CPoint&, const long&, unsigned) {}
    virtual void preMouseMove(VSTGUI::CPoint&, const long&, unsigned) {}

    // Extra height below the frame that a modal container may still use.
    uint32_t extraHeight = 0;
    // The library frame while open; the same object as the editor base's frame.
    TQFrame* tqFrame = nullptr;
};
