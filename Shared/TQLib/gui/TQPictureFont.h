#pragma once
// A bitmap font: a vertical strip of glyph rows, one per character 32..126, each glyph with its
// own width. Measures text, places it left, centred or right and shortens a text that does not
// fit with ".." at its end or in its middle. Also the multi-line drawing helpers for the draw
// context's own fonts.
#include <cstdint>
#include <string>

#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

class TQPictureFont {
public:
    static constexpr int kGlyphs = 95;
    // Longest text (in bytes) that is shortened; longer ones are drawn as they are.
    static constexpr long kMaxCutLength = 127;

    TQPictureFont();
    virtual ~TQPictureFont() = default;

    // Sum of the glyph widths plus the effective spacing before every glyph.
    long getStringWidth(const char* text) const;
    // align: 0 left, 1 centred, 2 centred when narrower than rect, 3 right. cutMode: 0 never
    // shorten, 2 in the middle, any other at the end.
    void draw(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned align,
              bool centreVertically, int cutMode);
    void drawAlphaBlend(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned alpha,
                        bool centred, bool cutIfTooLong);
    // Each line (split at a newline or at backslash-n) into its own row lineHeight high.
    void drawMultiLine(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, int lineHeight, const char* text,
                       unsigned align, bool centreVertically, bool cut);
    // Shortens out, which holds a copy of text, until it is no wider than maxWidth (mode 2 in the
    // middle, other modes at the end). out never grows.
    void cutName(const char* text, char* out, unsigned long maxWidth, int mode);

    // Glyph index of a byte: bytes outside 32..126 use the "_" glyph.
    static int glyphOf(unsigned char c) { return c >= 32 && c <= 126 ? c - 32 : '_' - 32; }
    int spacing() const { return cutActive ? letterSpacing - cutReduction : letterSpacing; }

    VSTGUI::CBitmap* bitmap = nullptr;  // not owned
    int32_t glyphHeight = 10;
    uint8_t glyphWidths[kGlyphs];
    std::string name = "none";
    int32_t letterSpacing = 0;
    int32_t cutReduction = 0;
    bool transparent = false;
    bool cutActive = false;

private:
    void drawGlyphs(VSTGUI::CDrawContext* context, long x, long top, const char* text, int alpha);
};

// out = the first n bytes of text, "..", the last n bytes of text (n = 0: ".."); out holds at
// least 2n + 3 bytes and text at least n bytes.
void buildCutmode2String(const char* text, char* out, unsigned long n);
// Draws text's lines with the context's font. The widest line's overflow when one sticks out,
// else minus the smallest slack.
long drawMultiLineRegularFeedback(VSTGUI::CDrawContext* context, const char* text, int align, VSTGUI::CRect rect,
                                  int lineHeight);
// Draws text wrapped at spaces into rows lineHeight high; a word wider than the row is broken, at
// least one character a row.
void drawMultiLineAutoLineBreak(VSTGUI::CDrawContext* context, const char* text, int align, VSTGUI::CRect rect,
                                int lineHeight);
