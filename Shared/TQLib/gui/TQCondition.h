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
