// The poly object view: counts and integer copies (bounded by the arrays' lengths, frozen arrays,
// count changes), object rectangles by mode, drawing through the draw context, mouse handling,
// size outputs, and the offscreen path (sprite rows and columns, clipping, blending, groups).
#include <gtest/gtest.h>

#include <vector>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/CControlListener.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// Tallies notifications, so the mouse test can tell which events reach the listener and which are
// dropped.
struct Counter : CControlListener {
    int calls = 0;
    void valueChanged(CControl*) override { ++calls; }
};

// Attribute arrays for up to 8 objects, bound to a view.
struct Objects {
    // The view reads this through countSource, so a new value here shows at the next poll or
    // saveLocal(), without another bind.
    float count = 0;
    // bindAll() hands out raw pointers into these vectors, so they must not be resized while they
    // are bound.
    std::vector<float> a[kPolyAttributes];
    Objects() {
        for (auto& v : a)
            v.assign(8, 0.0f);
    }
    // Writes the source arrays alone; the view's copy changes at the next saveLocal() or update().
    // The index is unchecked and must be 0 to 7.
    void set(int i, float x, float y, float w, float h, float sx = 0, float sy = 0) {
        a[kPolyX][i] = x, a[kPolyY][i] = y, a[kPolyWidth][i] = w, a[kPolyHeight][i] = h;
        a[kPolySpriteX][i] = sx, a[kPolySpriteY][i] = sy;
    }
    void bindAll(TQPolyObjectView& v) {
        v.countSource = &count;
        for (int k = 0; k < kPolyAttributes; ++k)
            v.bind(TQPolyAttribute(k), a[k].data(), int32_t(a[k].size()));
        // Copies last, once every array is bound, so a test starts with a view that matches its
        // sources.
        v.saveLocal();
    }
};

// A pixel bitmap of w x h whose pixel (x, y) is f(x, y) as 0xAARRGGBB (straight colour).
template <class F>
CBitmap* sheet(CFrame& frame, long w, long h, F f) {
    // The caller holds the reference from new and drops it with forget() at the end of the test.
    auto* b = new CBitmap(frame, w, h);
    // The pointer runs straight through all rows, which relies on rows of exactly w x 4 bytes
    // without padding.
    auto* p = static_cast<uint8_t*>(b->getHandle());
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x, p += 4) {
            const uint32_t v = f(x, y);
            // Stored byte by byte as alpha, red, green, blue, so the layout does not depend on the
            // host's byte order: 0xff000009 becomes ff 00 00 09.
            p[0] = v >> 24, p[1] = (v >> 16) & 0xff, p[2] = (v >> 8) & 0xff, p[3] = v & 0xff;
        }
    return b;
}

// An opaque sprite byte s over a target byte t: (s x 255 + t) >> 8.
uint32_t over(uint32_t s, uint32_t t) { return (s * 255 + t) >> 8; }

// Needs a target, so call it after setupSuperBlit(). Its rows are 4 pixels wider than the view was
// at setup: pixel (c, r) of a view 40 wide is at r * 44 + c.
uint32_t* words(TQPolyObjectView& v) { return static_cast<uint32_t*>(v.target->offscreen->getPixels()); }

}  // namespace

TEST(TQPolyObjectView, TheCountIsTruncatedAndBoundedByTheArrays) {
    Scene s;
    TQPolyObjectView v({0, 0, 100, 100}, nullptr, 526, s.frame);
    Objects o;
    o.count = 3.9f;
    o.bindAll(v);
    EXPECT_EQ(v.objectCount, 3);

    o.count = 50.0f;  // the arrays hold 8
    EXPECT_TRUE(v.isObjDirty());
    v.saveLocal();
    EXPECT_EQ(v.objectCount, 8);
    // One shorter array is enough to lower the bound: the others still hold 8, yet the count falls
    // to 5.
    v.bind(kPolyX, o.a[kPolyX].data(), 5);
    v.saveLocal();
    EXPECT_EQ(v.objectCount, 5);

    // Converting 1e30 to an integer type that cannot hold it is undefined in C++, so the bound has
    // to come before the conversion. The checks pin the range 0 to 5, not an exact count.
    const float odd[] = {-2.0f, 0.0f, 1e30f};
    for (float c : odd) {
        o.count = c;
        v.saveLocal();
        EXPECT_GE(v.objectCount, 0) << c;
        EXPECT_LE(v.objectCount, 5) << c;
    }
}

TEST(TQPolyObjectView, ChangesAreIntegerChangesOfBoundArraysAndOfTheCount) {
    Scene s;
    TQPolyObjectView v({0, 0, 100, 100}, nullptr, 526, s.frame);
    Objects o;
    o.count = 0;  // bound while empty: a later count still shows
    o.a[kPolyX][1] = 10.2f;
    o.bindAll(v);
    EXPECT_FALSE(v.isObjDirty());
    o.count = 2;
    EXPECT_TRUE(v.isObjDirty());
    // Cleared first, so that the flag checked below can come only from update() noticing the new
    // count.
    v.setDirty(false);
    v.update(nullptr);
    EXPECT_TRUE(v.isDirty());
    EXPECT_EQ(v.objectCount, 2);
    EXPECT_EQ(v.cached(kPolyX, 1), 10);

    o.a[kPolyX][1] = 10.9f;  // the same integer
    EXPECT_FALSE(v.isObjDirty());
    o.a[kPolyRed][0] = 1.0f;
    EXPECT_TRUE(v.isObjDirty());
    v.saveLocal();

    // An array unbound after the first copy keeps the values it had then.
    v.bind(kPolyRed, nullptr, 0);
    o.a[kPolyRed][0] = 77.0f;
    EXPECT_FALSE(v.isObjDirty());
    v.saveLocal();
    EXPECT_EQ(v.cached(kPolyRed, 0), 1);

    // The new x of 40 would be copied by a polling update(); the cached 0 shows that visibility is
    // tested first.
    v.setVisible(false);
    o.a[kPolyX][0] = 40.0f;
    v.setDirty(false);
    v.update(nullptr);
    EXPECT_EQ(v.cached(kPolyX, 0), 0) << "an invisible view does not poll";
}

TEST(TQPolyObjectView, ObjectRectanglesByMode) {
    Scene s;
    // Modes 0 and 1 measure y upwards from the view's bottom: x 10, y 5, 20 x 8 gives left 100 +
    // 10, bottom 260 - 5 = 255 and top 255 - 8 = 247. Modes 2 and 5 read width and height as a
    // second corner and measure from the top left: 100 + 20 = 120, 200 + 8 = 208.
    struct Case {
        uint32_t mode;
        float x, y, w, h;
        CRect expected;
    } cases[] = {
        {0, 10, 5, 20, 8, {110, 247, 130, 255}},  {1, 10, 5, 20, 8, {110, 247, 130, 255}},
        {1, 10, 5, -20, -8, {90, 255, 110, 263}},                                             // reordered
        {2, 10, 5, 20, 8, {110, 205, 120, 208}},  {5, 30, 40, 10, 20, {130, 240, 110, 220}},  // corners as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TQPolyObjectView v({100, 200, 300, 260}, nullptr, 0, s.frame);
        Objects o;
        o.count = 1;
        o.set(0, c.x, c.y, c.w, c.h);
        // Set before setupDrawRects(), which chooses the rectangle's geometry by mode.
        v.mode = c.mode;
        o.bindAll(v);
        v.setupDrawRects();
        ASSERT_EQ(v.objectRects.size(), 1u);
        EXPECT_EQ(text(v.objectRects[0]), text(c.expected));
    }
}

TEST(TQPolyObjectView, RectanglesAreFilledInTheLowBitsOfTheirColour) {
    Scene s;
    TQPolyObjectView v({100, 200, 300, 260}, nullptr, 0, s.frame);
    Objects o;
    o.count = 1;
    o.set(0, 10, 5, 20, 8);
    // 300 & 255 is 44, or 0x2c, hence the red byte expected below. The alpha array stays 0, yet
    // the fill is opaque, so this mode does not take its alpha from there.
    o.a[kPolyRed][0] = 300.0f, o.a[kPolyBlue][0] = 255.0f;
    v.mode = 1;
    o.bindAll(v);
    // Larger than the view and black, so that pixels the view must not touch can be told from its
    // white background.
    COffscreenContext screen(s.frame, 320, 280, kBlackCColor);
    v.draw(&screen);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    EXPECT_EQ(px[250 * 320 + 120], 0xff2c00ffu);
    EXPECT_EQ(px[245 * 320 + 120], 0xffffffffu) << "white background";
    EXPECT_EQ(px[250 * 320 + 99], 0xff000000u) << "outside the view";

    COffscreenContext untouched(s.frame, 320, 280, kBlackCColor);
    o.count = 0;
    v.saveLocal();
    v.draw(&untouched);
    EXPECT_EQ(static_cast<uint32_t*>(untouched.getPixels())[245 * 320 + 120], 0xff000000u) << "no objects: no drawing";
}

TEST(TQPolyObjectView, PressesHitTheLowestObjectAndMovesReportDistances) {
    Scene s;
    Counter listener;
    TQPolyObjectView v({100, 200, 300, 260}, &listener, 0, s.frame);
    Objects o;
    o.count = 2;
    o.set(0, 50, 0, 10, 10);
    o.set(1, 10, 5, 20, 8);  // (110, 247) - (130, 255)
    v.mode = 2;              // the hit test reads every mode as modes 0 and 1 draw
    o.bindAll(v);

    // The object spans rows 247 to 255: 246 misses by one pixel, while (110, 255) is exactly its
    // bottom left corner.
    CPoint outside{120, 246}, corner{110, 255}, inside{115, 250}, far{400, 250};
    EXPECT_EQ(v.onMouseDown(far, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(v.onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    // A press that hits no object is still remembered as the last mouse position, although it is
    // refused and not reported.
    EXPECT_EQ(v.lastMouse.x, 120);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(v.mouseToObjectIndex(corner), 1) << "edges are inside";

    // Object 0 now spans (112, 249) to (117, 254), so (115, 250) lies in both and the lower index
    // must win.
    o.set(0, 12, 6, 5, 5);  // object 0 now overlaps object 1
    v.saveLocal();
    EXPECT_EQ(v.onMouseDown(inside, kMouseLeft | kMouseRight, 0), kMouseHandled);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(v.pressedIndex, 0);
    EXPECT_EQ(v.mouseIndex, 0.0f);
    EXPECT_EQ(v.mousePressed, 1.0f);
    EXPECT_EQ(v.mouseRight, 1.0f);

    // Distances count from the press: 118 - 115 = 3 and 245 - 250 = -5, with y growing downwards.
    // The point is outside both objects, so a drag goes on after leaving the one pressed.
    CPoint moved{118, 245};
    EXPECT_EQ(v.onMouseMoved(moved, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(v.mouseDeltaX, 3.0f);
    EXPECT_EQ(v.mouseDeltaY, -5.0f);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(v.onMouseUp(moved, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(listener.calls, 3);
    EXPECT_EQ(v.pressedIndex, -1);
    EXPECT_EQ(v.mousePressed + v.mouseRight + v.mouseIndex + v.mouseDeltaX + v.mouseDeltaY, 0.0f);
    // The release ended the drag, so further moves and releases are refused until another press.
    EXPECT_EQ(v.onMouseMoved(moved, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(v.onMouseUp(moved, kMouseLeft, 0), kMouseNotHandled);

    // With objectMouse off, a press is refused even over an object, but a release is handled
    // without one: it clears the outputs and notifies the listener.
    v.objectMouse = false;
    EXPECT_EQ(v.onMouseDown(inside, kMouseLeft, 0), kMouseNotHandled);
    v.mouseDeltaX = 9.0f;
    EXPECT_EQ(v.onMouseUp(inside, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(v.mouseDeltaX, 0.0f);
    EXPECT_EQ(listener.calls, 4);
}

TEST(TQPolyObjectView, ASizeChangeWritesTheSizeCells) {
    Scene s;
    TQPolyObjectView v({0, 0, 10, 10}, nullptr, 0, s.frame);
    float w = 0, h = 0;
    v.widthOut = &w;
    v.heightOut = &h;
    CRect r{5, 6, 45, 36};
    v.setViewSize(r);
    EXPECT_EQ(w, 40.0f);
    EXPECT_EQ(h, 30.0f);
    EXPECT_EQ(text(v.getViewSize()), "5 6 45 36");
}

TEST(TQPolyObjectViewOffscreen, ObjectsCoverTargetRowsFromTheTopAndClipAtTheEdges) {
    Scene s;
    // Sprite pixel (x, y): red 3x, green 5y, blue 9, opaque.
    CBitmap* sprite = sheet(*s.frame, 64, 32,
                            [](long x, long y) { return 0xff000009u | uint32_t(3 * x) << 16 | uint32_t(5 * y) << 8; });
    TQPolyObjectView v({0, 0, 40, 20}, nullptr, 0, s.frame);
    v.spriteBitmap = sprite;
    Objects o;
    o.count = 5;
    o.set(0, 10, 5, 20, 8, 2, 1);     // columns 10-29, rows 5-12
    // The first 3 columns and rows fall off the target, so the sprite origin moves along with
    // them: 10 + 3 = 13.
    o.set(1, -3, -3, 8, 8, 10, 10);   // columns 0-4 and rows 0-4 from sprite (13, 13)
    o.set(2, -8, 14, 8, 2, 0, 0);     // wholly left of the view
    o.set(3, 35, 14, 20, 2, 40, 0);   // clipped at the right edge: columns 35-39
    o.set(4, 20, 17, 10, 2, 60, 20);  // the sheet ends: columns 20-23
    o.bindAll(v);
    v.setupSuperBlit(nullptr, false);
    ASSERT_NE(v.target, nullptr);
    EXPECT_EQ(v.target->getWidth(), 44);
    EXPECT_EQ(v.target->getHeight(), 20);
    v.DrawSuperBlit();

    // Expected source pixel of each target pixel, or none.
    auto source = [](long c, long r, long& sx, long& sy) {
        // The four areas do not overlap, so the order of these tests does not matter. Object 2 has
        // no branch because it must leave no pixel.
        if (c >= 10 && c <= 29 && r >= 5 && r <= 12)
            return sx = 2 + c - 10, sy = 1 + r - 5, true;
        if (c <= 4 && r <= 4)
            return sx = 13 + c, sy = 13 + r, true;
        if (c >= 35 && c <= 39 && r >= 14 && r <= 15)
            return sx = 40 + c - 35, sy = r - 14, true;
        if (c >= 20 && c <= 23 && r >= 17 && r <= 18)
            return sx = 60 + c - 20, sy = 20 + r - 17, true;
        return false;
    };
    const uint32_t* t = words(v);
    for (long r = 0; r < 20; ++r)
        for (long c = 0; c < 44; ++c) {
            long sx = 0, sy = 0;
            // Opaque alpha comes out as 254, since 255 x 255 >> 8 is 254. Target (10, 5) takes
            // sprite (2, 1), colour 6, 5, 9, and becomes 0xfe050408. The loop also covers the 4
            // extra columns, which must stay 0 although object 3 would reach them unclipped.
            const uint32_t expected =
                source(c, r, sx, sy) ? over(255, 0) << 24 | over(3 * sx, 0) << 16 | over(5 * sy, 0) << 8 | over(9, 0)
                                     : 0u;
            ASSERT_EQ(t[r * 44 + c], expected) << c << "," << r;
        }
    v.clearDestination();
    sprite->forget();
}

TEST(TQPolyObjectViewOffscreen, BlendingWeighsTheTargetByTheCombinedAlpha) {
    Scene s;
    // Row 0: opaque grey 200; row 1: grey 100, transparent, grey 100, grey 100, half-transparent 100.
    CBitmap* sprite = sheet(*s.frame, 5, 2, [](long x, long y) -> uint32_t {
        if (y == 0)
            return 0xffc8c8c8u;
        if (x == 1)
            return 0x00646464u;
        if (x == 4)
            return 0x80c8c8c8u;  // straight 200 at alpha 128: premultiplied 100
        return 0xff646464u;
    });
    TQPolyObjectView v({0, 0, 5, 1}, nullptr, 0, s.frame);
    v.spriteBitmap = sprite;
    v.alphaBlend = true;
    Objects o;
    o.count = 6;
    // Objects are painted in index order, so this one lies under the rest. Over a cleared target
    // 200 becomes 200 x 255 >> 8 = 199.
    o.set(0, 0, 0, 5, 1, 0, 0);  // background: 199 everywhere, alpha 254
    for (int i = 1; i < 6; ++i)
        o.set(i, i - 1, 0, 1, 1, i - 1, 1);
    // Indexed by object, and object i sits in column i - 1: the 128 shows in t[2] and the 300 in
    // t[3].
    const float alphas[] = {255, 255, 255, 128, 300, 255};
    for (int i = 0; i < 6; ++i)
        o.a[kPolyAlpha][i] = alphas[i];
    o.bindAll(v);
    v.setupSuperBlit(nullptr, false);
    v.DrawSuperBlit();
    const uint32_t* t = words(v);
    auto grey = [](uint32_t a, uint32_t c) { return a << 24 | c << 16 | c << 8 | c; };
    EXPECT_EQ(t[0], grey(254, 100)) << "opaque: (s x 255 + t) >> 8";
    // Such a pixel has to be skipped, not blended: a target weight of 255 would give 199 x 255 >>
    // 8 = 198.
    EXPECT_EQ(t[1], grey(254, 199)) << "a sprite alpha of 0 leaves the target";
    EXPECT_EQ(t[2], grey(254, 149)) << "object alpha 128: (100 x 128 + 199 x 128) >> 8";
    EXPECT_EQ(t[3], grey(254, 100)) << "an object alpha above 255 counts as 255";
    // The combined alpha is 128 x 255 >> 8 = 127, which leaves the target a weight of 255 - 127 =
    // 128. The result is alpha 254 and grey 199.
    EXPECT_EQ(t[4], grey((128 * 255 + 254 * 128) >> 8, (100 * 255 + 199 * 128) >> 8));
    v.clearDestination();
    sprite->forget();
}

TEST(TQPolyObjectViewOffscreen, ModeSevenBlendsTheObjectColourByTheSpriteAlpha) {
    Scene s;
    // Both pixels are white and differ in alpha alone, so a difference in the result must come
    // from the alpha.
    CBitmap* sprite = sheet(*s.frame, 2, 1, [](long x, long) { return x == 0 ? 0xffffffffu : 0x00ffffffu; });
    TQPolyObjectView v({0, 0, 3, 1}, nullptr, 0, s.frame);
    v.spriteBitmap = sprite;
    v.mode = 7;
    Objects o;
    o.count = 2;
    o.set(0, 0, 0, 1, 1, 0, 0);
    o.set(1, 1, 0, 1, 1, 1, 0);
    o.a[kPolyRed][0] = 200, o.a[kPolyGreen][0] = 100, o.a[kPolyBlue][0] = 50;
    o.bindAll(v);
    v.setupSuperBlit(nullptr, false);
    v.DrawSuperBlit();
    const uint32_t* t = words(v);
    // e = 255 x 255 >> 8 = 254 over a cleared target.
    EXPECT_EQ(t[0], 254u << 24 | 198u << 16 | 99u << 8 | 49u);
    EXPECT_EQ(t[1], 0u);
    v.clearDestination();
    sprite->forget();
}

TEST(TQPolyObjectViewOffscreen, TheTargetIsShownAtTheViewAndAResizedViewKeepsItsImage) {
    Scene s;
    CBitmap* sprite = sheet(*s.frame, 4, 4, [](long, long) { return 0xffff0000u; });
    TQPolyObjectView v({100, 50, 140, 70}, nullptr, 0, s.frame);
    v.spriteBitmap = sprite;
    Objects o;
    o.count = 1;
    o.set(0, 10, 5, 4, 4);
    o.bindAll(v);
    v.setupSuperBlit(nullptr, false);
    COffscreenContext screen(s.frame, 200, 100, kBlackCColor);
    v.draw(&screen);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    // Target pixel (10, 5) lands at (100 + 10, 50 + 5). The neighbours to the left and above stay
    // black, because empty target pixels let the screen show through.
    EXPECT_NE(px[55 * 200 + 110], 0xff000000u);
    EXPECT_EQ(px[55 * 200 + 109], 0xff000000u);
    EXPECT_EQ(px[54 * 200 + 110], 0xff000000u);
    const uint32_t before = words(v)[5 * 44 + 10];
    ASSERT_NE(before, 0u);

    // The view grows to 60 x 30 while the target keeps its size, which is why the checks below
    // still use rows of 44.
    CRect bigger{100, 50, 160, 80};
    v.setViewSize(bigger);
    o.set(0, 20, 10, 4, 4);
    v.update(&screen);
    EXPECT_TRUE(v.redrawTarget);
    v.draw(&screen);
    EXPECT_EQ(words(v)[5 * 44 + 10], before) << "the old image stays";
    EXPECT_EQ(words(v)[10 * 44 + 20], 0u);
    v.clearDestination();
    sprite->forget();
}

TEST(TQPolyObjectViewOffscreen, AGroupRendersIntoOneTargetAndTheLastMemberShowsIt) {
    Scene s;
    CBitmap* sprite = sheet(*s.frame, 4, 4, [](long, long) { return 0xff00ff00u; });
    TQPolyGroup group;
    TQPolyObjectView a({0, 0, 20, 10}, nullptr, 0, s.frame), b({0, 0, 20, 10}, nullptr, 0, s.frame);
    Objects oa, ob;
    oa.count = ob.count = 1;
    oa.set(0, 1, 1, 2, 2);
    ob.set(0, 10, 1, 2, 2);
    // The group must be set before setupSuperBlit(), where the first view becomes the owner and
    // the next one takes over its target.
    for (auto* v : {&a, &b}) {
        v->spriteBitmap = sprite;
        v->group = &group;
    }
    oa.bindAll(a);
    ob.bindAll(b);
    a.setupSuperBlit(nullptr, false);
    b.setupSuperBlit(nullptr, false);
    EXPECT_EQ(group.owner, &a);
    EXPECT_EQ(group.memberCount, 2u);
    EXPECT_EQ(b.target, a.target);
    EXPECT_TRUE(b.sharedTarget);

    COffscreenContext screen(s.frame, 20, 10, kBlackCColor);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    // Set by hand, as the frame itself draws nothing here. Both draws see the same number, so b
    // adds to a's image instead of clearing it.
    s.frame->drawPassCounter = 7;
    a.draw(&screen);
    EXPECT_EQ(px[1 * 20 + 1], 0xff000000u) << "not the last member: nothing shown yet";
    b.draw(&screen);
    EXPECT_NE(px[1 * 20 + 1], 0xff000000u);
    EXPECT_NE(px[1 * 20 + 10], 0xff000000u);

    // The next pass clears the shared target first.
    s.frame->drawPassCounter = 8;
    // Moving a's object makes the clearing visible: its old place at (1, 1) must be empty, while
    // b's object is drawn again at (10, 1).
    oa.set(0, 5, 5, 2, 2);
    a.saveLocal();
    a.draw(&screen);
    b.draw(&screen);
    const uint32_t* t = words(a);
    EXPECT_EQ(t[1 * 24 + 1], 0u);
    EXPECT_NE(t[5 * 24 + 5], 0u);
    EXPECT_NE(t[1 * 24 + 10], 0u);
    // b borrows a's target, so it lets go before the owner does.
    b.clearDestination();
    a.clearDestination();
    sprite->forget();
}

TEST(TQPolyObjectViewOffscreen, ColourHelpersDivideByAlphaAndMix) {
    CColor c{100, 50, 20, 128};
    // For the first channel, 100 x 255 / 128 = 199, then 199 x 64 >> 8 = 49. The mask matters only
    // when a channel exceeds the alpha, which a premultiplied colour does not.
    TQPolyObjectView::setNewAlpha(c, 64);  // (v x 255 / 128 & 255) x 64 >> 8
    EXPECT_EQ(c, (CColor{49, 24, 9, 64}));
    CColor dest{0, 0, 200, 255}, src{128, 0, 0, 128};
    // The straight colours are weighted 128 to 127 and then multiplied by the new alpha: red 255 x
    // 128 >> 8 = 127 and 127 x 190 >> 8 = 94; blue 200 x 127 >> 8 = 99 and 99 x 190 >> 8 = 73.
    TQPolyObjectView::mixColor(dest, src);
    // src straight: 255, 0, 0; A = (128 x 128 + 255 x 127) >> 8 = 190
    EXPECT_EQ(dest, (CColor{94, 0, 73, 190}));
}
