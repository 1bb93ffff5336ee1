/*
 * Draws a caption with the label's own font and colour, either directly as one line or through
 * drawMultiLineRegular when a line height is set. That function leaves font and colour alone, so
 * the caller has to set them on the context first, as draw does.
 */
#include "gui/TQLabel.h"

#include "foundation/TQTextHelpers.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

TQLabel::TQLabel(const CRect& size, CControlListener* listener, int tag, TQFrame* frame, const char* caption,
                 CFontDesc* labelFont, unsigned int labelFontSize, CColor colour, unsigned int pitch,
                 unsigned int align)
    : TQControl(size, listener, tag, frame), text(caption ? caption : ""), lineHeight(int32_t(pitch)),
      alignment(int32_t(align)) {
    font = labelFont;
    fontSize = int32_t(labelFontSize);
    fontColor = colour;
    setMouseEnabled(false);
}

void TQLabel::draw(CDrawContext* context) {
    if (!context)
        return;
    if (!isVisible() && font)
        return;
    context->setFont(font, fontSize, -1);
    context->setFontColor(fontColor);
    if (lineHeight == 0) {
        // The single line starts one pixel in from the left edge; the multi-line path uses the
        // full rectangle.
        const CRect r{size.left + 1, size.top, size.right, size.bottom};
        context->drawString(text.c_str(), r, 0, static_cast<CHoriTxtAlign>(alignment));
        return;
    }
    drawMultiLineRegular(context, text.c_str(), lineHeight, size, alignment);
}

void drawMultiLineRegular(CDrawContext* context, const char* text, int lineHeight, CRect rect, int alignment) {
    if (!context || !text)
        return;
    // With top 10 and lineHeight 12 the rows are 10 to 22, 22 to 34 and so on. Rows are not
    // checked against rect.bottom, so a long text runs on below it.
    CRect line{rect.left, rect.top, rect.right, rect.top + lineHeight};
    const unsigned count = getnumLineBreaks(text);
    // getLine is not told the buffer's size, so this must stay large enough for its longest line
    // and the terminator.
    char buffer[1024];
    // Indexes 0 to the line count inclusive: the last finds no line and only moves the row.
    for (unsigned i = 0; i <= count; ++i) {
        if (getLine(i, buffer, text))
            context->drawString(buffer, line, 0, static_cast<CHoriTxtAlign>(alignment));
        line.top += lineHeight;
        line.bottom += lineHeight;
    }
}
