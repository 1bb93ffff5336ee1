#pragma once
// Library text fields that edit through an embedded text edit control: a text field that can be
// bound to an outside string, and a tempo field that shows and sets the engine's tempo.
#include <string>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CTextEdit.h"

class TQSystemInfo;

// The text edit a library field embeds: it lives inside its field, in the field's frame.
class TQEmbeddedTextEdit : public VSTGUI::CTextEdit {
public:
    using VSTGUI::CTextEdit::CTextEdit;
    void setParents(VSTGUI::CFrame* frame, VSTGUI::CView* parent) {
        parentFrame = frame;
        parentView = parent;
    }
};

// What the two fields share: the embedded editor laid over the control, which holds the dirty
// state, the background and the mouseable area.
class TQTextFieldBase : public TQControl {
public:
    TQTextFieldBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener,
                    VSTGUI::CControlListener* editListener, long tag, TQFrame* frame, VSTGUI::CBitmap* background);
    ~TQTextFieldBase() override;

    bool isDirty() const override { return textEdit.isDirty(); }
    void setDirty(bool state = true) override;
    VSTGUI::CRect& getMouseableArea(VSTGUI::CRect& out) const override { return textEdit.getMouseableArea(out); }
    const VSTGUI::CRect& getMouseableArea() const override { return textEdit.getMouseableArea(); }
    void setBackground(VSTGUI::CBitmap* bitmap) override { textEdit.setBackground(bitmap); }
    VSTGUI::CBitmap* getBackground() const override { return textEdit.getBackground(); }
    // Only count the embedded editor: the field itself is deleted by its owner.
    void forget() override { textEdit.remember(); }
    void remember() override { textEdit.remember(); }
    // Layout editing: mode 8 resizes by delta, mode 2 moves by it.
    bool editControlRect(VSTGUI::CDrawContext* context, VSTGUI::CPoint& delta, long& mode);
    void update(VSTGUI::CDrawContext*) override {}

    TQEmbeddedTextEdit textEdit;

protected:
    // Lays the embedded editor over r (its top moved down by dy), mouse margins around it.
    void placeEditor(VSTGUI::CRect r, int dy);
    void drawBackground(VSTGUI::CDrawContext* context);
    void grabKeys(bool state);
};

class TQTextEdit : public TQTextFieldBase {
public:
    TQTextEdit(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
               VSTGUI::CBitmap* background = nullptr, int style = 0);

    void setText(const char* text);
    void setText(float value);
    void setText(int value);
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void takeFocus() override;
    void looseFocus() override;
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    long onKeyDown(VstKeyCode&) override { return -1; }
    long onKeyUp(VstKeyCode&) override { return -1; }

    std::string* boundText = nullptr;
    int32_t editOffsetY = 0;
    bool centreVertically = true;
};

class TQBPMControl : public TQTextFieldBase, public VSTGUI::CControlListener {
public:
    static constexpr float kMinTempo = 45.0f;
    static constexpr float kTempoLimit = 500.0f;

    TQBPMControl(TQSystemInfo& info, const VSTGUI::CRect& size, int tag, TQFrame* frame,
                 VSTGUI::CBitmap* background = nullptr);

    void valueChanged(VSTGUI::CControl* control) override;
    long controlModifierClicked(VSTGUI::CControl*, long) override { return 0; }
    void controlBeginEdit(VSTGUI::CControl*) override {}
    void controlEndEdit(VSTGUI::CControl*) override {}
    void draw(VSTGUI::CDrawContext* context) override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint&, const long&, unsigned) override {
        return VSTGUI::kMouseNotHandled;
    }
    void takeFocus() override { textEdit.takeFocus(); }
    void looseFocus() override { textEdit.looseFocus(); }

    TQSystemInfo* systemInfo;
    double shownTempo = 0;
    int32_t centred = 0;
};
