#pragma once
// Static text: a caption in a vector font, as one line or as lines at a fixed pitch. It takes no
// mouse input.
#include <string>

#include "gui/TQControl.h"

class TQLabel : public TQControl {
public:
    TQLabel(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, const char* text,
            VSTGUI::CFontDesc* font, unsigned int fontSize, VSTGUI::CColor colour, unsigned int lineHeight,
            unsigned int alignment);

    void draw(VSTGUI::CDrawContext* context) override;

    std::string text;
    int32_t lineHeight;  // 0: one line
    int32_t alignment;   // a CHoriTxtAlign
};

// Draws text's lines (split at newlines and backslash-n), line i in rect's row i of lineHeight
// pixels, with the context's current font and colour. Each line is cut at 1023 bytes.
void drawMultiLineRegular(VSTGUI::CDrawContext* context, const char* text, int lineHeight, VSTGUI::CRect rect,
                          int alignment);
