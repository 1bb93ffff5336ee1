#pragma once
// A view that carries a value with a range, a default and the value last drawn, a tag and a
// listener that hears of changes.
#include "vstgui/CControlListener.h"
#include "vstgui/CView.h"

namespace VSTGUI {

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
    CControl(const CControl& other);

    // Dirty while the value differs from the one last drawn (two NaNs count as equal) or while
    // the view's flag is set.
    bool isDirty() const override;
    // true makes the value last drawn differ from the value; false makes them equal.
    void setDirty(bool state = true) override;
    bool isTypeOf(const char* type) const override;

    virtual void doIdleStuff();
    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void bounceValue();
    // Command with the left button, and no other bit: back to the default value.
    virtual bool checkDefaultValue(long buttons);
    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    virtual void beginEdit();
    virtual void endEdit();
    virtual CControlListener* getListener() const { return listener; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual void setBackOffset(CPoint& offset) { backOffset = offset; }
    virtual void copyBackOffset();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    const CPoint& getBackOffset() const { return backOffset; }

protected:
    CControlListener* listener;
    long tag;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    long clickTime = -1;
    CPoint backOffset;
};

}  // namespace VSTGUI
