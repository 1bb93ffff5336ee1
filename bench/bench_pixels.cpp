// The pixel buffer's fades and lines on the pixel view's 168 x 166 words, and the software
// rendering of poly object views: 12 faders over a 1446 x 176 view, and 630 small sprites.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gui/TQPolyObjectView.h"
#include "gui/TQRawBlit.h"
#include "vstgui/CFrame.h"

namespace {

// The vector holds 168 * 166 = 27888 words, two more per row than the 166 x 166 given to the blit.
// The blit keeps a raw pointer into it, so the vector must not be resized, and a copied PixelBench
// would still draw into the original's memory.
struct PixelBench {
    std::vector<uint32_t> memory = std::vector<uint32_t>(168 * 166, 0xffc08040u);
    TQRawBlit blit{166, 166};
    PixelBench() { blit.pixels = memory.data(); }
};

void BM_PixelFadeAlphaAway(benchmark::State& state) {
    PixelBench b;
    for (auto _ : state) {
        b.blit.fadeAlphaAway(0.94f);
        benchmark::DoNotOptimize(b.memory.data());
    }
}
BENCHMARK(BM_PixelFadeAlphaAway);

void BM_PixelFadeCircle(benchmark::State& state) {
    PixelBench b;
    for (auto _ : state) {
        b.blit.fadeAlphaAwayCircleOptimization(0.94f);
        benchmark::DoNotOptimize(b.memory.data());
    }
}
BENCHMARK(BM_PixelFadeCircle);

// 64 lines across the buffer in all directions.
void BM_PixelDrawLine(benchmark::State& state) {
    PixelBench b;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            // The remainders keep both end points within 0 to 165. For i = 5 the line runs from
            // (19, 55) to (50, 66).
            VSTGUI::CPoint p1{(i * 37) % 166, (i * 11) % 166}, p2{165 - (i * 23) % 166, 165 - (i * 53) % 166};
            b.blit.drawLine(p1, p2, VSTGUI::CColor{200, 100, 50, 255});
        }
        benchmark::DoNotOptimize(b.memory.data());
    }
}
BENCHMARK(BM_PixelDrawLine);

// The view holds raw pointers to count, to the sheet and, once bound, to the attribute arrays, so
// the object must stay in place and the arrays must keep their size. The frame is declared first
// because the sheet is created from it.
struct SpriteBench {
    VSTGUI::CFrame frame{VSTGUI::CRect{0, 0, 10, 10}, nullptr, nullptr};
    VSTGUI::CBitmap* sheet;
    TQPolyObjectView view;
    float count;
    std::vector<float> a[kPolyAttributes];

    SpriteBench(long viewW, long viewH, long sheetW, long sheetH, int n)
        : sheet(new VSTGUI::CBitmap(frame, sheetW, sheetH)),
          view(VSTGUI::CRect{0, 0, viewW, viewH}, nullptr, 0, nullptr), count(float(n)) {
        auto* p = static_cast<uint8_t*>(sheet->getHandle());
        // The first byte is 0 at every seventh pixel and 255 elsewhere, so the blit meets both
        // values; the next two bytes vary with the index. Pixel 8 gets 255, 8, 1, 90.
        for (long i = 0; i < sheetW * sheetH; ++i, p += 4)
            p[0] = (i % 7) ? 255 : 0, p[1] = uint8_t(i), p[2] = uint8_t(i >> 3), p[3] = 90;
        for (auto& v : a)
            v.assign(size_t(n), 0.0f);
        view.spriteBitmap = sheet;
        view.countSource = &count;
    }
    ~SpriteBench() {
        view.clearDestination();
        // Gives up the reference that came with new, after the view has cleared its destination.
        sheet->forget();
    }
    // Call this after the arrays are filled and before the first draw. Attributes a benchmark
    // leaves alone are bound too, as zeros.
    void bindAndSetUp() {
        for (int k = 0; k < kPolyAttributes; ++k)
            view.bind(TQPolyAttribute(k), a[k].data(), int32_t(a[k].size()));
        view.saveLocal();
        view.setupSuperBlit(nullptr, false);
    }
};

void BM_SuperBlitFaders(benchmark::State& state) {
    SpriteBench b(1446, 176, 120, 176, 12);
    for (int i = 0; i < 12; ++i) {
        // Faders stand side by side: the last starts at 1320 and ends at 1440, inside the 1446
        // wide view.
        b.a[kPolyX][i] = float(i * 120);
        b.a[kPolyWidth][i] = 120;
        b.a[kPolyHeight][i] = 176;
    }
    b.bindAndSetUp();
    for (auto _ : state)
        b.view.DrawSuperBlit();
}
BENCHMARK(BM_SuperBlitFaders);

void BM_SuperBlitSmallSprites(benchmark::State& state) {
    SpriteBench b(630, 180, 64, 8, 630);
    for (int i = 0; i < 630; ++i) {
        b.a[kPolyX][i] = float((i * 7) % 624);
        b.a[kPolyY][i] = float((i * 13) % 172);
        b.a[kPolyWidth][i] = 8;
        b.a[kPolyHeight][i] = 8;
        // The 64 x 8 sheet is used as eight tiles of 8 x 8, taken in turn: sprite 10 shows tile 2,
        // at sheet x 16, and lands at (70, 130).
        b.a[kPolySpriteX][i] = float((i % 8) * 8);
    }
    b.bindAndSetUp();
    for (auto _ : state)
        b.view.DrawSuperBlit();
}
BENCHMARK(BM_SuperBlitSmallSprites);

}  // namespace
