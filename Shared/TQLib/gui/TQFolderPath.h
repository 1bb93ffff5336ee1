#pragma once
// Controls that show a folder path kept in the settings under a key: a display that shortens the
// path from the left so that the folder's own name stays visible, and a selector that lets the
// user choose another folder, stores it and tells its listener.
#include <string>

#include "gui/TQControl.h"

class TQPictureFont;

// The longest tail of path, after "..", that fits into rect's width (measured with the context's
// current font: narrower than the width; or with the picture font: no wider); the whole path when
// it fits or when no tail fits.
std::string cutStringReverseFolder(const char* path, VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect);
std::string cutStringReverseFolder(const char* path, TQPictureFont* font, const VSTGUI::CRect& rect);

class TQRegPathBase : public TQControl {
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kPathSize = 512;

    TQRegPathBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                  const char* key);

    char key[kKeySize] = {};
    char path[kPathSize] = {};

protected:
    void drawBackground(VSTGUI::CDrawContext* context);
};

class TQRegPathVisualizer : public TQRegPathBase {
public:
    using TQRegPathBase::TQRegPathBase;
    void draw(VSTGUI::CDrawContext* context) override;
};

class TQFolderSelector : public TQRegPathBase {
public:
    using TQRegPathBase::TQRegPathBase;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
};
