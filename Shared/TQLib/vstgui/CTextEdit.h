#pragma once
// A display control whose text the user edits in a native editor laid over it while it has the
// focus; losing the focus takes the text back, closes the editor and tells the listener when the
// text changed.
#include <cstddef>

#include "vstgui/CParamDisplay.h"

namespace VSTGUI {

extern const char* const kMsgLooseFocus;

using TextEditConvert = void (*)(char* text, char* out);
using TextEditConvert2 = void (*)(char* text, char* out, void* userData);
using TextChangedCallback = void (*)(const char* text, void* user);

class CTextEdit : public CParamDisplay {
public:
    static constexpr std::size_t kTextSize = 4096;  // terminator included

    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, long style = 0);
    CTextEdit(const CTextEdit& other);
    ~CTextEdit() override;

    void draw(CDrawContext* context) override;
    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override;
    // Stores the size even before the frame has its native view; the open editor follows it.
    void setViewSize(CRect& rect, bool invalid = true) override;
    void parentSizeChanged() override;
    void looseFocus() override;
    void takeFocus() override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    virtual void setText(const char* text);
    // Copies the text into out (capacity bytes, cut at a character boundary when it does not fit).
    virtual void getText(char* out, std::size_t capacity) const;
    virtual const char* getText() const { return text; }
    virtual void setTextEditConvert(TextEditConvert convert) { editConvert = convert; }
    virtual void setTextEditConvert(TextEditConvert2 convert, void* data) {
        editConvert2 = convert;
        userData = data;
    }
    virtual void textChanged(const char* text);

    bool isEditing() const { return platformControl != nullptr; }
    void* getPlatformControl() const { return platformControl; }

    void* platformControl = nullptr;
    bool editEnded = false;
    bool multiLine = false;
    void* textChangedUser = nullptr;
    TextChangedCallback textChangedCallback = nullptr;

protected:
    void copyText(const char* from);
    bool hasNativeView() const;

    char text[kTextSize] = {};
    TextEditConvert editConvert = nullptr;
    TextEditConvert2 editConvert2 = nullptr;
};

// The longest prefix of text (length bytes) that ends on a UTF-8 character boundary and has at
// most limit bytes.
std::size_t utf8Prefix(const char* text, std::size_t length, std::size_t limit);

}  // namespace VSTGUI
