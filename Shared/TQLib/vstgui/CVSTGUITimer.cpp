/*
 * Wraps a run-loop timer that notifies one object, and computes the direction between two points.
 * The platform timer exists only while running, so the pointer itself is the running state that
 * start, stop and setFireTime rely on.
 */
#include "vstgui/CVSTGUITimer.h"

#include <cmath>

#include "Platform/runloop/RunLoop.h"

namespace VSTGUI {

const char* const kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerObject, int fireTime) : fireTime(fireTime), timerObject(timerObject) {}

CVSTGUITimer::~CVSTGUITimer() { stop(); }

bool CVSTGUITimer::start() {
    if (platformTimer)
        return true;
    // The callback captures this, which is why the destructor stops the timer. It is kept only
    // once it has started, so a failure leaves the object stopped.
    auto t = std::make_unique<platform::runloop::Timer>(fireTime, [this] { fire(); });
    if (!t->start())
        return false;
    platformTimer = std::move(t);
    return true;
}

bool CVSTGUITimer::stop() {
    if (!platformTimer)
        return false;
    platformTimer->stop();
    platformTimer.reset();
    return true;
}

bool CVSTGUITimer::setFireTime(int ms) {
    if (ms == fireTime)
        return false;
    // The interval is fixed when the platform timer is created, so a running one is replaced.
    bool wasRunning = stop();
    fireTime = ms;
    return wasRunning ? start() : true;
}

void CVSTGUITimer::fire() {
    if (timerObject)
        timerObject->notify(this, kMsgTimer);
}

long convertPoint2Angle(CPoint& centre, CPoint& point) {
    // Vertical directions are handled first to avoid dividing by zero; a point equal to the centre
    // gives 17280.
    if (point.x == centre.x)
        return centre.y > point.y ? 5760 : 17280;
    if (point.y == centre.y)
        return point.x < centre.x ? 11520 : 0;
    double a = std::atan(static_cast<double>(centre.y - point.y) / static_cast<double>(point.x - centre.x));
    // The cast drops the fraction: a point 10 right and 10 up gives 2879. For 10 left and 10 up, k
    // is -2879 and the half turn added below makes it 8641.
    long k = static_cast<long>(a * 3666.9298);
    if (point.x < centre.x)
        return k + 11520;
    if (centre.y > point.y)
        return k;
    return k + 23040;
}

}  // namespace VSTGUI
