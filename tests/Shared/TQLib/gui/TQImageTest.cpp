// The image: its place, size, source offset and alpha following cells, the draw choices (blend,
// keyed, tiled, plain) in whole and in part, hovering, clicks and notification; the background
// image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQImage.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// A bitmap that writes each draw as "kind left top right bottom from x y [alpha]".
class LogBitmap : public CBitmap {
public:
    explicit LogBitmap(const char* name) : name(name) {}
    // Each drawing method logs its own word, which lets a test see which way of drawing the image
    // chose. The context is ignored, so the tests can pass null for it.
    void draw(CDrawContext*, CRect& r, const CPoint& o) override { put("draw", r, o); }
    void drawTransparent(CDrawContext*, CRect& r, const CPoint& o) override { put("keyed", r, o); }
    void drawAlphaBlend(CDrawContext*, CRect& r, const CPoint& o, unsigned char alpha) override {
        put("blend", r, o, " alpha " + std::to_string(alpha));
    }
    // Swapping empties the log, so each call returns just the draws made since the one before.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    std::string name;
    Log log;

private:
    void put(const char* kind, const CRect& r, const CPoint& o, const std::string& extra = "") {
        log.push_back(name + " " + kind + " " + text(r) + " from " + xy(o) + extra);
    }
};

// An image that logs what it invalidates.
class LoggedImage : public TQImage {
public:
    using TQImage::TQImage;
    // The rectangle is recorded and not passed on to the base class, so the log holds exactly what
    // the image asked to have redrawn.
    void invalidRect(CRect r) override { invalid.push_back(text(r)); }
    Log invalid;
};

// Records the messages it is sent and marks those that arrive without a sender, so a bare
// "mousedown" also proves that the sender was given.
struct Target : CBaseObject {
    long notify(CBaseObject* sender, const char* message) override {
        heard.push_back(std::string(message) + (sender ? "" : " without sender"));
        return 0;
    }
    Log heard;
};

// An image at {100, 50, 200, 80} whose place, size and source cells point at the floats of this
// scene. A test writes a float and calls update to make the image follow. The alpha cell stays
// unconnected here, since having one affects how the image is drawn; tests that need it connect it
// themselves.
struct ImageScene : Scene {
    LogBitmap normal{"normal"};
    LogBitmap hover{"hover"};
    LoggedImage* image = new LoggedImage({100, 50, 200, 80}, nullptr, 5, frame, &normal, nullptr);
    float x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0, alpha = 0;
    ImageScene() {
        image->xValue = &x;
        image->yValue = &y;
        image->widthValue = &width;
        image->heightValue = &height;
        image->sourceXValue = &sourceX;
        image->sourceYValue = &sourceY;
    }
    // The image is never added to the frame, so the scene has to release it. This body runs before
    // the members and the base are destroyed, so the bitmaps and the frame still exist at that
    // point.
    ~ImageScene() { image->forget(); }
    Log drawn() {
        image->draw(nullptr);
        return normal.take();
    }
};

}  // namespace

TEST(TQImage, StartsOnTheSharedZeroCellWithoutTakingTheMouse) {
    Scene s;
    LogBitmap only("only");
    TQImage image({0, 0, 10, 10}, nullptr, 1, s.frame, nullptr, &only);
    EXPECT_EQ(image.bitmap, &only);  // the hover bitmap stands in for a missing one
    EXPECT_EQ(image.type, kTQControlImage);
    EXPECT_FALSE(image.getMouseEnabled());
    EXPECT_EQ(*TQImage::getZeroFloat(), 0.0f);
    // An unconnected cell reads as zero, which means no shift, no stretch and no source offset.
    // Alpha is the exception: it starts as null, because "no alpha cell" must differ from an alpha
    // of zero.
    for (float* cell :
         {image.xValue, image.yValue, image.widthValue, image.heightValue, image.sourceXValue, image.sourceYValue})
        EXPECT_EQ(cell, TQImage::getZeroFloat());
    EXPECT_EQ(image.alphaValue, nullptr);
    EXPECT_EQ(image.getBaseRect(), &image.baseRect);
}

TEST(TQImage, CellsMoveAndStretchTheViewFromItsBase) {
    // The left and top edges move by the truncated x and y, while the right and bottom edges move
    // by the truncated sums x + width and y + height. In the fourth case the left edge is 100 - 20
    // = 80, the right 200 + (-20 + 40) = 220, the top 50 + 5 = 55 and the bottom 80 + (5 - 10) =
    // 75.
    const struct {
        float x, y, width, height;
        CRect expected;
    } cases[] = {
        {10.7f, 0, 5.2f, 0, {110, 50, 215, 80}},  // the right edge takes trunc(x + width) = 15
        {0.6f, 0, 0.6f, 0, {100, 50, 201, 80}},   // not trunc(x) + trunc(width) = 0
        {0, -3.5f, 0, 2.9f, {100, 47, 200, 80}},  // toward zero: -3, and trunc(-0.6) = 0
        {-20, 5, 40, -10, {80, 55, 220, 75}},
        {3, 0, std::nanf(""), 0, {103, 50, 200, 80}},  // x + width not a number: counts as 0
    };
    for (const auto& c : cases) {
        ImageScene s;
        s.x = c.x, s.y = c.y, s.width = c.width, s.height = c.height;
        s.image->update(nullptr);
        EXPECT_EQ(text(s.image->getViewSize()), text(c.expected))
            << c.x << " " << c.y << " " << c.width << " " << c.height;
        EXPECT_EQ(text(s.image->getMouseableArea()), text(c.expected));
        // The base must stay as it was. If the result were written back to it, every update would
        // add the cells once more and the image would drift.
        EXPECT_EQ(text(s.image->baseRect), "100 50 200 80");
    }
}

TEST(TQImage, AMoveInvalidatesBothPlacesAndSetViewSizeKeepsTheCells) {
    ImageScene s;
    s.x = 10.7f;
    s.width = 5.2f;
    s.image->update(nullptr);
    // Drops what the first move invalidated, so that the log below holds the way back alone.
    s.image->invalid.clear();
    s.x = 0;
    s.width = 0;
    s.image->update(nullptr);
    EXPECT_EQ(text(s.image->getViewSize()), "100 50 200 80");
    EXPECT_EQ(s.image->invalid, (Log{"99 49 216 81"}));  // the union of both, one pixel wider
    s.image->update(nullptr);
    EXPECT_EQ(s.image->invalid.size(), 1u);  // nothing changed, nothing invalidated

    // The view follows its anchor: setViewSize alone does not move it...
    s.x = 10;
    s.image->mouseMarginLeft = 3;
    CRect elsewhere{0, 0, 50, 20};
    // The given rectangle is ignored: the view is worked out again from the base and the cells,
    // 100 + 10 = 110, without a call to update. The mouse area then reaches 3 pixels further left,
    // to 107.
    s.image->setViewSize(elsewhere);
    EXPECT_EQ(text(s.image->getViewSize()), "110 50 210 80");
    EXPECT_EQ(text(s.image->getMouseableArea()), "107 50 210 80");
    // ...setViewAndMouseSize moves the anchor and the cells are added to it...
    s.image->setViewAndMouseSize({10, 10, 30, 20});
    EXPECT_EQ(text(s.image->baseRect), "10 10 30 20");
    EXPECT_EQ(text(s.image->getViewSize()), "20 10 40 20");
    // ...and a frozen or hidden image does not follow its cells.
    s.image->frozen = true;
    // The cell changes while the image is frozen and is not lost: the first update after the image
    // is both unfrozen and visible again takes the view back to its base.
    s.x = 0;
    s.image->update(nullptr);
    EXPECT_EQ(text(s.image->getViewSize()), "20 10 40 20");
    s.image->frozen = false;
    s.image->setVisible(false);
    s.image->update(nullptr);
    EXPECT_EQ(text(s.image->getViewSize()), "20 10 40 20");
    s.image->setVisible(true);
    s.image->update(nullptr);
    EXPECT_EQ(text(s.image->getViewSize()), "10 10 30 20");
}

TEST(TQImage, SourceCellsPickTheFrameAndANegativeOneHides) {
    ImageScene s;
    // Source cells are truncated like the place cells, so 61.9 starts at row 61 of the bitmap and
    // not at 62.
    s.sourceY = 61.9f;
    s.image->update(nullptr);
    EXPECT_TRUE(s.image->isDirty());
    EXPECT_EQ(s.drawn(), (Log{"normal draw 100 50 200 80 from 0,61"}));
    s.image->setDirty(false);
    // A second update with the same cells must leave the image clean; otherwise it would be
    // redrawn on every pass.
    s.image->update(nullptr);
    EXPECT_FALSE(s.image->isDirty());

    s.sourceX = -1;
    s.image->update(nullptr);
    // Hiding must mark the image dirty as well, since the picture drawn earlier is still on the
    // screen.
    EXPECT_TRUE(s.image->isDirty());
    EXPECT_EQ(s.drawn(), Log{});
    // The rectangle covers the whole image, so an empty log can come only from the negative source
    // cell and not from a missed overlap.
    s.image->drawRect(nullptr, {0, 0, 400, 300});
    EXPECT_EQ(s.normal.take(), Log{});
    s.sourceX = 0.5f;  // truncates to 0: shown again
    s.image->update(nullptr);
    EXPECT_EQ(s.drawn(), (Log{"normal draw 100 50 200 80 from 0,61"}));
}

TEST(TQImage, DrawChoosesBlendKeyedTiledOrPlain) {
    // The cases fix the order of choice. Blending needs both its flag and a cell and wins over
    // everything else; then comes the keyed draw, then tiling with a pitch above zero, and last
    // the plain draw. The first case sets all of them at once to show that blending wins.
    const struct {
        const char* name;
        bool alphaBlend, alphaCell, keyed;
        int tile;
        Log expected;
    } cases[] = {
        {"blend", true, true, true, 30, {"normal blend 100 50 200 80 from 4,2 alpha 44"}},  // 300 & 255
        {"blend needs its cell", true, false, true, 0, {"normal keyed 100 50 200 80 from 4,2"}},
        {"keyed", false, true, true, 30, {"normal keyed 100 50 200 80 from 4,2"}},
        {"tiled",
         false,
         false,
         false,
         30,
         {"normal draw 100 50 130 80 from 4,2", "normal draw 130 50 160 80 from 4,2",
          "normal draw 160 50 190 80 from 4,2", "normal draw 190 50 200 80 from 4,2"}},
        {"negative pitch", false, false, false, -30, {"normal draw 100 50 200 80 from 4,2"}},
        {"plain", false, false, false, 0, {"normal draw 100 50 200 80 from 4,2"}},
    };
    for (const auto& c : cases) {
        ImageScene s;
        s.sourceX = 4;
        s.sourceY = 2;
        // The value is truncated to 300 and only its low eight bits are kept, 300 - 256 = 44. A
        // cell above 255 therefore wraps round instead of stopping at full opacity.
        s.alpha = 300.9f;
        s.image->alphaBlend = c.alphaBlend;
        if (c.alphaCell)
            s.image->alphaValue = &s.alpha;
        s.image->setTransparency(c.keyed);
        // With a pitch of 30 the 100 pixel wide view takes tiles at 100, 130, 160 and 190. The
        // last is cut to 10 pixels at the right edge, and every tile starts from the same source
        // offset.
        s.image->tileWidth = c.tile;
        s.image->update(nullptr);
        EXPECT_EQ(s.drawn(), c.expected) << c.name;
    }
}

TEST(TQImage, DrawRectShowsThePartOfTheWholePicture) {
    ImageScene s;
    s.sourceX = 5;
    s.sourceY = 2;
    s.image->update(nullptr);
    // The overlap with the view is {140, 50, 200, 60}. It begins 40 pixels right of the view's
    // edge, so the source moves from 5 to 45; the top edge is unchanged and the source row stays
    // 2.
    s.image->drawRect(nullptr, {140, 0, 300, 60});
    EXPECT_EQ(s.normal.take(), (Log{"normal draw 140 50 200 60 from 45,2"}));
    s.image->drawRect(nullptr, {0, 0, 100, 300});  // touches the left edge only
    EXPECT_EQ(s.normal.take(), Log{});

    // Tiles keep the places and offsets of a whole draw.
    s.image->tileWidth = 30;
    // The first tile, 100 to 130, is not touched. The second starts at 130, so drawing from 140
    // reads the source at 5 + 10 = 15, while later tiles begin at their own left edge and read
    // from 5. All of them start 5 rows down, at 2 + 5 = 7.
    s.image->drawRect(nullptr, {140, 55, 300, 60});
    EXPECT_EQ(s.normal.take(), (Log{"normal draw 140 55 160 60 from 15,7", "normal draw 160 55 190 60 from 5,7",
                                    "normal draw 190 55 200 60 from 5,7"}));
    s.image->tileWidth = 0;
    s.alpha = 128;
    s.image->alphaValue = &s.alpha;
    s.image->alphaBlend = true;
    // No update runs after the alpha cell is connected, so the draw has to read the cell itself.
    // The source is 5 + 50 = 55 and 2 + 10 = 12.
    s.image->drawRect(nullptr, {150, 60, 160, 70});
    EXPECT_EQ(s.normal.take(), (Log{"normal blend 150 60 160 70 from 55,12 alpha 128"}));
}

TEST(TQImage, HoverSwapsTheBitmapAndMarksDirtyOnlyWithOne) {
    ImageScene s;
    CPoint p{150, 60};
    s.image->setDirty(false);
    EXPECT_EQ(s.image->onMouseEntered(p, 0), kMouseHandled);
    EXPECT_TRUE(s.image->hovering);
    // Without a hover bitmap the picture looks the same either way, so the state changes but no
    // redraw is asked for.
    EXPECT_FALSE(s.image->isDirty());
    s.image->hoverBitmap = &s.hover;
    s.image->onMouseEntered(p, 0);
    EXPECT_TRUE(s.image->isDirty());
    s.image->draw(nullptr);
    EXPECT_EQ(s.hover.take(), (Log{"hover draw 100 50 200 80 from 0,0"}));
    s.image->setDirty(false);
    EXPECT_EQ(s.image->onMouseExited(p, 0), kMouseHandled);
    EXPECT_FALSE(s.image->hovering);
    EXPECT_TRUE(s.image->isDirty());
    EXPECT_EQ(s.drawn(), (Log{"normal draw 100 50 200 80 from 0,0"}));
}

TEST(TQImage, OnlyAMouseActiveImageTakesClicksAndTellsItsTarget) {
    ImageScene s;
    Target target;
    s.image->notifyTarget = &target;
    // The first point is the bottom right corner itself, the second lies one pixel beyond the
    // right edge.
    CPoint in{200, 80}, out{201, 60};
    EXPECT_FALSE(s.image->hitTest(in));
    EXPECT_EQ(s.image->onMouseDown(in, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(target.heard, Log{});

    s.image->mouseActive = true;
    EXPECT_TRUE(s.image->hitTest(in));  // edges included
    EXPECT_FALSE(s.image->hitTest(out));
    EXPECT_EQ(s.image->onMouseDown(out, kMouseLeft, 0), kMouseNotHandled);
    const float before = s.image->getValue();
    EXPECT_EQ(s.image->onMouseDown(in, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(target.heard, (Log{"mousedown"}));
    // A click is reported to the target as a message and must leave the control's value alone.
    EXPECT_EQ(s.image->getValue(), before);
    s.image->notifyTarget = nullptr;
    EXPECT_EQ(s.image->onMouseDown(in, kMouseLeft, 0), kMouseHandled);  // handled without a target too
}

TEST(TQImage, InAContainerAClickReachesTheImageOnlyWhenItIsActive) {
    Scene s;
    auto* box = new TQViewContainer({0, 0, 200, 200}, nullptr, 0, s.frame);
    auto* behind = new Probe("behind", {0, 0, 100, 100}, s.frame, s.log);
    LogBitmap bitmap("b");
    auto* image = new TQImage({0, 0, 50, 50}, nullptr, 9, s.frame, &bitmap, nullptr);
    Target target;
    image->notifyTarget = &target;
    box->addControl(behind, 0, 0);
    // Added last, the image lies above "behind", and the point {30, 30} is inside both. Which of
    // them hears the click therefore depends on mouseActive alone.
    box->addControl(image, 10, 10);
    s.frame->addView(box);
    // Without this the next update would work from the old base and put the image back at the
    // container's corner.
    EXPECT_EQ(text(image->baseRect), "10 10 60 60");  // the container moved the anchor along
    s.down({30, 30});
    s.up({30, 30});
    EXPECT_EQ(target.heard, Log{});
    EXPECT_EQ(s.take().front(), "behind down 30,30 #0");
    image->mouseActive = true;
    s.down({30, 30});
    s.up({30, 30});
    EXPECT_EQ(target.heard, (Log{"mousedown"}));
    // Neither the press nor the release may leak through to the view below once the image has
    // taken the click.
    EXPECT_EQ(s.take().size(), 0u);
}

TEST(TQBackgroundImage, DrawsItsBackgroundAtTheOffsetAndPassesClicks) {
    Scene s;
    auto* bitmap = new LogBitmap("bg");
    auto* image = new TQBackgroundImage({10, 20, 60, 50}, nullptr, 3, s.frame, bitmap);
    image->offset = {7, 9};
    image->draw(nullptr);
    // The overlap is {30, 20, 60, 40}, 20 pixels in from the left edge, so the source goes from 7
    // to 27 while the row stays 9.
    image->drawRect(nullptr, {30, 0, 100, 40});
    EXPECT_EQ(bitmap->take(), (Log{"bg draw 10 20 60 50 from 7,9", "bg draw 30 20 60 40 from 27,9"}));
    image->setVisible(false);
    image->draw(nullptr);
    EXPECT_EQ(bitmap->take(), Log{});
    CPoint p{20, 30};
    // The point is inside the image, yet the press is refused, which leaves it free for another
    // view.
    EXPECT_EQ(image->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    // The image was never added to the frame, so the test releases it, and it does so before
    // giving up its own reference to the bitmap that the image uses.
    image->forget();
    bitmap->forget();
}
