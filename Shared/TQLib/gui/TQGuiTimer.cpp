/*
 * Wraps a run-loop timer that exists only while running: start creates it, stop destroys it, and a
 * changed interval takes effect by doing both.
 */
#include "gui/TQGuiTimer.h"

#include "Platform/runloop/RunLoop.h"

TQGuiTimer::TQGuiTimer(TQTimerReceiver* r, int ms) : receiver(r), milliseconds(ms) {}

// The run-loop timer's callback captures this object, so it must end first.
TQGuiTimer::~TQGuiTimer() { stop(); }

bool TQGuiTimer::start() {
    if (timer)
        return true;
    auto made = std::make_unique<platform::runloop::Timer>(milliseconds, [this] { timerCallback(this); });
    if (!made->start())
        return false;
    // Stored only after a successful start, so isRunning stays false on failure.
    timer = std::move(made);
    return true;
}

bool TQGuiTimer::stop() {
    if (!timer)
        return false;
    timer->stop();
    timer.reset();
    return true;
}

void TQGuiTimer::setReceiverAndTime(TQTimerReceiver* newReceiver, int newMilliseconds) {
    receiver = newReceiver;
    milliseconds = newMilliseconds;
    if (timer) {
        stop();
        start();
    }
}

bool TQGuiTimer::setFireTime(int newMilliseconds) {
    if (newMilliseconds == milliseconds)
        return false;
    const bool wasRunning = stop();
    milliseconds = newMilliseconds;
    return wasRunning ? start() : true;
}

void TQGuiTimer::timerCallback(TQGuiTimer* t) {
    // Without a receiver the timer keeps running and its firings do nothing.
    if (!t || !t->receiver)
        return;
    try {
        t->receiver->onTimer();
    } catch (...) {
        // A receiver's failure ends with this firing; the timer goes on.
    }
}
