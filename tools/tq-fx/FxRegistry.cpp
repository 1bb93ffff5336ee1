#include "FxRegistry.h"

#include <type_traits>

#include "FxCombFilter.h"
#include "effects/TQDelay.h"
#include "effects/TQDelay16.h"
#include "effects/TQDoubleDelay.h"
#include "effects/TQLevelDelay.h"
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

}  // namespace

const std::vector<FxClass>& fxClasses() {
    // One line per class, in class-name order.
    static const std::vector<FxClass> classes = {
        {"TQCombFilterKez", construct<FxCombFilter>, {}},
        {"TQDelay", construct<TQDelay>, {{0, "time mode: 0 free, 1 tempo steps, 2 note"}, {-1, "smooth time change: 0 off, 1 on (default)"}}},
        {"TQDelay16", construct<TQDelay16>, {}},
        {"TQDoubleDelay", construct<TQDoubleDelay>, {}},
        {"TQLevelDelay", construct<TQLevelDelay>, {}},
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
