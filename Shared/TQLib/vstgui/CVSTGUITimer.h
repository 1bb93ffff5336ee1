#pragma once
// A run-loop timer that tells an object at a fixed interval, and the angle of a point.
#include <memory>

#include "vstgui/CBaseObject.h"
#include "vstgui/CPoint.h"

namespace platform::runloop {
class Timer;
}

namespace VSTGUI {

extern const char* const kMsgTimer;  // "timer fired"

class CVSTGUITimer : public CBaseObject {
public:
    // timerObject is not owned; it hears notify(timer, kMsgTimer) on every firing.
    CVSTGUITimer(CBaseObject* timerObject, int fireTime);
    CVSTGUITimer(const CVSTGUITimer&) = delete;
    CVSTGUITimer& operator=(const CVSTGUITimer&) = delete;
    ~CVSTGUITimer() override;

    // Joins the current thread's run loop; first firing fireTime ms from now. True when running.
    virtual bool start();
    // True when it was running.
    virtual bool stop();
    // False for the current value. Otherwise restarts a running timer with the new interval and
    // returns whether that worked; true for a stopped one.
    virtual bool setFireTime(int ms);

    int getFireTime() const { return fireTime; }
    bool isRunning() const { return platformTimer != nullptr; }

private:
    void fire();

    int fireTime;
    CBaseObject* timerObject;
    std::unique_ptr<platform::runloop::Timer> platformTimer;
};

// Direction from centre to point, counter-clockwise from the positive x axis with y taken upward,
// in 1/64 degree (23040 a full turn).
long convertPoint2Angle(CPoint& centre, CPoint& point);

}  // namespace VSTGUI
