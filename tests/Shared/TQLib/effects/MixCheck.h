#pragma once
// Checks an effect's dry/wet mix against its own wet path: the same input through a mixed driver
// and a wet-only one must give in x (1 - m) + wet x m on both channels, m the mix at each frame.
#include <cstddef>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxSignals.h"

namespace mixcheck {

// Frames from `from` to the end of `in`; stops at the first frame off by more than 1e-5.
// Call it inside ASSERT_NO_FATAL_FAILURE.
inline void expectMixOfWetPath(tqfx::FxDriver& mixed, tqfx::FxDriver& wet, const std::vector<float>& in,
                               std::size_t from, const std::function<double(std::size_t)>& mix) {
    tqfx::Stereo a = tqfx::Stereo::both(in), b = tqfx::Stereo::both(in);
    ASSERT_TRUE(mixed.render(a));
    ASSERT_TRUE(wet.render(b));
    for (std::size_t n = from; n < in.size(); ++n) {
        const double m = mix(n);
        ASSERT_NEAR(a.left[n], in[n] * (1.0 - m) + b.left[n] * m, 1e-5) << n;
        ASSERT_NEAR(a.right[n], in[n] * (1.0 - m) + b.right[n] * m, 1e-5) << n;
    }
}

}  // namespace mixcheck
