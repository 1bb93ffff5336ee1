// The audio path's memory: untouched while an instance is only built (a host's scan), mapped by
// the sample-rate set-up, so that blocks never fault on a first touch of a page.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <vector>

#include "TQEngineRender.h"
#include "support/ResidentPages.h"

namespace {

size_t recordingBytes() { return 3ul * kTQRecordLength * sizeof(float); }

// Minor page faults of the calling thread so far.
long threadFaults() {
    struct rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

}  // namespace

TEST(UniClientAudioMemory, BuiltUntouchedAndMappedByTheRateSetUp) {
    using tqtest::pagesOf;
    using tqtest::residentPages;
    auto engine = tqtest::newEngine(rendertest::callback);
    TQUniClient& e = *engine;
    const float* recording = e.state.recorder.left;
    // Built and resumed, as a scan does: the recording stays unmapped but for its first pages.
    e.resume();
    EXPECT_LT(residentPages(recording, recordingBytes()), pagesOf(recordingBytes()) / 4);

    e.setSampleRate(48000.0f);
    EXPECT_GE(residentPages(recording, recordingBytes()), pagesOf(recordingBytes()));
    size_t registered = 0;
    for (const TQMemoryManager::TQMemoryEntry& entry : e.memoryManager.entries) {
        EXPECT_GE(residentPages(entry.buffer, entry.bytes), pagesOf(entry.bytes)) << entry.bytes << " bytes";
        registered += entry.bytes;
    }
    EXPECT_GT(registered, 1000000u);  // the lines are there to be mapped

    // A higher rate grows the lines: the new ones are mapped by the same set-up.
    e.setSampleRate(96000.0f);
    for (const TQMemoryManager::TQMemoryEntry& entry : e.memoryManager.entries)
        EXPECT_GE(residentPages(entry.buffer, entry.bytes), pagesOf(entry.bytes)) << entry.bytes << " bytes";
}

// Seconds of recording, grains, reverb and delay after the set-up: the blocks fault (almost) no
// page. Without the set-up's touch the recording alone faults about 140 pages a second.
TEST(UniClientAudioMemory, BlocksAfterTheSetUpFaultNoPage) {
    rendertest::Render r(48000.0f);
    TQUniClient& e = *r.engine;
    r.busyPatch();
    r.play(0.0, 120.0);

    const int block = 256;
    std::vector<float> left(block), right(block);
    float* io[2] = {left.data(), right.data()};
    auto& t = rendertest::transport().info;
    const long before = threadFaults();
    for (int k = 0; k < 3 * 48000 / block; ++k) {
        for (int i = 0; i < block; ++i) {
            left[i] = (float)((k * block + i) % 97) / 97.0f - 0.5f;
            right[i] = -left[i];
        }
        e.processReplacing(io, io, block);
        t.ppqPos += block * t.tempo / (60.0 * 48000.0);
    }
    const long faults = threadFaults() - before;
    EXPECT_LE(faults, 16);
    EXPECT_GT(e.grains.maskChoice, 0);  // grains ran
}
