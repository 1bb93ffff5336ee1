#pragma once

namespace VSTGUI {

class CControl;

// Hears of value changes and edit brackets of controls (the editor implements it).
class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl*, long) { return 0; }
    virtual void controlBeginEdit(CControl*) {}
    virtual void controlEndEdit(CControl*) {}
};

}  // namespace VSTGUI
