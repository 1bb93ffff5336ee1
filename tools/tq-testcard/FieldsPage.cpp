// The test card page of the text and list controls: a bound text field, the tempo field, the
// folder path display and selector, a list view with its scroll bar, a dialog panel, and a
// native text field's layer composited above them.
#include <memory>
#include <string>

#include "Card.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/Layer.h"
#include "Platform/view/TextEditor.h"
#include "foundation/TQSystemInfo.h"
#include "gui/TQFolderPath.h"
#include "gui/TQFrame.h"
#include "gui/TQListView.h"
#include "gui/TQPanels.h"
#include "gui/TQScrollbar.h"
#include "gui/TQTextEdit.h"

namespace testcard {

namespace {

// Both the page layout and the PNG size in writeFieldsPage come from these, so layer, frame and
// picture stay in step.
constexpr int kFieldsWidth = 760, kFieldsHeight = 420;
const CColor kInkColour{230, 236, 240, 255};

// Holds the data the controls work from. The text field keeps a pointer to bound, so the string
// has to live as long as the controls do, not just until buildFieldsPage returns.
struct FieldsFrame : TQFrame {
    using TQFrame::TQFrame;
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    std::string bound = "Warm pad";
};

// Works on any type with font, fontSize and fontColor members, and returns the pointer it was
// given, still of its own type, so a new control can be styled in the expression that creates it.
template <class T>
T* look(T* c, int size = 18) {
    c->font = gNormalFont;
    c->fontSize = size;
    c->fontColor = kInkColour;
    return c;
}

// The caller owns the returned frame and gives it up with forget().
FieldsFrame* buildFieldsPage() {
    auto* frame = new FieldsFrame({0, 0, kFieldsWidth, kFieldsHeight}, nullptr, nullptr);

    auto* text = look(new TQTextEdit({20, 20, 240, 44}, nullptr, 1, frame));
    text->textEdit.setFontColor(kInkColour);
    text->textEdit.setHoriAlign(kAlignLeft);
    text->boundText = &frame->bound;
    frame->addView(text);

    frame->info.applyTempo(123.456);
    auto* tempo = look(new TQBPMControl(frame->info, {260, 20, 360, 44}, 2, frame), 20);
    frame->addView(tempo);

    auto* display = look(new TQRegPathVisualizer({20, 70, 200, 92}, nullptr, 3, frame, "testcardpath"));
    // The sizeof bound holds only while path is a char array; a longer path would be cut to fit.
    // The same goes for the selector below.
    std::snprintf(display->path, sizeof display->path, "%s", "/Users/name/Documents/Presets/Strings");
    frame->addView(display);
    auto* selector = look(new TQFolderSelector({20, 100, 400, 122}, nullptr, 4, frame, "testcardpath"));
    std::snprintf(selector->path, sizeof selector->path, "%s", "/Users/name/Documents/Presets/Strings");
    frame->addView(selector);

    auto* list = new TQListView({420, 20, 620, 196}, nullptr, 5, frame, false, 14);
    list->color = {31, 42, 51, 255};
    look(list->detail, 16);
    // Twelve entries of 22 come to 264 pixels in a list 176 high, so only 8 fit and there is
    // something to scroll.
    list->detail->setEntryHeight(22);
    for (const char* name : {"Sine", "Triangle", "Saw", "Square", "Pulse", "Noise", "Sample and hold", "Random",
                             "Steps", "Ramp", "Envelope", "Follower"})
        list->detail->entries.push_back(name);
    list->scrollbar->color = {60, 70, 80, 255};
    // The entries were pushed straight into the vector, so this check comes after the last of
    // them, when the list has its full length.
    list->checkScrollbarVisibility();
    list->detail->scrollPosition = list->detail->absToRel(3);
    frame->addView(list);

    CRect panel{20, 220, 200, 300};
    auto* dialog = new TQDialog(panel, nullptr, 6, frame);
    frame->addView(dialog);
    return frame;
}

}  // namespace

int writeFieldsPage(const char* output, std::string* error) {
    auto root = platform::view::Layer::create();
    root->setFrame({0, 0, double(kFieldsWidth), double(kFieldsHeight)});
    root->setBackgroundColor(platform::graphics::Color{0.08f, 0.09f, 0.11f, 1});
    // The drawing context wraps the graphics context handed to this callback, so the page is
    // built, drawn and dropped inside it. A second call would start from a fresh page.
    root->setDrawCallback([](platform::view::Layer&, platform::graphics::Context& context) {
        FieldsFrame* frame = buildFieldsPage();
        auto* dc = new CDrawContext(frame, &context, nullptr);
        frame->draw(dc);
        dc->forget();
        frame->forget();
    });
    root->setNeedsDisplay();
    // A native text field being edited over the page, in its own layer above every other.
    platform::view::TextEditor field({240, 220, 200, 28}, false);
    field.setString("Edited text");
    field.font = *gNormalFont->getPlatformFont();
    field.font.size = 18;
    field.alignment = platform::view::TextAlignment::kRight;
    // Platform rectangles hold a width and a height where CRect holds right and bottom: this field
    // runs from x 240 to 440, clear of the dialog panel that ends at 200.
    field.layer()->setFrame(field.frame());
    field.layer()->setZPosition(100000);
    field.layer()->setNeedsDisplay();
    root->addSublayer(field.layer());
    platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    const bool written = compositor.writePng(*root, kFieldsWidth, kFieldsHeight, output, error);
    // The field is destroyed before root, which was declared earlier, so its layer is taken out of
    // the tree first. The result is kept in a variable so that this happens on failure too.
    field.layer()->removeFromSuperlayer();
    return written ? 0 : 1;
}

}  // namespace testcard
