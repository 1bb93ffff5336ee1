#pragma once
// A repeating run-loop timer that calls a receiver. It fires on the thread that started it (the
// main thread for an editor), first one interval after start.
#include <cstdint>
#include <memory>

namespace platform::runloop {
class Timer;
}

// What a TQGuiTimer calls; the answer is not used.
class TQTimerReceiver {
public:
    virtual ~TQTimerReceiver() = default;
    virtual bool onTimer() = 0;
};

class TQGuiTimer {
public:
    TQGuiTimer(TQTimerReceiver* receiver, int milliseconds);
    virtual ~TQGuiTimer();
    TQGuiTimer(const TQGuiTimer&) = delete;
    TQGuiTimer& operator=(const TQGuiTimer&) = delete;

    // True at once while running; false when no timer could be made (it stays stopped).
    virtual bool start();
    // True when it was running.
    virtual bool stop();
    // A running timer starts again with the new interval.
    virtual void setReceiverAndTime(TQTimerReceiver* newReceiver, int newMilliseconds);
    // False for the current interval. Otherwise stops, stores it and starts again when it was
    // running (answering start's result); true for a stopped timer.
    virtual bool setFireTime(int newMilliseconds);

    bool isRunning() const { return timer != nullptr; }
    TQTimerReceiver* getReceiver() const { return receiver; }
    int getMilliseconds() const { return milliseconds; }

    // One firing: the receiver's onTimer, whose exceptions go no further.
    static void timerCallback(TQGuiTimer* timer);

private:
    std::unique_ptr<platform::runloop::Timer> timer;
    TQTimerReceiver* receiver;
    int32_t milliseconds;
};
