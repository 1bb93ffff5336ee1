#pragma once
// Click areas that open something outside the plug-in through the frame: the product's manual
// folder (TQLocalLink) and a web address (TQWebLink). Both draw the view's background bitmap;
// the local link shows its second frame while pressed.
#include <string>

#include "gui/TQControl.h"

// The maker's web site, opened by a web link without an address of its own.
extern const char* const kTQMakerWebAddress;

class TQLocalLink : public TQControl {
public:
    // folderOnly does not change what a click opens; path is kept, not used for opening.
    TQLocalLink(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                const char* path, bool folderOnly);
    ~TQLocalLink() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    // A release inside the rectangle of a visible link opens the manual.
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;

    const std::string& getPath() const { return path; }
    bool isPressed() const { return pressed != 0; }

    VSTGUI::CBitmap* overBitmap = nullptr;  // drawn instead of the background while overFlag is set
    int overFlag = 0;

private:
    std::string path;
    unsigned char pressed = 0;
};

class TQWebLink : public TQControl {
public:
    enum eWeblinkType { kMakerSite = 1 };

    // Without an address the link opens the maker's web site.
    TQWebLink(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, const char* url);
    ~TQWebLink() override;

    // kMakerSite points the link at the maker's web site; other values change nothing.
    void setType(eWeblinkType type);
    void setMOver();

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    // Opens on the press itself; tracks nothing afterwards.
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;

    const std::string& getURL() const { return url; }
    bool isMouseOver() const { return mouseOver != 0; }

    VSTGUI::CBitmap* overBitmap = nullptr;  // drawn while the pointer is over the link

private:
    void over(int state);

    std::string url;
    int mouseOver = 0;
};
