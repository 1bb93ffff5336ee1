/*
 * Checks what a drawing context passes on to the platform graphics layer beneath it. The drawing
 * tests give it a recorder, set up state, clear the recorder, draw and compare the recorded lines;
 * the clear comes after the setup so that only the calls of interest remain. The context keeps its
 * own copy of colours, widths, font and pen position, which lets it skip repeated settings and
 * also work with no platform context at all. Text widths are compared between a Cairo context and
 * none, since both have to agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/RecordingContext.h"
#include "Support.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using platform::graphics::CairoContext;
using platform::graphics::RecordingContext;

TEST(CDrawContext, SettersReachThePlatformOnlyOnChange) {
    // The recorder lives outside the inner scope because the context's destructor still writes to
    // it, restoring both saves and then synchronizing.
    RecordingContext recording;
    {
        CDrawContext context(nullptr, &recording, nullptr);
        EXPECT_EQ(recording.calls(),
                  (std::vector<std::string>{"saveState", "setShouldAntialias 0", "saveState", "setStrokeColor 1 1 1 1",
                                            "setLineWidth 1", "setFillColor 0 0 0 1", "setShouldAntialias 0"}));
        recording.clear();
        // These four values repeat what the constructor has just set: white stroke, black fill,
        // width 1 and antialiasing off. Each setter compares with the stored state, so none of
        // them reaches the recorder.
        context.setFrameColor(kWhiteCColor);
        context.setFillColor(kBlackCColor);
        context.setLineWidth(1);
        context.setDrawMode(static_cast<CDrawMode>(0));
        EXPECT_TRUE(recording.calls().empty());
        // Colour bytes are divided by 255, so alpha 51 becomes 0.2; the digits after it are
        // single-precision rounding.
        context.setFillColor({255, 0, 0, 51});
        context.setDrawMode(kDrawModeAntialias);
        context.setLineWidth(2);
        EXPECT_EQ(recording.calls(), (std::vector<std::string>{"setFillColor 1 0 0 0.200000018", "setShouldAntialias 1",
                                                               "setLineWidth 2"}));
    }
    EXPECT_EQ(recording.saveDepth(), 0);  // both saves of the context are restored
    EXPECT_EQ(recording.calls().back(), "synchronize");
}

TEST(CDrawContext, RectanglesAreInsetByOnePixelAndShiftedForOddLines) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    struct Case {
        CRect rect;
        long lineWidth;
        CDrawStyle style;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             // A rectangle 10 wide and high comes out as 9 x 9 with its top moved from 10 to 11.
             // The next case has no width and stays at 0 instead of going to -1. Width 1 is odd
             // and shifts by half a pixel, width 2 does not, and an unknown style draws nothing.
             Case{{10, 10, 20, 20}, 1, kStyleFilled, {"translate 0.5 -0.5", "fillRect 10 11 9 9"}},
             Case{{10, 10, 10, 20}, 1, kStyleStroked, {"translate 0.5 -0.5", "strokeRect 10 11 0 9"}},
             Case{{0, 0, 4, 4}, 2, kStyleFilledStroked, {"fillRect 0 1 3 3", "strokeRect 0 1 3 3"}},
             Case{{0, 0, 4, 4}, 2, static_cast<CDrawStyle>(7), {}},
         }) {
        context.setLineWidth(c.lineWidth);
        recording.clear();
        context.drawRect(c.rect, c.style);
        EXPECT_EQ(vstguitest::only(recording.calls(), {"translate", "fillRect", "strokeRect"}), c.expected);
    }
    // The offset is added to each point, so (1, 2) becomes (101, 202). Dash and gap follow the
    // line width, 3 and 3 here, and the stored pen position already includes the offset, which is
    // why x reads 105.
    context.setOffset({100, 200});
    context.setLineStyle(kLineStyleOnOff);
    context.setLineWidth(3);
    recording.clear();
    context.moveTo({1, 2});
    context.lineTo({5, 2});
    EXPECT_EQ(
        vstguitest::only(recording.calls(), {"setLineDash", "translate", "moveTo", "addLineTo"}),
        (std::vector<std::string>{"setLineDash 0 3 3", "translate 0.5 -0.5", "moveTo 101 202", "addLineTo 105 202"}));
    EXPECT_EQ(context.getPenLocation().x, 105);
}

TEST(CDrawContext, FontsTextWidthAndTextEncoding) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    const long before = gNormalFont->getNbReference();
    // Size 0 and style -1 mean that the descriptor's own values are kept, so the context can hold
    // the shared font itself and adds one reference.
    context.setFont(gNormalFont, 0, -1);  // same size and style: the very font
    EXPECT_EQ(context.getFont(), gNormalFont);
    EXPECT_EQ(gNormalFont->getNbReference(), before + 1);
    // Another size cannot be set on the shared font without changing it for its other users. The
    // context holds a descriptor of its own instead and releases the shared one, so the count
    // returns to its start.
    context.setFont(gNormalFont, 14, -1);  // a new descriptor of size 14
    EXPECT_NE(context.getFont(), gNormalFont);
    EXPECT_EQ(context.getFont()->getSize(), 14);
    EXPECT_STREQ(context.getFont()->getName(), "Helvetica");
    EXPECT_EQ(gNormalFont->getNbReference(), before);
    // A null font leaves the current one in place, so the size stays 14.
    context.setFont(nullptr);
    EXPECT_EQ(context.getFont()->getSize(), 14);

    EXPECT_EQ(context.getStringWidthUTF8(nullptr), -1);
    EXPECT_EQ(context.getStringWidthUTF8("abc"), 21);   // 3 x 7
    EXPECT_EQ(context.getStringWidthUTF8("\xa5"), -1);  // not UTF-8
    recording.clear();
    // The byte 8e is not valid UTF-8 at this place, so drawing falls back to Mac Roman and sends
    // e-acute as the bytes c3 a9. Measuring has no such fallback and returns -1 for invalid text.
    context.drawStringUTF8("caf\x8e", CPoint{1, 2});  // Mac Roman e-acute
    EXPECT_EQ(vstguitest::only(recording.calls(), {"drawText"}),
              std::vector<std::string>{"drawText \"Helvetica\" 14 0 \"caf\xc3\xa9\" 1 2 1 1 1 1 0 0"});
    recording.clear();
    context.drawString(nullptr, CRect{0, 0, 10, 10});
    EXPECT_TRUE(recording.calls().empty());

    // Centred text wider than its rectangle starts left of it, clipped to the rectangle.
    recording.clear();
    // At 7 per character the text is 42 wide in a rectangle of 20, so x = 10 + (20 - 42) / 2 = -1.
    // The baseline is trunc(20 - 0.5 - 10 + 5.6) = 15.
    context.drawStringUTF8("abcdef", CRect{10, 0, 30, 20}, kAlignCenter);  // 42 wide
    EXPECT_EQ(vstguitest::only(recording.calls(), {"clipToRect", "drawText"}),
              (std::vector<std::string>{"clipToRect 10 0 20 20",
                                        "drawText \"Helvetica\" 14 0 \"abcdef\" -1 15 1 1 1 1 0 0"}));
}

TEST(CDrawContext, TheLibraryDefaultFontIsPlainArialAtTwelvePoints) {
    EXPECT_STREQ(gMyFont.getName(), "Arial");
    EXPECT_EQ(gMyFont.getSize(), 12);
    EXPECT_EQ(gMyFont.getStyle(), 0);
    const platform::graphics::FontChoice* font = gMyFont.getPlatformFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, "Arial");
    EXPECT_EQ(font->size, 12.0);
    EXPECT_EQ(font->traits, 0u);
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    context.setFont(&gMyFont, 0, -1);
    EXPECT_EQ(context.getFont(), &gMyFont);
    context.setFont(nullptr);
}

TEST(CDrawContext, BaselineUsesHalfTheHeightRoundedDownAndTruncatesTowardZero) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    // setFont() takes its own reference, so the creating one can be dropped at once; the later
    // tests hand over their fonts in the same way.
    auto* font = new CFontDesc("Helvetica", 14, 0);  // descent 2.8 in the recording model
    context.setFont(font);
    font->forget();
    context.setClipRect({-100, -100, 100, 100});
    struct Case {
        CRect rect;
        const char* baseline;
    };
    // y = trunc(bottom - 0.5 - (bottom - top) / 2 + (14 - 2.8) * 0.5)
    for (const Case& c : {Case{{0, 0, 10, 20}, "0 15"},      // 20 - 0.5 - 10 + 5.6 = 15.1
                          Case{{0, 0, 10, 21}, "0 16"},      // 21 - 0.5 - 10 + 5.6 = 16.1, not 15.6
                          Case{{0, -30, 10, -10}, "0 -14"},  // -14.9 truncates toward zero
                          Case{{0, 0, 10, 0}, "0 5"}}) {
        recording.clear();
        context.drawStringUTF8("a", c.rect, kAlignLeft);
        const auto drawn = vstguitest::only(recording.calls(), {"drawText"});
        ASSERT_EQ(drawn.size(), 1u);
        // The text in front and the space behind the numbers pin down both coordinates: without
        // that space, "0 5" would also match a baseline of 50.
        EXPECT_NE(drawn[0].find(std::string("\"a\" ") + c.baseline + " "), std::string::npos) << drawn[0];
    }
}

TEST(CDrawContext, WithoutAPlatformContextEveryCallOnlyChangesFields) {
    auto* context = new CDrawContext(nullptr, nullptr, nullptr);
    context->setFrameColor(kRedCColor);
    context->drawRect({0, 0, 5, 5}, kStyleFilled);
    context->drawStringUTF8("x", CRect{0, 0, 5, 5});
    context->moveTo({1, 1});
    // The pen position is a field of the context, so it moves to the end of the line even though
    // nothing can be drawn.
    context->lineTo({7, 8});
    EXPECT_EQ(context->getFrameColor(), kRedCColor);
    EXPECT_EQ(context->getPenLocation().x, 7);
    EXPECT_EQ(context->getPenLocation().y, 8);
    // Measuring is not drawing: the width is the one a cairo context gives.
    auto bitmap = CairoContext::createBitmap(8, 8);
    // The second context exists only as a reference for the width; its 8 x 8 bitmap does not limit
    // what can be measured.
    CDrawContext drawing(nullptr, bitmap.get(), nullptr);
    EXPECT_GT(context->getStringWidthUTF8("x"), 0);
    EXPECT_EQ(context->getStringWidthUTF8("x"), drawing.getStringWidthUTF8("x"));
    context->forget();
}

TEST(CDrawContext, WidthsWithAndWithoutAPlatformContextAgree) {
    auto bitmap = CairoContext::createBitmap(8, 8);
    CDrawContext drawing(nullptr, bitmap.get(), nullptr);
    CDrawContext measuring(nullptr, nullptr, nullptr);
    struct Font {
        const char* name;
        long size, style;
    };
    for (const Font& f : {Font{"TealFont-Regular", 16, 0}, Font{"TealFont-Bold", 13, 0},
                          Font{"Helvetica", 20, kFontItalic}, Font{"Lucida Grande", 9, kFontUnderline}}) {
        auto* font = new CFontDesc(f.name, f.size, f.style);
        drawing.setFont(font);
        measuring.setFont(font);
        font->forget();
        // Only the drawing context switches its mode, so the comparison also shows that
        // antialiasing does not alter a width.
        for (int antialias = 0; antialias < 2; ++antialias) {
            drawing.setDrawMode(antialias ? kDrawModeAntialias : static_cast<CDrawMode>(0));
            for (const char* text : {"", "W", "Grains and clouds", "caf\xc3\xa9 \xe2\x80\x94 1234567890"})
                EXPECT_EQ(measuring.getStringWidthUTF8(text), drawing.getStringWidthUTF8(text))
                    << f.name << " " << text;
        }
    }
    // Invalid UTF-8 still has no width.
    EXPECT_EQ(measuring.getStringWidthUTF8("caf\x8e"), -1);
    // A monospaced face: every character advances 1233/2048 em (DejaVu Sans Mono's advance width).
    auto* mono = new CFontDesc("DejaVu Sans Mono", 20, 0);
    // Rounding is done once, on the whole text. One character is 12.04 wide and gives 12, but 25
    // of them are 301.03 and give 301, not 25 x 12 = 300.
    measuring.setFont(mono);
    mono->forget();
    for (int n : {1, 4, 6, 7, 25}) {
        const long expected = static_cast<long>(std::floor(n * 1233.0 / 2048.0 * 20 + 0.5));
        EXPECT_EQ(measuring.getStringWidthUTF8(std::string(n, 'm').c_str()), expected) << n;
    }
}

TEST(CDrawContext, RotatedAndMultiLineTextFollowTheClipRectangle) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    context.setClipRect({10, 20, 50, 120});  // L 10, T 20, R 50, B 120
    struct Case {
        long style;
        std::vector<std::string> expected;
    };
    // Up: m = 40 / 2 - 100 / 2 + 10 = -20; translate (-20 - 20 + 0.5, -20 + 120).
    // Down: W = 40, k = 40 - 12 = 28; translate (100 * 0.5 + (68 * 0.5 + 30), 20 - 10).
    for (const Case& c : {
             // The translate values come from the clip rectangle alone; the point (3, 4) given to
             // the draw call does not enter them. When both rotation flags are set, the upward one
             // wins.
             Case{kFontRotateUp, {"translate -39.5 100", "rotate -1.57079633", "drawText"}},
             Case{kFontRotateDown, {"translate 114 10", "rotate 1.57079633", "drawText"}},
             Case{kFontRotateUp | kFontRotateDown, {"translate -39.5 100", "rotate -1.57079633", "drawText"}},
             Case{kFontMultiLine, {"drawTextInRect"}},
         }) {
        auto* font = new CFontDesc("Helvetica", 12, c.style);
        context.setFont(font);
        font->forget();
        recording.clear();
        context.drawStringUTF8("text", CPoint{3, 4});
        std::vector<std::string> got;
        // Lines of plain drawText are cut to their name, as only the transformations matter for
        // them. The filter goes by prefix and lets drawTextInRect through too, so the second rfind
        // test keeps that line whole for the check below.
        for (const auto& line : vstguitest::only(recording.calls(), {"translate", "rotate", "drawText"}))
            got.push_back(line.rfind("drawText", 0) == 0 && line.rfind("drawTextInRect", 0) != 0 ? "drawText" : line);
        // The text box has the clip's top and size, 20 and 40 x 100, but begins 5 pixels right of
        // its left edge, at 15 instead of 10.
        if (c.style == kFontMultiLine) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], "drawTextInRect \"Helvetica\" 12 0 \"text\" 15 20 40 100 1 1 1 1 0 0");
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(CDrawContext, ShapesFollowTheirArgumentRules) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    const CPoint segments[] = {{1, 2}, {5, 2}, {0, 0}, {0, 3}};
    const CPoint triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    struct Case {
        const char* what;
        std::function<void()> draw;
        // Coordinates include the offset (100, 200) set in the loop. The arc's rectangle of 21 x
        // 11 halves to 10 and 5 in integers, giving centre (110, 205) and scale 10 by 5. Its
        // angles are negated, so 0 to 90 degrees becomes -0 to -1.57 radians.
        std::vector<std::string> expected;
    };
    // The type is spelled out because the compiler cannot deduce it from nested braces that
    // contain lambdas.
    for (const Case& c : std::initializer_list<Case>{
             {"lines: one stroke call, half-pixel shift for width 1",
              [&] { context.drawLines(segments, 2); },
              {"translate 0.5 -0.5", "strokeLineSegments 101 202 105 202 100 200 100 203"}},
             {"polygon: dashed, closed, no shift",
              [&] {
                  context.setLineStyle(kLineStyleOnOff);
                  context.drawPolygon(triangle, 3, kStyleFilledStroked, true);
                  // Back to solid, because all cases share one context and a dashed style would
                  // carry over into the next.
                  context.setLineStyle(kLineStyleSolid);
              },
              {"setLineDash 0 1 1", "moveTo 100 200", "addLineTo 110 200", "addLineTo 105 208", "closePath",
               "drawPath fillStroke"}},
             {"ellipse: a unit circle scaled to the rectangle, never dashed",
              [&] {
                  // The dashed style is set on purpose: the expected list has no setLineDash,
                  // which shows that ellipses ignore it.
                  context.setLineStyle(kLineStyleOnOff);
                  context.drawEllipse({0, 0, 20, 10}, kStyleFilled);
                  context.setLineStyle(kLineStyleSolid);
              },
              {"translate 110 205", "scale 10 5", "moveTo 1 0", "addArc 0 0 1 0 6.28318531 0", "closePath",
               "drawPath fill"}},
             {"circle: radius half the width",
              [&] { context.drawEllipse({0, 0, 10, 10}, kStyleStroked); },
              {"moveTo 110 205", "addArc 105 205 5 0 6.28318531 0", "closePath", "drawPath stroke"}},
             {"arc: integer halves, rotated a quarter turn back, clockwise",
              [&] { context.drawArc({0, 0, 21, 11}, 0, 90, kStyleFilled); },
              {"translate 110 205", "scale 10 5", "rotate -1.57079633", "moveTo 1 -0", "addArc 0 0 1 -0 -1.57079633 1",
               "drawPath fill"}},
             {"flat ellipse and arc draw nothing",
              [&] {
                  context.drawEllipse({0, 0, 20, 0}, kStyleStroked);
                  // The width of 1 halves to 0 in integers, so this arc is as flat as the ellipse
                  // above it with its height of 0, and both are dropped before any transformation
                  // is sent.
                  context.drawArc({0, 0, 1, 11}, 0, 90, kStyleStroked);
              },
              {}},
         }) {
        context.setOffset({100, 200});
        recording.clear();
        c.draw();
        EXPECT_EQ(vstguitest::only(recording.calls(),
                                   std::initializer_list<const char*>{"setLineDash", "translate", "scale", "rotate",
                                                                      "moveTo", "addLineTo", "addArc", "closePath",
                                                                      "drawPath", "strokeLineSegments"}),
                  c.expected)
            << c.what;
        EXPECT_EQ(recording.saveDepth(), 2) << c.what;  // the context's own two saves only
    }
}

TEST(CDrawContext, PointsRoundedRectanglesAndDirectDrawingLeaveTheStateAsItWas) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    context.setLineWidth(3);
    context.setFrameColor(kRedCColor);
    recording.clear();
    // A point is a line one pixel long, from (4, 5) to (5, 5), drawn with width 1 in its own
    // colour. Colour and width are then put back, in the reverse of the order in which they were
    // set.
    context.drawPoint({4, 5}, kBlueCColor);
    EXPECT_EQ(vstguitest::only(recording.calls(), {"setLineWidth", "setStrokeColor", "moveTo", "addLineTo"}),
              (std::vector<std::string>{"setLineWidth 1", "setStrokeColor 0 0 1 1", "moveTo 4 5", "addLineTo 5 5",
                                        "setStrokeColor 1 0 0 1", "setLineWidth 3"}));
    EXPECT_EQ(context.getLineWidth(), 3);
    EXPECT_EQ(context.getFrameColor(), kRedCColor);

    // Bottom corners are always rounded, the top ones only on request.
    for (bool roundTop : {false, true}) {
        recording.clear();
        // The rectangle is given as origin and size, so x runs from 10 to 40 and y from 20 to 60.
        // With a radius of 4, straight edges stop 4 short of a rounded corner, for example at 36
        // and 56.
        recording.addPath(CDrawContext::roundedRect({10, 20, 30, 40}, 4, roundTop));
        // Without rounding at the top, the curve's end point equals its control point, (40, 20) on
        // the right and (10, 20) on the left, which leaves a square corner.
        const std::string top = roundTop ? "24" : "20", left = roundTop ? "14" : "10";
        EXPECT_EQ(recording.calls(),
                  (std::vector<std::string>{"moveTo 14 20", "addLineTo 36 20", "addQuadCurveTo 40 20 40 " + top,
                                            "addLineTo 40 56", "addQuadCurveTo 40 60 36 60", "addLineTo 14 60",
                                            "addQuadCurveTo 10 60 10 56", "addLineTo 10 24",
                                            "addQuadCurveTo 10 20 " + left + " 20"}));
    }

    context.setClipRect({1, 2, 11, 22});
    recording.clear();
    // The caller gets the platform context itself, already saved and clipped to 10 x 20 at (1, 2).
    // releaseCGContext() undoes that save, so each successful begin needs its release.
    platform::graphics::Context* direct = context.beginCGContext(false);
    ASSERT_EQ(direct, &recording);
    context.releaseCGContext(direct);
    EXPECT_EQ(recording.calls(), (std::vector<std::string>{"saveState", "clipToRect 1 2 10 20", "restoreState"}));
    // With no platform context both calls return null, so callers have to test the result before
    // drawing.
    CDrawContext without(nullptr, nullptr, nullptr);
    EXPECT_EQ(without.beginCGContext(true), nullptr);
    EXPECT_EQ(without.getCGImage(), nullptr);
}
