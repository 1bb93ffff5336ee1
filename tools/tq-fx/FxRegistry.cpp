/*
 * Ties each class name to a function that makes the effect, so a tool can list and create effects
 * without knowing their types. Most entries use one template that picks the constructor form at
 * compile time; the special cases are a different argument order, a container that has to be
 * filled and a looper that has to be fed. Lookup walks the same table and hands out pointers into
 * it. The table is built once and stays constant, which keeps those pointers valid.
 */
#include "FxRegistry.h"

#include <type_traits>

#include "FxCombFilter.h"
#include "effects/TQ3StateFilter.h"
#include "effects/TQAmp.h"
#include "effects/TQBeatStretcher.h"
#include "FxOverSampler.h"
#include "effects/TQChorus.h"
#include "effects/TQChorusXStereo.h"
#include "effects/TQDelay.h"
#include "effects/TQDelay16.h"
#include "effects/TQDoubleDelay.h"
#include "effects/TQEQ.h"
#include "effects/TQEffectContainer.h"
#include "effects/TQFlanger.h"
#include "effects/TQLevelDelay.h"
#include "effects/TQLofi.h"
#include "effects/TQLoop.h"
#include "effects/TQLooperX.h"
#include "effects/TQLooperX2.h"
#include "effects/TQPhaser.h"
#include "effects/TQPitchDelay.h"
#include "effects/TQPitchDelayVortane.h"
#include "effects/TQPitcher.h"
#include "effects/TQRepeater.h"
#include "effects/TQReverb.h"
#include "effects/TQReverb2.h"
#include "effects/TQReverseDelay.h"
#include "effects/TQReverserX.h"
#include "effects/TQScratchLooper.h"
#include "effects/TQTapeFingerX.h"
#include "effects/TQTonalDelay.h"
#include "effects/TQVinyl.h"
#include "foundation/TQSystemInfo.h"

namespace tqfx {

namespace {

// Builds T with id 0 on the context: (id, context, null sync list) where T takes a sync list,
// otherwise (id, context).
template <class T>
std::unique_ptr<TQEffect> construct(TQSystemInfo& context) {
    // The choice is made while compiling, and the branch that does not fit T is discarded, so it
    // need not compile. A class with neither constructor form fails to build here and needs its
    // own maker, as TQBtest does.
    if constexpr (std::is_constructible_v<T, int, TQSystemInfo&, TQPowerSyncList*>)
        return std::make_unique<T>(0, context, nullptr);
    else
        return std::make_unique<T>(0, context);
}

// The null goes before the context here, an order that construct does not try.
std::unique_ptr<TQEffect> makeBtest(TQSystemInfo& context) { return std::make_unique<TQBtest>(0, nullptr, context); }

// A container of two delays with the first selected; its parameters are the selection's.
std::unique_ptr<TQEffect> makeContainer(TQSystemInfo& context) {
    // The delays take ids 1 and 2, apart from the container's own 0. Selection follows the
    // additions, so that index 0 refers to a delay already added.
    auto container = std::make_unique<TQEffectContainer>(0, 4, context, nullptr);
    container->addFX(new TQDelay(1, context));
    container->addFX(new TQDelay(2, context));
    container->setCurrentFX(0);
    return container;
}
// The older looper records only what its owner feeds it: here every block, before it is played.
class FedLoop final : public TQLoop {
public:
    using TQLoop::TQLoop;
    // Feeding comes first because blockprocess works in place: once it has run, left and right no
    // longer hold the input. The base version is named explicitly, as an unqualified call would
    // recurse into this override.
    void blockprocess(float* left, float* right, int frames) override {
        blockcontinuescall(left, right, frames);
        TQLoop::blockprocess(left, right, frames);
    }
};

}  // namespace

// The static vector is built on the first call and lives until the program ends. The name in a
// line is the lookup key and need not match the type built: TQCombFilterKez makes an FxCombFilter
// and TQLoop a FedLoop.
const std::vector<FxClass>& fxClasses() {
    // One line per class, in class-name order.
    static const std::vector<FxClass> classes = {
        {"TQ3StateFilter", construct<TQ3StateFilter>, {{0, "cutoff mapping: 2 pitch, anything else quadratic"}}},
        {"TQAmp", construct<TQAmp>, {}},
        {"TQBeatStretcher", construct<TQBeatStretcher>, {}},
        {"TQBitCrushTavo2", construct<TQBitCrushTavo2>, {}},
        {"TQBtest", makeBtest, {}},
        {"TQChorus", construct<TQChorus>, {{0, "rate: 0 free, 1 tempo steps"}}},
        {"TQChorusXStereo", construct<TQChorusXStereo>, {}},
        {"TQCombFilterKez", construct<FxCombFilter>, {}},
        {"TQDelay",
         construct<TQDelay>,
         {{0, "time mode: 0 free, 1 tempo steps, 2 note"}, {-1, "smooth time change: 0 off, 1 on (default)"}}},
        {"TQDelay16", construct<TQDelay16>, {}},
        {"TQDoubleDelay", construct<TQDoubleDelay>, {}},
        {"TQEQ", construct<TQEQ>, {}},
        {"TQEffectContainer",
         makeContainer,
         {{0, "selected delay's time mode: 0 free, 1 tempo steps, 2 note"},
          {-1, "selected delay's smooth time change: 0 off, 1 on (default)"}},
         true},
        {"TQFlanger", construct<TQFlanger>, {{0, "rate: 0 free, 1 tempo steps"}}},
        {"TQLevelDelay", construct<TQLevelDelay>, {}},
        {"TQLofi", construct<TQLofi>, {}},
        {"TQLoop", construct<FedLoop>, {{0, "size mode: 0 free, 1 tempo steps (2 note needs a note table)"}}},
        {"TQLooperX", construct<TQLooperX>, {}},
        {"TQLooperX2", construct<TQLooperX2>, {}},
        {"TQMaxim", construct<TQMaxim>, {}},
        {"TQOverSampler", construct<FxOverSampler>, {}},
        {"TQPhaser", construct<TQPhaser>, {{0, "rate: 0 free, 1 sync list"}}},
        {"TQPitchDelay", construct<TQPitchDelay>, {}},
        {"TQPitchDelayVortane",
         construct<TQPitchDelayVortane>,
         {{0, "left time mode: 0 Sync, 1 SyncTP, 2 Free"},
          {1, "right time mode: 0 Sync, 1 SyncTP, 2 Free"},
          {3, "input filter type 0 to 18"}}},
        {"TQPitcher", construct<TQPitcher>, {}},
        {"TQRepeater", construct<TQRepeater>, {}},
        {"TQReverb", construct<TQReverb>, {}},
        {"TQReverb2", construct<TQReverb2>, {}},
        {"TQReverseDelay", construct<TQReverseDelay>, {}},
        {"TQReverserX", construct<TQReverserX>, {}},
        {"TQReverserX2", construct<TQReverserX2>, {}},
        {"TQScratchLooper", construct<TQScratchLooper>, {}},
        {"TQTapeFingerX", construct<TQTapeFingerX>, {{0, "after the stop: 0 mute the wet part, 1 pass the input"}}},
        {"TQTonalDelay", construct<TQTonalDelay>, {{-1, "smooth period change: 0 off, 1 on (default)"}}},
        {"TQTone", construct<TQTone>, {}},
        {"TQVinyl", construct<TQVinyl>, {}},
    };
    return classes;
}

// The pointer refers into the static table, so callers must not delete it. Whole names are
// compared, so "TQDelay" does not match "TQDelay16", and "tqdelay" finds nothing.
const FxClass* findFxClass(std::string_view className) {
    for (const FxClass& c : fxClasses())
        if (className == c.className)
            return &c;
    return nullptr;
}

}  // namespace tqfx
