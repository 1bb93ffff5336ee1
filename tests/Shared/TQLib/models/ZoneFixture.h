#pragma once
// A context, a recorder of notices and a manual sleeper for the zone-handler and MIDI-learn tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQZoneHandler.h"

namespace zonetest {

using Ranges = std::vector<std::pair<int, int>>;

// Sleeps of the code under test go to sleeper, notices to notices.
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
    platform::runloop::ManualSleeper sleeper;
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

// The cells a writer lays out (counting pass, then writing).
template <class T>
std::vector<int32_t> cellsWrittenBy(T& object) {
    TQChunk chunk;
    chunk.setCursor(0);
    object.write(chunk);
    chunk.allocate(chunk.getCursor());
    chunk.setCursor(0);
    object.write(chunk);
    std::vector<int32_t> out(chunk.getCursor());
    std::memcpy(out.data(), chunk.getCells(), out.size() * sizeof(int32_t));
    return out;
}

}  // namespace zonetest
