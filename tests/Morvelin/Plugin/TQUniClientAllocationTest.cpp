// The audio path allocates nothing: every heap allocation during processReplacing is counted
// through the allocator's hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "TQEngineRender.h"

#if defined(__SANITIZE_ADDRESS__)
#define TQ_HAVE_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_HAVE_SANITIZER_HOOKS 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

#if defined(TQ_HAVE_SANITIZER_HOOKS)
// The sanitizer runtime's allocation hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void onMalloc(const volatile void*, size_t) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
void onFree(const volatile void*) {}
bool installHooks() { return __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0; }
}  // namespace
#else
// Without the sanitizer's allocator, operator new is replaced for this program.
void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
namespace {
bool installHooks() { return true; }
}  // namespace
#endif

TEST(UniClientAllocation, AudioPathMakesNoHeapAllocation) {
    ASSERT_TRUE(installHooks());
    rendertest::Render r(48000.0f);
    TQUniClient& e = *r.engine;
    e.proc.controlObserver = nullptr;
    e.setParameter(0, 1.0f);
    e.setParameter(62, 0.0f);
    e.setParameter(67, 0.4f);
    e.setParameter(229, 0.0f);
    e.setParameter(4, 1.0f);
    e.setParameter(5, 1.0f);
    e.setParameter(328, 2.0f);
    e.state.recorder.recB.data[0] = 1.0f;

    const int block = 256;
    std::vector<float> left(block), right(block);
    float* io[2] = {left.data(), right.data()};
    auto fill = [&](int k) {
        for (int i = 0; i < block; ++i) {
            left[i] = (float)((k * block + i) % 97) / 97.0f - 0.5f;
            right[i] = -left[i];
        }
    };
    auto& t = rendertest::transport().info;
    // Warm-up outside the count.
    r.play(0.0, 120.0);
    fill(0);
    e.processReplacing(io, io, block);

    counting = true;
    for (int k = 1; k < 800; ++k) {
        if (k == 200)
            t.tempo = 97.0;  // tempo change: lengths recomputed
        if (k == 300)
            e.setBypass(true);
        if (k == 400)
            e.setBypass(false);
        if (k == 500)
            t.flags &= ~2;  // stop
        if (k == 600)
            t.flags |= 2;
        fill(k);
        e.processReplacing(io, io, block);
        if (t.flags & 2)
            t.ppqPos += block * t.tempo / (60.0 * 48000.0);
    }
    counting = false;
    EXPECT_GT(e.grains.maskChoice, 0);
    EXPECT_EQ(allocations.load(), 0);
}
