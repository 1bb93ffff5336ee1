#pragma once
// A context, a recorder of notices and a manual sleeper for the zone-handler and MIDI-learn tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQZoneHandler.h"

namespace zonetest {

using Ranges = std::vector<std::pair<int, int>>;

// Sleeps of the code under test go to sleeper (which only yields), notices to notices.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSleeper = platform::runloop::setSleeper(&sleeper);
        platform::notify::setBackend(&notices);
    }
    void TearDown() override {
        platform::notify::setBackend(nullptr);
        platform::runloop::setSleeper(previousSleeper);
    }

    TQSystemInfo context{1, nullptr, nullptr, nullptr};
    platform::runloop::ManualSleeper sleeper{nullptr, [](int64_t) { std::this_thread::yield(); }};
    platform::runloop::Sleeper* previousSleeper = nullptr;
    platform::notify::Recorder notices;
};

// The ranges of the zones not flagged removed, in list order.
inline Ranges rangesOf(const TQZoneHandler& h) {
    Ranges out;
    for (const TQZone* z : h.zones)
        if (!z->removed.load())
            out.emplace_back(z->getLo(), z->getHi());
    return out;
}

inline void addRanges(TQZoneHandler& h, const Ranges& ranges) {
    for (auto [lo, hi] : ranges) {
        TQZone* z = h.createZone(0);
        z->setHiLoKey(lo, hi);
        ASSERT_TRUE(h.addZone(z));
    }
}

// A chunk holding the cells, cursor at 0.
inline void fillChunk(TQChunk& chunk, const std::vector<int32_t>& cells) {
    chunk.setData(cells.data(), cells.size() * sizeof(int32_t));
    chunk.setCursor(0);
}

}  // namespace zonetest
