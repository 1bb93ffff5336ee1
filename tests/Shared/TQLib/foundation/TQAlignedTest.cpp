#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <sys/mman.h>

#include "foundation/TQAligned.h"
#include "foundation/TQArray.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQThreadHelper.h"
#include "support/ResidentPages.h"

namespace {
uintptr_t rawOf(void* p) { return reinterpret_cast<uintptr_t>(reinterpret_cast<void**>(p)[-1]); }
}  // namespace

TEST(TQAligned, AlignedBlocksKeepTheRawAddressBeforeThem) {
    void* p = _aligned_malloc_impl(100, 32);
    ASSERT_NE(p, nullptr);
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(a % 32, 0u);
    EXPECT_GE(a - rawOf(p), 8u);
    EXPECT_LE(a - rawOf(p), 39u);
    _aligned_free_impl(p);

    void* q = TQAlocAligned(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
    EXPECT_GE(reinterpret_cast<uintptr_t>(q) - rawOf(q), 8u);
    TQDeAlocAligned(q);

    float* f = TQAlocAlignedFloat(7);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 16, 0u);
    TQDeAlocAligned(f);

    _aligned_free_impl(nullptr);
    TQDeAlocAligned(nullptr);
}

// Zeroed blocks of every size: 16-byte aligned, all +0, writable to their last float, and released
// (small ones from the heap, large ones as mappings of their own) without touching anything else.
TEST(TQAligned, ZeroedBlocksOfAnySizeAreZeroWritableAndReleased) {
    for (unsigned long count : {1ul, 1000ul, 16383ul, 16384ul, 16385ul, 300000ul, 3ul * 1920000ul}) {
        float* f = TQAlocAlignedFloatZeroed(count);
        ASSERT_NE(f, nullptr) << count;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 16, 0u) << count;
        for (unsigned long i = 0; i < count; i += 997)
            ASSERT_EQ(f[i], 0.0f) << count << " " << i;
        EXPECT_EQ(f[count - 1], 0.0f) << count;
        f[0] = 1.0f;
        f[count - 1] = 2.0f;
        TQDeAlocAligned(f);
    }
    // A heap block whose address happens to sit 64 bytes after a page start is still a heap block.
    for (int i = 0; i < 64; ++i) {
        void* p = _aligned_malloc_impl(200, 64);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xff, 200);
        _aligned_free_impl(p);
    }
    EXPECT_EQ(TQAlocAlignedFloatZeroed(~0ul / 2), nullptr);
}

TEST(TQAligned, RefusesImpossibleRequests) {
    EXPECT_EQ(_aligned_malloc_impl(16, 12), nullptr);  // not a power of two
    EXPECT_EQ(_aligned_malloc_impl(16, 4), nullptr);   // below 8
    EXPECT_EQ(_aligned_malloc_impl(-1, 32), nullptr);
    EXPECT_EQ(TQAlocAligned(~0ul), nullptr);
    EXPECT_EQ(TQAlocAlignedFloat(~0ul / 2), nullptr);
}

TEST(TQAligned, ObjectsLiveOn32ByteBoundaries) {
    struct Obj : TQAligned {
        char payload[77];
    };
    for (int i = 0; i < 8; ++i) {
        Obj* o = new Obj;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % 32, 0u);
        delete o;
    }
}

TEST(TQArray, ResizeKeepsContentsAndRegistersOnce) {
    for (bool aligned : {true, false}) {
        TQMemoryManager memory;
        TQArray<float> array;
        array.memoryManager = &memory;
        array.registerForReset = true;
        array.aligned = aligned;
        ASSERT_TRUE(array.alloc(4));
        for (int i = 0; i < 4; ++i)
            array.data[i] = float(i + 1);
        ASSERT_TRUE(array.resize(6));
        EXPECT_EQ(array.capacity, 6u);
        EXPECT_EQ(array.size, 6u);
        const float expected[6] = {1, 2, 3, 4, 0, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(array.data[i], expected[i]);
        ASSERT_EQ(memory.entries.size(), 1u);
        EXPECT_EQ(memory.entries[0].buffer, array.data);
        EXPECT_EQ(memory.entries[0].bytes, 24u);
        if (aligned) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data) % 16, 0u);
        }
    }
}

TEST(TQArray, ShrinkingLowersSizeOnlyAndGrowingBackReallocatesNothing) {
    TQMemoryManager memory;
    TQArray<float> array;
    array.memoryManager = &memory;
    array.registerForReset = true;
    array.aligned = true;
    ASSERT_TRUE(array.alloc(8));
    array.data[7] = 7.0f;
    float* buffer = array.data;
    ASSERT_TRUE(array.resize(3));
    EXPECT_EQ(array.size, 3u);
    EXPECT_EQ(array.capacity, 8u);
    ASSERT_TRUE(array.resize(8));
    EXPECT_EQ(array.data, buffer);
    EXPECT_EQ(array.data[7], 7.0f);
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].bytes, 32u);
}

TEST(TQArray, AllocReplacesBufferAndRegistration) {
    TQMemoryManager memory;
    int other;
    memory.addResetMemory(&other, 4);
    {
        TQArray<float> array;
        array.memoryManager = &memory;
        array.registerForReset = true;
        array.aligned = true;
        ASSERT_TRUE(array.alloc(4));
        array.data[2] = 5.0f;
        ASSERT_TRUE(array.alloc(5));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(array.data[i], 0.0f);
        ASSERT_EQ(memory.entries.size(), 2u);
        EXPECT_EQ(memory.entries[0].buffer, &other);
        EXPECT_EQ(memory.entries[1].buffer, array.data);
        EXPECT_EQ(memory.entries[1].bytes, 20u);
    }
    // Destruction erases the registration.
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].buffer, &other);
}

// Fresh buffers hold +0 everywhere, whether they come from reused heap memory (written over first)
// or from new pages; small, page-sized and mapped sizes.
TEST(TQArray, AllocHandsOutZeroedFloats) {
    for (bool aligned : {true, false})
        for (unsigned long n : {3ul, 5000ul, 1ul << 20}) {
            TQArray<float> array;
            array.aligned = aligned;
            ASSERT_TRUE(array.alloc(n));
            for (unsigned long i = 0; i < n; ++i)
                array.data[i] = -1.5f;
            ASSERT_TRUE(array.alloc(n));  // the old buffer goes back to the heap first
            ASSERT_TRUE(array.alloc(n));  // and may be handed out again here
            unsigned long nonZero = 0;
            for (unsigned long i = 0; i < n; ++i)
                nonZero += array.data[i] != 0.0f || std::signbit(array.data[i]);
            EXPECT_EQ(nonZero, 0u) << "aligned " << aligned << ", " << n << " floats";
        }
    float* f = TQAlocAlignedFloatZeroed(9);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 16, 0u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f[i], 0.0f);
    TQDeAlocAligned(f);
    EXPECT_EQ(TQAlocAlignedFloatZeroed(~0ul / 2), nullptr);
}

TEST(TQArray, FailedAllocationLeavesTheArrayAsItWas) {
    TQMemoryManager memory;
    TQArray<float> array;
    array.memoryManager = &memory;
    array.registerForReset = true;
    array.aligned = true;
    ASSERT_TRUE(array.alloc(2));
    array.data[0] = 3.0f;
    float* buffer = array.data;
    EXPECT_FALSE(array.resize(~0ul / 2));
    EXPECT_FALSE(array.alloc(~0ul / 2));
    EXPECT_EQ(array.data, buffer);
    EXPECT_EQ(array.data[0], 3.0f);
    EXPECT_EQ(array.capacity, 2u);
    EXPECT_EQ(memory.entries.size(), 1u);
}

// A reset clears what was written since the last one. Audio-only buffers are passed over while
// the audio path has not marked a write: they hold zeros already, and their pages stay untouched.
// The 7.0 planted without a mark stands for memory the reset is not allowed to write.
TEST(TQMemoryManager, ResetPassesOverCleanAudioBuffersOnly) {
    TQMemoryManager memory;
    TQArray<float> audio, other;
    for (TQArray<float>* a : {&audio, &other}) {
        a->memoryManager = &memory;
        a->registerForReset = true;
        a->aligned = true;
    }
    audio.audioOnly = true;
    ASSERT_TRUE(audio.alloc(8));
    ASSERT_TRUE(other.alloc(8));
    float filled[3] = {1, 2, 3};
    memory.addResetMemory(filled, sizeof filled);
    memory.entries.back().resetValue = 0.5f;

    struct Step {
        bool audioWrote;   // the audio path marks its writes before the reset
        float audioAfter;  // audio.data[3] after the reset
    };
    const Step steps[] = {{false, 7.0f}, {true, 0.0f}, {false, 7.0f}, {true, 0.0f}, {true, 0.0f}};
    for (const Step& s : steps) {
        audio.data[3] = other.data[3] = filled[1] = 7.0f;
        if (s.audioWrote)
            memory.audioWrote();
        memory.reset();
        EXPECT_EQ(audio.data[3], s.audioAfter) << s.audioWrote;
        EXPECT_EQ(other.data[3], 0.0f);
        EXPECT_EQ(filled[1], 0.5f);
    }
    // A buffer that grows keeps its old contents: it is cleared on every reset from then on.
    ASSERT_TRUE(audio.resize(16));
    audio.data[12] = 7.0f;
    memory.reset();
    EXPECT_EQ(audio.data[12], 0.0f);
    ASSERT_EQ(memory.entries.size(), 3u);
    EXPECT_FALSE(memory.entries.back().audioOnly);
}

// Touching maps every page of a fresh zeroed block without changing a value, and touch() of the
// manager maps each registered buffer once: one dropped by the kernel afterwards is passed over.
TEST(TQMemoryManager, TouchMapsEveryPageAndKeepsTheContents) {
    using tqtest::residentPages;
    const uintptr_t page = tqtest::pageSize();
    const unsigned long count = 1ul << 20;  // 4 MB of floats
    const size_t pages = tqtest::pagesOf(count * sizeof(float));
    float* block = TQAlocAlignedFloatZeroed(count);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(residentPages(block, count * sizeof(float)), pages);  // fresh: not all of it
    block[5] = 1.5f;
    block[count - 1] = -2.0f;
    TQMemoryManager::touchPages(block, count * sizeof(float));
    EXPECT_GE(residentPages(block, count * sizeof(float)), pages);
    EXPECT_EQ(block[5], 1.5f);
    EXPECT_EQ(block[count - 1], -2.0f);
    EXPECT_EQ(std::count(block, block + count, 0.0f), (long)count - 2);
    TQDeAlocAligned(block);

    TQMemoryManager memory;
    TQArray<float> first, second;
    for (TQArray<float>* a : {&first, &second}) {
        a->memoryManager = &memory;
        a->registerForReset = true;
        a->audioOnly = true;
        a->aligned = true;
    }
    ASSERT_TRUE(first.alloc(count));
    memory.touch();
    EXPECT_GE(residentPages(first.data, count * sizeof(float)), pages);
    // The whole pages inside the first buffer go back to the kernel; a later touch leaves them.
    const uintptr_t inside = ((uintptr_t)first.data + page - 1u) & ~(page - 1u);
    ASSERT_EQ(madvise((void*)inside, (pages - 2) * page, MADV_DONTNEED), 0);
    const size_t dropped = residentPages(first.data, count * sizeof(float));
    EXPECT_LT(dropped, pages / 2);
    ASSERT_TRUE(second.alloc(count));
    memory.touch();
    EXPECT_GE(residentPages(second.data, count * sizeof(float)), pages);
    EXPECT_EQ(residentPages(first.data, count * sizeof(float)), dropped);
    TQMemoryManager::touchPages(nullptr, 4096);  // nothing to touch
}

TEST(TQThreadHelper, SetVolatileIntStoresWithoutContention) {
    volatile int flag = 3;
    EXPECT_TRUE(setVolatileInt(&flag, 9));
    EXPECT_EQ(flag, 9);
    TQThreadHelper helper;
    EXPECT_TRUE(helper.setValue(&flag, -1));
    EXPECT_EQ(flag, -1);
}

TEST(TQThreadHelper, StartThreadRunsTheRoutine) {
    static std::promise<int> done;  // outlives the detached thread
    done = std::promise<int>();     // a fresh one on each run
    auto routine = [](void* p) { static_cast<std::promise<int>*>(p)->set_value(42); };
    TQThreadHelper helper;
    ASSERT_TRUE(helper.startThread(routine, &done));
    EXPECT_EQ(done.get_future().get(), 42);
    EXPECT_FALSE(helper.startThread(nullptr, nullptr));
}
