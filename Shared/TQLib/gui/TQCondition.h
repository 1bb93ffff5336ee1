#pragma once
namespace VSTGUI {
class CView;
}

// A condition views ask before redrawing.
class TQCondition {
public:
    virtual ~TQCondition() = default;
    virtual bool isTrue() = 0;
    virtual void forceUpdate() = 0;
    virtual bool isNonZero() = 0;
};

// True while its view is visible. The view is not owned.
class TQViewVisibleCondition : public TQCondition {
public:
    explicit TQViewVisibleCondition(VSTGUI::CView* view) : view(view) {}
    bool isTrue() override;
    void forceUpdate() override {}
    bool isNonZero() override { return false; }

    VSTGUI::CView* view;
};

// Fires once for each change of a watched value (not owned).
template <typename T>
class TQValueChangedCondition : public TQCondition {
public:
    explicit TQValueChangedCondition(T* watched = nullptr) : watched(watched) {}
    // True when the watched value differs from the last one seen, which it then remembers.
    bool isTrue() override {
        if (!watched || *watched == lastValue)
            return false;
        lastValue = *watched;
        return true;
    }
    void forceUpdate() override { lastValue = T(-1); }
    bool isNonZero() override { return lastValue != T(0); }

    T* watched;
    T lastValue = T(-1);
};
