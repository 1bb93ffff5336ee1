// The test card page of the option menu: a frame with an open menu (nine-part list background
// from generated pieces, numbered rows, the hovered row highlighted, sub-menu markers) and an open
// sub-menu that scrolls.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Card.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQScrollbar.h"

namespace testcard {

namespace {

constexpr std::uint32_t kClear = 0, kRim = 0xff8fa3b0, kBody = 0xff1f2a33;

// The eight pieces of a rounded dark panel with a light rim: corners of 8 x 8, edges 8 long.
std::vector<CBitmap*> panelPieces(CFrame& frame) {
    auto corner = [&](bool right, bool bottom) {
        return pixelBitmap(frame, 8, 8, [=](long x, long y) -> std::uint32_t {
            const double cx = right ? -0.5 : 7.5, cy = bottom ? -0.5 : 7.5;
            const double d = std::hypot(x - cx, y - cy);
            return d > 7.5 ? kClear : d > 6 ? kRim : kBody;
        });
    };
    auto horizontal = [&](bool bottom) {
        return pixelBitmap(frame, 8, 8,
                           [=](long, long y) -> std::uint32_t { return (bottom ? 7 - y : y) < 2 ? kRim : kBody; });
    };
    auto vertical = [&](bool right) {
        return pixelBitmap(frame, 8, 8,
                           [=](long x, long) -> std::uint32_t { return (right ? 7 - x : x) < 2 ? kRim : kBody; });
    };
    return {corner(false, false), corner(true, false), horizontal(false), corner(false, true),
            corner(true, true),   horizontal(true),    vertical(false),   vertical(true)};
}

void look(TQOptionMenu* m, const std::vector<CBitmap*>& pieces) {
    m->font = gNormalFont;
    m->fontSize = 22;
    m->rowSpaceAbove = 2;
    m->rowSpaceBelow = 4;
    m->padTop = 8, m->padBottom = 8, m->padLeft = 10, m->padRight = 10;
    m->fontColor = {220, 228, 235, 255};
    m->highlightColor = {0, 170, 170, 255};
    m->highlightTextColor = {10, 20, 30, 255};
    m->scrollbarColor = {40, 50, 60, 255};
    m->scrollbarThumbColor = {230, 140, 0, 255};
    m->listBackground.init({31, 42, 51, 255}, pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5],
                           pieces[6], pieces[7], nullptr, false);
}

// A frame that releases the generated pieces with itself.
class MenuFrame : public TQFrame {
public:
    using TQFrame::TQFrame;
    ~MenuFrame() override {
        for (CBitmap* b : pieces)
            b->forget();
    }
    std::vector<CBitmap*> pieces;
};

}  // namespace

TQFrame* buildMenuPage() {
    auto* frame = new MenuFrame({0, 0, kMenuWidth, kMenuHeight}, nullptr, nullptr);
    frame->pieces = panelPieces(*frame);

    auto* menu = new TQOptionMenu({20, 20, 200, 50}, nullptr, 1, frame, nullptr, kTQMenuShowCurrent | kTQMenuNumbered);
    look(menu, frame->pieces);
    for (const char* name : {"Sine", "Triangle", "Saw", "Square"})
        menu->addEntry(name);
    auto* sub = new TQOptionMenu({0, 0, 10, 10}, menu, 1, frame, nullptr, 0);
    look(sub, frame->pieces);
    for (int i = 1; i <= 30; ++i)
        sub->addEntry(("Sample and hold " + std::to_string(i)).c_str());
    menu->addEntry(sub, "Random shapes");
    menu->addEntry("Envelope");
    menu->setValue(2.0f);
    frame->addView(menu);

    CPoint at{20, 20};
    menu->open(nullptr, at, nullptr, false);
    // The pointer rests on the folder row: its list opens beside it, and the hovered row is lit.
    menu->hoverIndex = 4;
    sub->parentMenu = menu;
    CRect anchor{menu->listRect.right + 2, 0, menu->listRect.right + 20, 5};
    sub->setViewSize(anchor);
    frame->addView(sub, false);
    sub->remember();
    menu->openSubMenu = sub;
    CPoint subAt{menu->listRect.right + 2, CCoord(menu->rowTop(4))};
    sub->open(nullptr, subAt, nullptr, false);
    sub->scrollPosition = 0.3f;
    sub->hoverIndex = 12;

    // A striped list (bit 23): stripes behind the even rows, rows shifted down by 2, the hovered
    // row filled blue.
    auto* striped = new TQOptionMenu({20, 230, 200, 250}, nullptr, 2, frame, nullptr, kTQMenuStriped);
    striped->font = gNormalFont;
    striped->fontSize = 24;
    striped->fontColor = {20, 30, 40, 255};
    striped->highlightTextColor = kWhiteCColor;
    striped->backgroundColor = {236, 238, 240, 255};
    striped->rowStripeBitmap = pixelBitmap(
        *frame, 24, 24, [](long x, long y) -> std::uint32_t { return (x + y) % 12 < 6 ? 0xffc8d8e4 : 0xffd8e4ec; });
    frame->pieces.push_back(striped->rowStripeBitmap);
    for (const char* name : {"Recent one", "Recent two", "Recent three", "Recent four", "Recent five"})
        striped->addEntry(name);
    frame->addView(striped);
    CPoint stripedAt{20, 230};
    striped->open(nullptr, stripedAt, nullptr, false);
    striped->hoverIndex = 3;

    // A list built from pictures: the control's image behind every row, the list picture on the
    // hovered row, the selection picture on the current row; the closed control shows its frame.
    constexpr long kRow = 26, kRows = 5, kWide = 200;
    auto band = [](std::uint32_t body, std::uint32_t mark) {
        return [=](long x, long y) -> std::uint32_t {
            const long row = y / kRow, in = y % kRow;
            if (in == 0 || in == kRow - 1)
                return 0xff0d1318;
            const std::uint32_t hues[] = {0xffe05050, 0xffe0a030, 0xff50c050, 0xff4090e0, 0xffb060d0};
            if (x >= 8 && x < 26 && in >= 5 && in < 21)
                return hues[row % 5];
            if (x >= 36 && x < 36 + 20 * (row + 2) && in >= 11 && in < 15)
                return mark;
            return body;
        };
    };
    auto* pictures = new TQOptionMenu({520, 20, 720, 46}, nullptr, 3, frame, nullptr, kTQMenuShowCurrent);
    pictures->fontSize = kRow;
    pictures->padTop = 0, pictures->padBottom = 0;
    CBitmap* plainRows = pixelBitmap(*frame, kWide, kRow * kRows, band(0xff26323c, 0xff8fa3b0));
    pictures->setBackground(plainRows);
    pictures->listBitmap = pixelBitmap(*frame, kWide, kRow * kRows, band(0xff00a0a0, 0xffffffff));
    pictures->listSelectionBitmap = pixelBitmap(*frame, kWide, kRow * kRows, band(0xffe68c00, 0xff1f2a33));
    frame->pieces.insert(frame->pieces.end(), {plainRows, pictures->listBitmap, pictures->listSelectionBitmap});
    for (const char* name : {"red", "amber", "green", "blue", "violet"})
        pictures->addEntry(name);
    pictures->setValue(2.0f);
    frame->addView(pictures);
    auto* closedPictures = new TQOptionMenu({520, 200, 720, 226}, nullptr, 4, frame, nullptr, kTQMenuShowCurrent);
    closedPictures->fontSize = kRow;
    closedPictures->setBackground(plainRows);
    closedPictures->listBitmap = pictures->listBitmap;
    for (const char* name : {"red", "amber", "green", "blue", "violet"})
        closedPictures->addEntry(name);
    closedPictures->setValue(3.0f);
    frame->addView(closedPictures);
    CPoint picturesAt{520, 60};
    pictures->open(nullptr, picturesAt, nullptr, false);
    pictures->hoverIndex = 4;
    return frame;
}

}  // namespace testcard
