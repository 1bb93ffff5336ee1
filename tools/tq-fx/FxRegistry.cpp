#include "FxRegistry.h"

#include <type_traits>

#include "FxCombFilter.h"
#include "effects/TQDelay.h"
#include "effects/TQDelay16.h"
#include "effects/TQDoubleDelay.h"
#include "effects/TQEffectContainer.h"
#include "effects/TQLevelDelay.h"
#include "effects/TQLoop.h"
#include "effects/TQLooperX.h"
#include "effects/TQReverseDelay.h"
#include "effects/TQTonalDelay.h"
#include "foundation/TQSystemInfo.h"

namespace tqfx {

namespace {

// Builds T with id 0 on the context: (id, context, null sync list) where T takes a sync list,
// otherwise (id, context).
template <class T>
std::unique_ptr<TQEffect> construct(TQSystemInfo& context) {
    if constexpr (std::is_constructible_v<T, int, TQSystemInfo&, TQPowerSyncList*>)
        return std::make_unique<T>(0, context, nullptr);
    else
        return std::make_unique<T>(0, context);
}

// A container of two delays with the first selected; its parameters are the selection's.
std::unique_ptr<TQEffect> makeContainer(TQSystemInfo& context) {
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
    void blockprocess(float* left, float* right, int frames) override {
        blockcontinuescall(left, right, frames);
        TQLoop::blockprocess(left, right, frames);
    }
};

}  // namespace

const std::vector<FxClass>& fxClasses() {
    // One line per class, in class-name order.
    static const std::vector<FxClass> classes = {
        {"TQCombFilterKez", construct<FxCombFilter>, {}},
        {"TQDelay", construct<TQDelay>, {{0, "time mode: 0 free, 1 tempo steps, 2 note"}, {-1, "smooth time change: 0 off, 1 on (default)"}}},
        {"TQDelay16", construct<TQDelay16>, {}},
        {"TQDoubleDelay", construct<TQDoubleDelay>, {}},
        {"TQEffectContainer", makeContainer, {{0, "selected delay's time mode: 0 free, 1 tempo steps, 2 note"}, {-1, "selected delay's smooth time change: 0 off, 1 on (default)"}}, true},
        {"TQLevelDelay", construct<TQLevelDelay>, {}},
        {"TQLoop", construct<FedLoop>, {{0, "size mode: 0 free, 1 tempo steps (2 note needs a note table)"}}},
        {"TQLooperX", construct<TQLooperX>, {}},
        {"TQReverseDelay", construct<TQReverseDelay>, {}},
        {"TQTonalDelay", construct<TQTonalDelay>, {{-1, "smooth period change: 0 off, 1 on (default)"}}},
    };
    return classes;
}

const FxClass* findFxClass(std::string_view className) {
    for (const FxClass& c : fxClasses())
        if (className == c.className)
            return &c;
    return nullptr;
}

}  // namespace tqfx
