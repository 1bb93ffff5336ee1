#pragma once
// The program-change worker: one thread per engine, created with the engine (off the audio
// thread) and woken for each run of its body. Waking neither allocates nor blocks, so the audio
// thread can do it.
#include <pthread.h>
#include <semaphore.h>

#include <atomic>

// The worker's body for an engine: loads the requested programs of the MIDI-program bank until
// no new request is left, then clears the engine's worker flag as its last access to the engine.
void ChangeProgramThread(void* engine);

class TQProgramChangeWorker {
public:
    using Body = void (*)(void*);

    // Starts the thread, which waits until it is woken.
    TQProgramChangeWorker(Body body, void* argument);
    ~TQProgramChangeWorker();
    TQProgramChangeWorker(const TQProgramChangeWorker&) = delete;
    TQProgramChangeWorker& operator=(const TQProgramChangeWorker&) = delete;

    // Lets the thread run the body once more. False when there is no thread to run it.
    bool wake();
    // Ends the thread after the run in progress, if any; later wakes fail.
    void stop();
    bool isRunning() const { return running.load(); }

private:
    static void* threadMain(void* self);

    Body body;
    void* argument;
    sem_t semaphore{};
    bool semaphoreReady = false;
    pthread_t thread{};
    std::atomic<bool> running{false};
    std::atomic<bool> quit{false};
};
