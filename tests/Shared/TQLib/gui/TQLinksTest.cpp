// The local link: pressed look, release inside or outside, edges, hidden and disabled links, a
// cancelled touch; the web link: the maker's address, the press that opens, hovering.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/view/Workspace.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "gui/TQLinks.h"
#include "support/TestEnv.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;
using namespace guitest;
namespace pv = platform::view;

namespace {

using Runs = std::vector<std::vector<std::string>>;

// Stands in for a real strip. Instead of painting, it logs the target rectangle and the source
// offset, so the tests can draw with a null context and still see which frame of the bitmap was
// chosen.
class LogBitmap : public CBitmap {
public:
    void draw(CDrawContext*, CRect& r, const CPoint& o) override { log.push_back(text(r) + " from " + xy(o)); }
    Log log;
};

// A manual folder under "installpath", a recording opener and a link of 40 x 20 at (10, 10).
struct LinkScene : Scene {
    // Installed as the process-wide opener for the life of the scene, so each address a link opens
    // is recorded as a command line.
    pv::RecordingOpener opener;
    std::string manualURL;
    LogBitmap strip;
    // The right edge is 50 and the bottom edge 30. The tests count both as inside, so 51 and 31
    // are the first coordinates that miss.
    TQLocalLink* link = new TQLocalLink({10, 10, 50, 30}, nullptr, 524, frame, "Manual", true);

    LinkScene() {
        pv::setOpener(&opener);
        TQLIB::setApplicationName("Morvelin");
        // The space in the folder name is deliberate: it makes the test cover escaping in the
        // opened address.
        auto root = tqtest::makeTempDir("install") / "Teal Quarry";
        std::filesystem::create_directories(root / "Manual");
        TQRegistry("Morvelin").setkeyvalue("installpath", root.c_str());
        manualURL = "file://" + root.string();
        std::string escaped;
        // Only spaces are escaped, which is enough for this path: "Teal Quarry" becomes
        // "Teal%20Quarry".
        for (char c : manualURL)
            escaped += c == ' ' ? std::string("%20") : std::string(1, c);
        manualURL = escaped + "/Manual/";
        link->setBackground(&strip);
        frame->addView(link);
    }
    ~LinkScene() {
        // The strip is a member and is destroyed before the base scene with its frame, so the link
        // has to let go of it here. The opener is a member too and is unset for the same reason.
        link->setBackground(nullptr);
        pv::setOpener(nullptr);
    }
    // Taking the point by value lets a test pass a braced literal while the handler still gets a
    // named variable.
    MouseResult press(CPoint p) { return link->onMouseDown(p, kMouseLeft, 0); }
    MouseResult release(CPoint p) { return link->onMouseUp(p, kMouseLeft, 0); }
};

}  // namespace

TEST(TQLocalLink, ReleaseInsideOpensTheManualAndThePressShowsTheSecondFrame) {
    LinkScene s;
    EXPECT_EQ(s.link->getPath(), "Manual");
    // Cleared first, so that the dirty flag checked after the press can only come from the press.
    s.link->setDirty(false);
    EXPECT_EQ(s.press({50, 30}), kMouseHandled);  // the right and bottom edges are inside
    EXPECT_TRUE(s.link->isPressed());
    EXPECT_TRUE(s.link->isDirty());
    s.link->draw(nullptr);
    CPoint far{300, 300};
    // Moving far outside with the button held does not end the press: the release inside that
    // follows still opens the manual.
    EXPECT_EQ(s.link->onMouseMoved(far, kMouseLeft, 0), kMouseHandled);
    EXPECT_TRUE(s.opener.runs().empty());  // nothing opens on the press
    EXPECT_EQ(s.release({50, 30}), kMouseHandledNoTracking);
    EXPECT_FALSE(s.link->isPressed());
    s.link->draw(nullptr);
    // The pressed frame lies one link height, 20 pixels, down the strip, and the normal frame is
    // at the top. The target rectangle is the same for both.
    EXPECT_EQ(s.strip.log, (Log{"10 10 50 30 from 0,20", "10 10 50 30 from 0,0"}));
    EXPECT_EQ(s.opener.runs(), (Runs{{"xdg-open", s.manualURL}}));
}

TEST(TQLocalLink, ReleaseOutsideHiddenOrCancelledOpensNothingButLooksUnpressed) {
    LinkScene s;
    EXPECT_EQ(s.press({51, 20}), kMouseNotHandled);  // just right of the edge
    EXPECT_EQ(s.press({9, 20}), kMouseNotHandled);
    EXPECT_FALSE(s.link->isPressed());

    struct Case {
        const char* what;
        CPoint release;
        bool hide;
    };
    // The first two releases miss by one pixel, at 51 past the right edge 50 and at 31 past the
    // bottom edge 30. The hidden case releases well inside, so only the visibility can refuse it.
    const Case cases[] = {{"right of it", {51, 20}, false}, {"below it", {20, 31}, false}, {"hidden", {20, 20}, true}};
    for (const auto& c : cases) {
        s.link->setVisible(true);
        ASSERT_EQ(s.press({10, 10}), kMouseHandled) << c.what;
        if (c.hide)
            s.link->setVisible(false);
        // The press has already marked the link dirty. Clearing the flag here makes the later
        // check depend on the release alone.
        s.link->setDirty(false);
        EXPECT_EQ(s.release(c.release), kMouseNotHandled) << c.what;
        EXPECT_FALSE(s.link->isPressed()) << c.what;
        if (!c.hide) {
            EXPECT_TRUE(s.link->isDirty()) << c.what;  // redrawn unpressed (a hidden view takes no redraw)
        }
    }
    s.link->setVisible(true);
    s.press({20, 20});
    s.link->setDirty(false);
    // A cancelled touch gets no release, so the cancel itself must drop the pressed look and ask
    // for the redraw.
    s.link->onMouseCancelled(0);
    EXPECT_FALSE(s.link->isPressed());
    EXPECT_TRUE(s.link->isDirty());

    s.link->setMouseEnabled(false);
    EXPECT_EQ(s.press({20, 20}), kMouseNotHandled);
    // Checked once at the end, this covers the releases, the cancel and the disabled press above.
    EXPECT_TRUE(s.opener.runs().empty());
}

TEST(TQWebLink, OpensOnThePressTheGivenOrTheMakersAddress) {
    LinkScene s;
    auto* own = new TQWebLink({100, 100, 140, 120}, nullptr, 1, s.frame, "https://example.com/a");
    // An empty address and a null one both fall back to the maker's address.
    auto* plain = new TQWebLink({200, 100, 240, 120}, nullptr, 2, s.frame, "");
    auto* none = new TQWebLink({200, 200, 240, 220}, nullptr, 3, s.frame, nullptr);
    for (TQWebLink* l : {own, plain, none})
        s.frame->addView(l);

    EXPECT_EQ(plain->getURL(), kTQMakerWebAddress);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(std::string(kTQMakerWebAddress).rfind("https://", 0), 0u);
    // The three accepted presses land on corners: bottom right of the first link, top left of the
    // second and bottom right of the third. All edges therefore count as inside.
    CPoint p{140, 120};
    EXPECT_EQ(own->onMouseDown(p, kMouseLeft, 0), kMouseHandledNoTracking);
    p = {200, 100};
    EXPECT_EQ(plain->onMouseDown(p, kMouseLeft, 0), kMouseHandledNoTracking);
    p = {240, 220};
    EXPECT_EQ(none->onMouseDown(p, kMouseLeft, 0), kMouseHandledNoTracking);
    p = {141, 120};
    EXPECT_EQ(own->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    own->setVisible(false);
    p = {120, 110};
    EXPECT_EQ(own->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    // Exactly three runs: the press one pixel to the right and the press on the hidden link added
    // none.
    EXPECT_EQ(s.opener.runs(), (Runs{{"xdg-open", "https://example.com/a"},
                                     {"xdg-open", kTQMakerWebAddress},
                                     {"xdg-open", kTQMakerWebAddress}}));

    // The type decides at each call which address is given. The link's own address survives the
    // switch, and the maker type overrides it even though one was supplied.
    own->setType(static_cast<TQWebLink::eWeblinkType>(0));
    EXPECT_EQ(own->getURL(), "https://example.com/a");
    own->setType(TQWebLink::kMakerSite);
    EXPECT_EQ(own->getURL(), kTQMakerWebAddress);

    // Hovering swaps in the over bitmap, and redraws only when there is one.
    own->setVisible(true);
    LogBitmap normal, over;
    own->setBackground(&normal);
    own->setDirty(false);
    CPoint in{120, 110};
    EXPECT_EQ(own->onMouseEntered(in, 0), kMouseHandled);
    EXPECT_TRUE(own->isMouseOver());
    EXPECT_FALSE(own->isDirty());
    // The hover state alone selects the bitmap, with no fallback to the normal one. The single
    // entry expected in the normal log below depends on this draw leaving nothing.
    own->draw(nullptr);  // no over bitmap: nothing drawn
    own->overBitmap = &over;
    EXPECT_EQ(own->onMouseExited(in, 0), kMouseHandled);
    EXPECT_TRUE(own->isDirty());
    own->draw(nullptr);
    // Sets the hover state without a mouse event, so the next draw takes the over bitmap.
    own->setMOver();
    own->draw(nullptr);
    EXPECT_EQ(normal.log, (Log{"100 100 140 120 from 0,0"}));
    EXPECT_EQ(over.log, (Log{"100 100 140 120 from 0,0"}));
    // The normal bitmap is a local declared after the scene and dies before it, so the link must
    // release it first.
    own->setBackground(nullptr);
}
