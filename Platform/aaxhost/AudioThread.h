#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::aaxhost {

// The host's audio thread. Blocks run there one job at a time while the calling thread waits, so
// the run stays in step with the clock and the plug-in sees its view and its audio on different
// threads, as under a real host.
class AudioThread {
public:
    AudioThread() : worker([this] { loop(); }) {}
    ~AudioThread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    bool run(const std::function<bool()>& job) {
        std::unique_lock<std::mutex> lock(mutex);
        pending = &job;
        done = false;
        wake.notify_all();
        wake.wait(lock, [&] { return done; });
        return result;
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return quit || pending; });
            if (!pending)
                return;
            const std::function<bool()>* job = pending;
            pending = nullptr;
            lock.unlock();
            const bool ok = (*job)();
            lock.lock();
            result = ok;
            done = true;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<bool()>* pending = nullptr;
    bool done = false, result = false, quit = false;
    std::thread worker;  // last: it starts with the members above in place
};

}  // namespace platform::aaxhost
