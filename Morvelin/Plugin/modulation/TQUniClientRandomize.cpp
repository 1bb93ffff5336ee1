// F2: moves every host parameter by a random amount within its randomise range.
#include <algorithm>
#include <cstdlib>

#include "Platform/runloop/MainQueue.h"
#include "Plugin/state/TQUniClient.h"

float TQUniClient::randomizeOffset(int r) { return (float)r * 9.313225746154785e-10f - 1.0f; }

float TQUniClient::randomizedValue(float value, float offset, float range) {
    float n = value + offset * range;
    n = std::min(n, 1.0f);
    return std::max(n, 0.0f);
}

void TQUniClient::randomize() {
    // The undo history and the host's automation belong to the main thread.
    if (!platform::runloop::isMainThread()) {
        randomizeRequests.fetch_add(1, std::memory_order_relaxed);
        randomizeWake.raise();
        return;
    }
    // One undo step for the whole change.
    undoManager.createUndo();
    for (int i = 0; i < kNumParams; ++i) {
        TQParameterObject* p = lists.hostParameter(i);
        if (!p)
            continue;
        const float d = randomizeOffset(std::rand());
        const float v = getParameter(i);
        const float n = randomizedValue(v, d, p->randomRange);
        // A changed value is reported to the host as an automated change.
        if (n != v)
            setParameterAutomated(p->index, n);
        else
            setParameter(p->index, n);
    }
}
