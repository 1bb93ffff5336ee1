#include "Plugin/presets/TQProgramChangeWorker.h"

#include <memory>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunkBank.h"

TQProgramChangeWorker::TQProgramChangeWorker(Body b, void* arg) : body(b), argument(arg) {
    if (sem_init(&semaphore, 0, 0) != 0)
        return;
    semaphoreReady = true;
    running = pthread_create(&thread, nullptr, threadMain, this) == 0;
}

TQProgramChangeWorker::~TQProgramChangeWorker() {
    stop();
    if (semaphoreReady)
        sem_destroy(&semaphore);
}

bool TQProgramChangeWorker::wake() {
    if (!running.load() || quit.load())
        return false;
    return sem_post(&semaphore) == 0;
}

void TQProgramChangeWorker::stop() {
    if (!running.exchange(false))
        return;
    quit = true;
    sem_post(&semaphore);
    pthread_join(thread, nullptr);
}

void* TQProgramChangeWorker::threadMain(void* self) {
    auto* worker = static_cast<TQProgramChangeWorker*>(self);
    for (;;) {
        while (sem_wait(&worker->semaphore) != 0) {}
        if (worker->quit.load())
            return nullptr;
        worker->body(worker->argument);
    }
}

namespace {

constexpr int kBusyTries = 500;
// No program is loaded yet: every request (0 to 127) differs from it.
constexpr int32_t kNothingLoaded = -1;

}  // namespace

void ChangeProgramThread(void* p) {
    auto* engine = static_cast<TQUniClient*>(p);
    if (!engine)
        return;
    int32_t loaded = kNothingLoaded;
    for (;;) {
        const int32_t wanted = engine->latestProgram.load();
        if (wanted == loaded) {
            engine->workerState.store(0);
            // A request that came in just now saw the flag still set and woke nobody: go on.
            int32_t idle = 0;
            if (engine->latestProgram.load() != loaded && engine->workerState.compare_exchange_strong(idle, 1))
                continue;
            return;
        }
        // The destructor stores the state with a compare-and-swap on its own thread.
        if (__atomic_load_n(&engine->engineState, __ATOMIC_ACQUIRE) == TQUniClient::kEngineStopping) {
            engine->workerState.store(0);
            return;
        }
        std::shared_ptr<TQChunkEntry> entry;
        if (engine->bankManager && wanted >= 0)
            entry = engine->bankManager->getMidiPrgShared((unsigned long)wanted);
        loaded = wanted;
        if (!entry)
            continue;

        // A private copy: the bank's entry may be read by other loaders at the same time.
        TQChunk chunk;
        if (entry->holdsCells()) {
            chunk.setData(entry->getCells(), entry->getCapacityCells() * 4);
            if (!chunk.readHeader(true))
                continue;
        } else if (!chunk.LoadFromFile(entry->filePath.c_str(), true)) {
            continue;
        }

        // A program change executed inside a control block: let that block end first. Blocks
        // that start from now on return at once while the worker flag is set.
        for (int i = 0; i < kBusyTries && engine->audioBusy.load() != 0; ++i)
            platform::runloop::sleepMs(1);

        // The entry's name is set with the values, under the loader's guard. A load that is
        // running (a session restore, say) is waited for; when it still runs, the program is tried
        // again on the next pass rather than lost.
        TQUniClient::LoadRequest request;
        request.waitForRunningMs = TQUniClient::kRunningLoadWaitMs;
        request.name = &entry->name;
        if (engine->loadChunkFor(chunk, 0, false, true, true, false, request) == TQUniClient::LoadOutcome::busy) {
            loaded = kNothingLoaded;
            continue;
        }
        // The loader resets the requested program; put back the one just loaded unless a new
        // request has come in since.
        int32_t reset = -1;
        engine->requestedProgram.compare_exchange_strong(reset, loaded);
    }
}
