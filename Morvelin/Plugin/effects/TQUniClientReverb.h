#pragma once
// The reverb section: algorithm selection, the shared size / colour / tail values, the amount
// that follows the "Reverb" destination, send or insert routing and the return into the chain.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/effects/TQUniClientReverbShimmer.h"
#include "Plugin/effects/TQUniClientReverbSpring.h"
#include "Plugin/effects/TQUniClientReverbTank.h"

struct TQReverbState {
    float sizeClamped = 0.0f;
    float sizeScaled = 0.2f;  // 0.2 + 0.8 x clamped size

    TQControlGlide amount{0.000321f, 0.0f, 0.000123f, 0.0f};
    float oneMinus = 1.0f, dryAngle = 0.0f, dryTarget = 1.0f, wetAngle = 0.0f, wetTarget = 0.0f;

    TQReverbTank tank;
    TQReverbSpring spring;
    TQReverbShimmer shimmer;
};

// Ramp-bank slots of the effect chain.
struct TQEffectSlots {
    static constexpr int kSend = 1;
    static constexpr int kFilterDryWet = 2;
    static constexpr int kDelayRight = 3;
    static constexpr int kDelayFeedback = 4;
    static constexpr int kDelayLeft = 5;
    static constexpr int kDelayCross = 6;
    static constexpr int kDelayAmount = 7;
    static constexpr int kInsertWet = 8;
    static constexpr int kInsertDry = 9;
    static constexpr int kReturn = 12;
};
