/*
 * Checks the rectangle and colour value types against literal results. The rectangle tests treat
 * right and bottom as exclusive edges and pin how clipping, uniting and moving one corner behave
 * on empty or inverted input. The colour test fixes the memory layout as well as the values, since
 * it reads a colour back as one 32-bit word. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

using namespace VSTGUI;

TEST(CRect, PointInsideExcludesRightAndBottomEdges) {
    const CRect r{10, 20, 30, 40};
    struct Case {
        CPoint p;
        bool inside;
    };
    for (Case c : {Case{{10, 20}, true}, Case{{29, 39}, true}, Case{{30, 25}, false}, Case{{15, 40}, false},
                   Case{{9, 25}, false}, Case{{15, 19}, false}}) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(r.pointInside(c.p), c.inside);
    }
    EXPECT_TRUE((CRect{5, 5, 5, 10}).isEmpty());  // right = left
    EXPECT_TRUE((CRect{0, 10, 5, 9}).isEmpty());  // bottom < top
    EXPECT_FALSE((CRect{0, 0, 1, 1}).isEmpty());
}

TEST(CRect, BoundNeverInvertsAndUniteTakesEmptyRectangles) {
    struct Case {
        CRect a, b, bound, unite;
    };
    // First case: the left edge becomes max(0, 200) = 200 and the right min(100, 300) = 100, which
    // is then raised to 200, so disjoint input gives an empty rectangle. An empty rectangle still
    // counts in a union: {0, 0, 0, 0} pulls the second one out to the origin.
    for (Case c : {
             Case{{0, 0, 100, 100}, {200, 200, 300, 300}, {200, 200, 200, 200}, {0, 0, 300, 300}},
             Case{{10, 10, 20, 20}, {0, 0, 0, 0}, {10, 10, 10, 10}, {0, 0, 20, 20}},
             Case{{0, 0, 50, 50}, {25, -10, 75, 30}, {25, 0, 50, 30}, {0, -10, 75, 50}},
             Case{{300, 300, 400, 400}, {0, 0, 100, 100}, {300, 300, 300, 300}, {0, 0, 400, 400}},
         }) {
        CRect bounded = c.a;
        bounded.bound(c.b);
        EXPECT_EQ(bounded, c.bound);
        EXPECT_GE(bounded.right, bounded.left);
        EXPECT_GE(bounded.bottom, bounded.top);
        CRect united = c.a;
        united.unite(c.b);
        EXPECT_EQ(united, c.unite);
    }
}

TEST(CRect, CornersAndSize) {
    CRect r{1, 2, 11, 22};
    EXPECT_EQ(r.getTopRight().x, 11);
    EXPECT_EQ(r.getBottomLeft().y, 22);
    r.setSize({5, 6});
    // The top left corner stays: 1 + 5 = 6 and 2 + 6 = 8.
    EXPECT_EQ(r, (CRect{1, 2, 6, 8}));
    r.setBottomRight({0, 0});
    EXPECT_EQ(r.getSize().x, -1);  // inverted: negative extent
    EXPECT_EQ(r.getSize().y, -2);
    r.setTopLeft({-3, -4});
    EXPECT_EQ(r, (CRect{-3, -4, 0, 0}));
}

TEST(CColor, ByteOrderConstantsAndEquality) {
    std::uint32_t word = 0;
    const CColor c{0x11, 0x22, 0x33, 0x44};
    std::memcpy(&word, &c, 4);
    EXPECT_EQ(word, 0x44332211u);  // red is the lowest byte of the little-endian word
    EXPECT_EQ(kTransparentCColor, (CColor{255, 255, 255, 0}));
    EXPECT_EQ(kGreyCColor, (CColor{127, 127, 127, 255}));
    EXPECT_EQ(kTQBlue, (CColor{128, 179, 179, 0}));
    EXPECT_EQ(kDarkOrange.alpha, 0);
    EXPECT_EQ(kTQInvalidColor, (CColor{1, 1, 1, 0}));
    // The first three differ from the invalid colour in one component each, so equality has to
    // compare alpha too.
    for (CColor other : {CColor{1, 1, 1, 255}, CColor{1, 1, 0, 0}, CColor{0, 1, 1, 0}, kTransparentCColor})
        EXPECT_NE(kTQInvalidColor, other);
}
