// The breakpoint envelope editor without a window: its layout from the envelope's flags, the
// time axis, the presses that only a direct call can make (no left button), the zoom strip, the
// children's changes and the envelope files. Expected values are worked by hand or computed with
// python3 (struct for the file bytes, double precision for the slopes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"
#include "gui/TQDisplay.h"
#include "gui/TQOptionMenu.h"
#include "models/TQFlexEnvelope.h"
#include "models/views/TQFlexEnvelopeView.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"
#include "vstgui/COffscreenContext.h"

namespace fs = std::filesystem;
using namespace VSTGUI;

namespace {

// The file of the default envelope with beat length 22050 and preset version 9 (python3 struct).
const char* const kDefaultFileHex =
    "17000000090000000000000000000000d9488e01c40100000044ac460000803f"
    "0100000002000000040000000000000000000000000000000000803f00007a44"
    "20030000cdcc4c3f6666663f400600000000000033332341b80b0000";

std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

struct Listener : CControlListener {
    std::vector<long> tags;
    void valueChanged(CControl* c) override { tags.push_back(c->getTag()); }
};

std::vector<int64_t> positionsOf(const TQFlexEnvelope& e) {
    std::vector<int64_t> out;
    for (int i = 0; i < e.pointCount; ++i)
        out.push_back(e.points[i].position);
    return out;
}

// A view of 1064 x 208 over a new envelope. With the side column the curve area is 1000 pixels
// wide from x = 60: at the start (T 20000, zoom 0.5) a pixel is 10 position units.
class FlexEnvelopeView : public ::testing::Test {
protected:
    FlexEnvelopeView() {
        TQLIB::setApplicationName("Morvelin");
        TQLIB::setPresetVersion(9);
        platform::dialogs::setBackend(&dialogs);
        platform::notify::setBackend(&notices);
    }
    ~FlexEnvelopeView() override {
        platform::dialogs::setBackend(nullptr);
        platform::notify::setBackend(nullptr);
    }
    void layout(uint32_t flags) {
        env.flags = flags;
        view.setEnvelope(&env);
    }
    MouseResult press(CCoord x, CCoord y, long buttons) {
        CPoint p{x, y};
        return view.onMouseDown(p, buttons, 0);
    }
    MouseResult move(CCoord x, CCoord y, long buttons) {
        CPoint p{x, y};
        return view.onMouseMoved(p, buttons, 0);
    }
    void choose(TQControl* child, float value) {
        child->setValue(value);
        view.valueChanged(child);
    }

    platform::dialogs::Responder dialogs;
    platform::notify::Recorder notices;
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    TQFlexEnvelope env{info};
    Listener listener;
    CRect rect{0, 0, 1064, 208};
    TQFlexEnvelopeView view{rect, &listener, 9, nullptr, false};
};

}  // namespace

TEST_F(FlexEnvelopeView, LayoutFollowsTheFlags) {
    layout(0x1CF);  // zoom strip, displays, grid, filled, side column
    EXPECT_EQ(view.curveRect, (CRect{60, 24, 1060, 184}));
    EXPECT_EQ(view.displayStripRect, (CRect{60, 4, 1060, 19}));
    EXPECT_EQ(view.positionDisplay->getViewSize(), (CRect{60, 4, 393, 19}));
    EXPECT_EQ(view.valueDisplay->getViewSize(), (CRect{393, 4, 726, 19}));
    EXPECT_EQ(view.slopeDisplay->getViewSize(), (CRect{726, 4, 1059, 19}));
    EXPECT_TRUE(view.valueDisplay->isVisible());
    EXPECT_EQ(view.zoomStripRect, (CRect{60, 189, 1060, 204}));
    EXPECT_EQ(view.syncMenu->getViewSize(), (CRect{4, 4, 55, 44}));
    EXPECT_EQ(view.editMenu->getViewSize(), (CRect{4, 44, 55, 84}));
    EXPECT_EQ(view.syncButtonRect, (CRect{4, 84, 55, 124}));
    EXPECT_EQ(view.slideButtonRect, (CRect{4, 124, 55, 164}));
    EXPECT_EQ(view.modeButtonRect, (CRect{4, 164, 55, 204}));

    layout(0);
    EXPECT_EQ(view.curveRect, (CRect{4, 4, 1060, 204}));
    EXPECT_FALSE(view.valueDisplay->isVisible());
    EXPECT_TRUE(view.valueDisplay->getViewSize().isEmpty());
    EXPECT_TRUE(view.syncMenu->getViewSize().isEmpty());
    EXPECT_TRUE(view.syncButtonRect.isEmpty());

    // The children and their first values.
    EXPECT_EQ(view.syncMenu->getNbEntries(), 24);
    std::string text;
    ASSERT_TRUE(view.syncMenu->getEntry(23, text));
    EXPECT_EQ(text, "1/128P");
    EXPECT_EQ(view.syncMenu->getValue(), 2.0f);  // "1/4", while the envelope's factor is 1.0
    std::vector<std::string> edit;
    for (int i = 0; i < view.editMenu->getNbEntries(); ++i) {
        ASSERT_TRUE(view.editMenu->getEntry(i, text));
        edit.push_back(text);
    }
    EXPECT_EQ(edit,
              (std::vector<std::string>{"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"}));
}

TEST_F(FlexEnvelopeView, TimeAxisWithoutAndWithABeatLength) {
    layout(0x100);
    EXPECT_EQ(view.totalLength(), 20000.0f);
    // clang-format off
    struct { float scroll; long pos; CCoord pix; } cases[] = {
        {0.0f, 0, 60},      {0.0f, 10000, 1060}, {0.0f, 3000, 360},
        {1.0f, 10000, 60},  {1.0f, 20000, 1060}, {1.0f, 15000, 560},
    };
    // clang-format on
    for (const auto& c : cases) {
        view.scroll = c.scroll;
        EXPECT_EQ(view.pos2pix(c.pos), c.pix) << c.scroll << " " << c.pos;
        EXPECT_EQ(view.pix2pos(c.pix), c.pos) << c.scroll << " " << c.pix;
    }
    EXPECT_EQ(view.pix2pos(59), -1);
    EXPECT_EQ(view.pix2val(3), 1.0f);
    EXPECT_EQ(view.pix2val(205), 0.0f);
    EXPECT_EQ(view.pix2val(104), 0.5f);

    float beat = 22050.0f;
    env.beatLength = &beat;
    env.syncFactor = 0.25f;
    EXPECT_EQ(view.totalLength(), 705600.0f);
    // A beat length that leaves less than one unit: T stays 1 and nothing divides by zero.
    beat = 0.001f;
    EXPECT_EQ(view.totalLength(), 1.0f);
    view.scroll = 0.5f;
    EXPECT_EQ(view.pix2pos(560), 0);
    CRect narrow{0, 0, 64, 208};  // a curve area 0 pixels wide
    view.setViewSize(narrow);
    EXPECT_EQ(view.curveRect.right - view.curveRect.left, 0);
    EXPECT_EQ(view.pix2pos(60), 0);
}

TEST_F(FlexEnvelopeView, PressesWithoutTheLeftButton) {
    layout(0x102);  // side column and displays
    // On point 2 (1600, level 0.8 at y = 40) with the middle button: the displays show it.
    EXPECT_EQ(press(220, 40, kMouseMiddle), kMouseHandledNoTracking);
    EXPECT_EQ(view.positionDisplay->getValue(), 1600.0f);
    EXPECT_EQ(view.valueDisplay->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(view.slopeDisplay->getValue(), env.getSlopeRelativ(2));
    EXPECT_EQ(view.selected, 1);
    EXPECT_FALSE(view.dragPoint);

    // A segment handle dragged 100 pixels: a quarter of the step with the left button.
    // clang-format off
    struct { long buttons; CCoord dy; long segment; float curve; } drags[] = {
        {kMouseLeft,   100, 2, 0.027519178f},  // falling: slope 0.4956 - 0.125
        {kMouseMiddle, 100, 2, 0.00001f},      // 0.4956 - 0.5, clamped to 0
        {kMouseLeft,  -100, 1, 12.60853f},     // rising: slope 0.9842 - 0.125
        {kMouseMiddle,-100, 1, 0.6800405f},    // 0.9842 - 0.5
    };
    // clang-format on
    for (const auto& d : drags) {
        env.reset();
        const CCoord x = d.segment == 1 ? 100 : 180;  // the handles at positions 400 and 1200
        ASSERT_EQ(press(x, 100, d.buttons), kMouseHandled);
        ASSERT_TRUE(view.dragSlope);
        ASSERT_EQ(view.selected, d.segment);
        move(x, 100 + d.dy, d.buttons);
        EXPECT_NEAR(env.points[d.segment].curve, d.curve, d.curve * 1e-4f) << d.buttons << " " << d.dy;
        CPoint up{x, 100 + d.dy};
        view.onMouseUp(up, 0, 0);
        EXPECT_FALSE(view.dragSlope);
    }
}

TEST_F(FlexEnvelopeView, ZoomStrip) {
    layout(0x101);  // side column and zoom strip: the strip is y 189..204
    EXPECT_EQ(press(300, 195, kMouseLeft), kMouseHandled);
    move(400, 145, kMouseLeft);
    EXPECT_FLOAT_EQ(view.zoom, 0.4f);
    EXPECT_FLOAT_EQ(view.scroll, 0.2f);
    move(1400, -1000, kMouseLeft);
    EXPECT_FLOAT_EQ(view.zoom, 0.0f);
    EXPECT_FLOAT_EQ(view.scroll, 1.0f);
    CPoint up{0, 0};
    view.onMouseUp(up, 0, 0);
    EXPECT_FALSE(view.dragZoom);

    // A double click fits the envelope (3000 of 20000) into the curve area.
    EXPECT_EQ(press(300, 195, kMouseLeft | kMouseDoubleClick), kMouseHandledNoTracking);
    EXPECT_FLOAT_EQ(view.zoom, 0.85f);
    EXPECT_EQ(view.scroll, 0.0f);
    EXPECT_EQ(view.pos2pix(3000), 1060);
    // ...but never hides more than 98 %.
    env.setBreakPoint(1, 20, 1.0f, 2.0f);
    env.setBreakPoint(2, 40, 0.8f, 2.0f);
    env.setBreakPoint(3, 100, 0.0f, 2.0f);
    press(300, 195, kMouseLeft | kMouseDoubleClick);
    EXPECT_FLOAT_EQ(view.zoom, 0.98f);
}

TEST_F(FlexEnvelopeView, DisplaysEditTheSelectedPoint) {
    layout(0x102);
    view.selected = 2;
    choose(view.valueDisplay, 0.25f);
    EXPECT_EQ(env.points[2].value, 0.25f);
    choose(view.slopeDisplay, 0.75f);
    EXPECT_EQ(env.points[2].curve, 4.0f);
    view.selected = 3;  // the last point keeps its level
    choose(view.valueDisplay, 0.9f);
    EXPECT_EQ(env.points[3].value, 0.0f);
    env.flags |= kFlexCenterEnd;
    choose(view.valueDisplay, 0.9f);
    EXPECT_EQ(env.points[3].value, 0.5f);
    // The position display changes nothing but still tells the listener.
    listener.tags.clear();
    const std::vector<int64_t> before = positionsOf(env);
    choose(view.positionDisplay, 123.0f);
    EXPECT_EQ(positionsOf(env), before);
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));

    // Dragging the value display: a press on point 2 without the left button shows its level,
    // then 10 pixels up add 0.1.
    env.flags &= ~uint32_t(kFlexCenterEnd);
    view.selected = 2;
    press(220, 60, kMouseMiddle);
    ASSERT_EQ(press(550, 10, kMouseLeft), kMouseHandled);
    move(550, 0, kMouseLeft);
    EXPECT_FLOAT_EQ(env.points[2].value, 0.35f);
    CPoint up{550, 0};
    view.onMouseUp(up, kMouseLeft, 0);
    move(550, -10, kMouseLeft);  // no longer the display's
    EXPECT_FLOAT_EQ(env.points[2].value, 0.35f);

    // An insertion outside the press window leaves nothing selected: the displays then change nothing.
    view.selected = -1;
    const float level = env.points[0].value, curve = env.points[0].curve;
    choose(view.valueDisplay, 0.6f);
    choose(view.slopeDisplay, 0.6f);
    EXPECT_EQ(env.points[0].value, level);
    EXPECT_EQ(env.points[0].curve, curve);
}

TEST_F(FlexEnvelopeView, MenusRescaleAndEdit) {
    layout(0x100);
    choose(view.syncMenu, 1.0f);  // "1/2"
    EXPECT_EQ(env.syncFactor, 0.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 400, 800, 1500}));
    EXPECT_EQ(env.ready.load(), 1);
    choose(view.syncMenu, 0.0f);  // "1/1"
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 3000}));
    choose(view.syncMenu, 10.0f);  // "1/4T": 0.16666666 whole notes
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 133, 266, 499}));
    EXPECT_EQ(listener.tags, (std::vector<long>{9, 9, 9}));

    env.reset();
    env.syncFactor = 1.0f;
    env.randomSource = [] { return 1 << 29; };  // 0.25
    choose(view.editMenu, TQFlexEnvelopeView::kEditRandom);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(env.points[i].value, 0.25f) << i;
    EXPECT_EQ(env.points[3].value, 0.0f);
    EXPECT_EQ(env.points[1].curve, 1000.0f);

    // Mirrored to 0.75, 0.75, 0.75: recomputing parts equal neighbours.
    choose(view.editMenu, TQFlexEnvelopeView::kEditMirror);
    EXPECT_EQ(env.points[1].value, 0.75f + 0.000001f);
    env.insertpoint(2000, 0.5f);
    choose(view.editMenu, TQFlexEnvelopeView::kEditReverse);
    EXPECT_EQ(env.points[1].value, 0.5f);
    EXPECT_EQ(env.points[3].value, 0.75f + 0.000001f);
    choose(view.editMenu, TQFlexEnvelopeView::kEditRandomSlope);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(env.points[i].curve, 0.000244140625f) << i;  // (2 x 0.25)^12
    EXPECT_EQ(env.points[4].curve, 10.2f);

    float beat = 100.0f;  // a grid of 400
    env.beatLength = &beat;
    env.setPosition(2, 1700);
    choose(view.editMenu, TQFlexEnvelopeView::kEditSyncToSpeed);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 2000, 2800}));

    listener.tags.clear();
    choose(view.editMenu, 7.0f);  // no such entry: nothing, but the listener hears
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));
    TQDisplay stranger(CRect{}, nullptr, 77, nullptr);
    view.valueChanged(&stranger);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, "unknown value in TQFlexEnvelopeView : val:");
}

TEST_F(FlexEnvelopeView, SavingWritesTheEnvelopeFile) {
    layout(0x1C4);
    float beat = 22050.0f;
    env.beatLength = &beat;
    const fs::path dir = tqtest::makeTempDir("flexenv");
    const fs::path file = dir / "default.tqe";
    dialogs.queuePath(file.string());
    choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
    EXPECT_EQ(toHex(tqtest::readFile(file)), kDefaultFileHex);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const platform::dialogs::Request request = dialogs.requests()[0];
    EXPECT_EQ(request.style, platform::dialogs::Style::save);
    ASSERT_EQ(request.fileTypes.size(), 1u);
    EXPECT_EQ(request.fileTypes[0].extension, "tqe");
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));

    // A cancelled dialog writes nothing and tells nobody.
    dialogs.queueCancel();
    choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A write that fails says so; the envelope is as it was.
    const fs::path missing = dir / "missing" / "x.tqe";
    dialogs.queuePath(missing.string());
    choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, "saving failed: " + missing.string() + ": No such file or directory");
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 3000}));
}

// A save that cannot be written names the file and the reason, keeps what was there and tells the
// owner nothing (no change call, as after a cancelled dialog). A link to nothing is a file to make:
// the file it names is written and the link stays; a link into a folder that does not exist is
// refused and nothing is made.
TEST_F(FlexEnvelopeView, ASaveThatFailsNamesTheFileAndTheReasonAndTellsNobody) {
    layout(0x1C4);
    float beat = 22050.0f;
    env.beatLength = &beat;
    enum Fault { kNone, kFolder, kReadOnly, kTooLarge, kLinkToNothing, kLinkIntoNoFolder };
    struct Case {
        Fault fault;
        const char* reason;  // empty: saved; {dir} stands for the case's folder
    };
    const Case cases[] = {
        {kFolder, "Is a directory"},
        {kReadOnly, "Permission denied"},
        {kTooLarge, "File too large"},
        {kLinkIntoNoFolder, "it links to '{dir}/no folder/named.tqe', in a folder that does not exist"},
        {kLinkToNothing, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path dir = tqtest::makeTempDir("flexenv");
        const fs::path target = dir / "env.tqe", named = dir / "named.tqe";
        if (c.fault == kFolder)
            fs::create_directory(target);
        if (c.fault == kReadOnly || c.fault == kTooLarge)
            tqtest::writeFile(target, "the envelope saved before");
        if (c.fault == kLinkToNothing)
            fs::create_symlink("named.tqe", target);
        if (c.fault == kLinkIntoNoFolder)
            fs::create_symlink("no folder/named.tqe", target);
        notices.clear();
        listener.tags.clear();
        dialogs.queuePath(target.string());
        if (c.fault == kReadOnly) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
            tqtest::FileModesHold modes;
            choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
        } else if (c.fault == kTooLarge) {
            tqtest::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.active);
            choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
        } else {
            choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
        }
        fs::permissions(dir, fs::perms::owner_all);

        if (c.fault == kLinkToNothing) {
            EXPECT_TRUE(notices.calls().empty());
            EXPECT_EQ(listener.tags, (std::vector<long>{9}));
            EXPECT_TRUE(fs::is_symlink(target));
            EXPECT_EQ(toHex(tqtest::readFile(named)), kDefaultFileHex);
            EXPECT_EQ(tqtest::folderNames(dir), (std::vector<std::string>{"env.tqe", "named.tqe"}));
            continue;
        }
        ASSERT_EQ(notices.calls().size(), 1u);
        std::string reason = c.reason;
        if (const size_t at = reason.find("{dir}"); at != std::string::npos)
            reason.replace(at, 5, dir.string());
        EXPECT_EQ(notices.calls()[0].text, "saving failed: " + target.string() + ": " + reason);
        EXPECT_TRUE(listener.tags.empty());
        if (c.fault == kReadOnly || c.fault == kTooLarge) {
            EXPECT_EQ(tqtest::readFile(target), "the envelope saved before");
        }
        if (c.fault == kLinkIntoNoFolder) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
        // Nothing but what was there: no temporary, no file where the link pointed.
        EXPECT_EQ(tqtest::folderNames(dir), std::vector<std::string>{"env.tqe"});
    }
}

TEST_F(FlexEnvelopeView, SavingOntoANamedPipeIsRefusedAtOnceAndTold) {
    layout(0x1C4);
    float beat = 22050.0f;
    env.beatLength = &beat;
    const fs::path dir = tqtest::makeTempDir("flexenv");
    const fs::path pipe = dir / "pipe.tqe", file = dir / "file.tqe";
    ASSERT_TRUE(tqtest::makePipe(pipe));
    const std::string report = tqtest::reportFromChild(30, [&] {
        dialogs.queuePath(pipe.string());
        choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
        dialogs.queuePath(file.string());
        choose(view.editMenu, TQFlexEnvelopeView::kEditSave);
        std::string out;
        for (const platform::notify::Call& c : notices.calls())
            out += c.text + "\n";
        return out;
    });
    EXPECT_EQ(report, "saving failed: " + pipe.string() + " is not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(toHex(tqtest::readFile(file)), kDefaultFileHex);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(FlexEnvelopeView, LoadingTakesWholeFilesOnly) {
    layout(0x100);
    const fs::path dir = tqtest::makeTempDir("flexenv");
    std::string bytes = fromHex(kDefaultFileHex);
    // A four-point file with other points, markers, flags and sync factor.
    auto cell = [&bytes](int index, const void* value) { std::memcpy(&bytes[std::size_t(index) * 4], value, 4); };
    const int32_t flags = 0x1CF, sustain = 2, release = 3, p1 = 500, p3 = 2500;
    const float sync = 0.5f;
    cell(5, &flags);
    cell(7, &sync);
    cell(8, &sustain);
    cell(9, &release);
    cell(16, &p1);
    cell(22, &p3);
    const fs::path good = dir / "good.tqe";
    tqtest::writeFile(good, bytes);

    dialogs.queuePath(good.string());
    choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 500, 1600, 2500}));
    EXPECT_EQ(env.flags, 0x1CFu);
    EXPECT_EQ(env.syncFactor, 0.5f);
    EXPECT_EQ(env.sustainIndex, 2);
    EXPECT_EQ(env.releaseIndex, 3);
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));
    EXPECT_EQ(dialogs.requests().back().fileTypes.at(0).extension, "tqe");

    // The saved default file loads back to the default envelope.
    TQFlexEnvelope fresh(info);
    const fs::path saved = dir / "default.tqe";
    tqtest::writeFile(saved, fromHex(kDefaultFileHex));
    dialogs.queuePath(saved.string());
    choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
    EXPECT_EQ(positionsOf(env), positionsOf(fresh));
    EXPECT_EQ(env.flags, fresh.flags);
    EXPECT_EQ(env.sustainIndex, 1);
    EXPECT_EQ(env.releaseIndex, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(env.points[i].value, fresh.points[i].value);
        EXPECT_EQ(env.points[i].curve, fresh.points[i].curve);
    }

    // Refused: cancelled, a foreign magic, too few cells, a count of 99, no file at all.
    std::string foreign = bytes, shortFile = bytes.substr(0, 60), count = bytes;
    foreign[16] = 0x01;
    const int32_t many = 99;
    std::memcpy(&count[40], &many, 4);
    tqtest::writeFile(dir / "foreign.tqe", foreign);
    tqtest::writeFile(dir / "short.tqe", shortFile);
    tqtest::writeFile(dir / "count.tqe", count);
    listener.tags.clear();
    dialogs.queueCancel();
    choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
    for (const char* name : {"foreign.tqe", "short.tqe", "count.tqe", "none.tqe"}) {
        dialogs.queuePath((dir / name).string());
        choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
        EXPECT_EQ(positionsOf(env), positionsOf(fresh)) << name;
        EXPECT_EQ(env.sustainIndex, 1) << name;
    }
    EXPECT_TRUE(listener.tags.empty());
    // Each refused file is announced; the cancelled dialog is not.
    ASSERT_EQ(notices.calls().size(), 4u);
    for (const auto& call : notices.calls())
        EXPECT_EQ(call.text, "loading failed");
}

TEST_F(FlexEnvelopeView, HostileFilesAreRefusedWhole) {
    layout(0x100);
    float beat = 100.0f;
    env.beatLength = &beat;
    env.setBreakPoint(2, 1700, 0.4f, 3.0f);
    const fs::path dir = tqtest::makeTempDir("flexenv");
    // The default file with other flags (snapping on), markers and positions, and one hostile cell.
    const std::string base = fromHex(kDefaultFileHex);
    auto file = [&](int index, float hostile) {
        std::string bytes = base;
        auto cell = [&bytes](int at, const void* value) { std::memcpy(&bytes[std::size_t(at) * 4], value, 4); };
        const int32_t flags = 0x1EF, sustain = 2, release = 3, p1 = 500, p3 = 2500;
        cell(5, &flags);
        cell(8, &sustain);
        cell(9, &release);
        cell(16, &p1);
        cell(22, &p3);
        cell(index, &hostile);
        return bytes;
    };
    // clang-format off
    struct { const char* name; int cell; float value; } cases[] = {
        {"level 1e30",          14, 1e30f},   // point 1
        {"level -1e30",         17, -1e30f},  // point 2
        {"infinite curve",      18, std::numeric_limits<float>::infinity()},
        {"sync factor 1e30",     7, 1e30f},
        {"sync factor 1e-30",    7, 1e-30f},
    };
    // clang-format on
    auto state = [this] {
        std::vector<float> all = {float(env.flags), env.syncFactor, float(env.sustainIndex), float(env.releaseIndex),
                                  float(env.pointCount)};
        for (int i = 0; i < env.pointCount; ++i)
            all.insert(all.end(), {env.points[i].value, env.points[i].curve, float(env.points[i].position)});
        return all;
    };
    const std::vector<float> before = state();
    for (const auto& c : cases) {
        const fs::path path = dir / (std::string(c.name) + ".tqe");
        tqtest::writeFile(path, file(c.cell, c.value));
        dialogs.queuePath(path.string());
        choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
        EXPECT_EQ(state(), before) << c.name;
        ASSERT_FALSE(notices.calls().empty()) << c.name;
        EXPECT_EQ(notices.calls().back().text, "loading failed") << c.name;
    }
    EXPECT_EQ(notices.calls().size(), 5u);
    EXPECT_TRUE(listener.tags.empty());

    // The same file with a sound cell there loads.
    const fs::path sound = dir / "sound.tqe";
    tqtest::writeFile(sound, file(7, 0.5f));
    dialogs.queuePath(sound.string());
    choose(view.editMenu, TQFlexEnvelopeView::kEditLoad);
    EXPECT_EQ(env.syncFactor, 0.5f);
    EXPECT_EQ(env.flags, 0x1EFu);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 400, 1600, 2400}));  // on the grid of 200
    EXPECT_EQ(notices.calls().size(), 5u);
}

TEST_F(FlexEnvelopeView, ValuesBeyondEveryRangeConvertWithoutOverflow) {
    layout(0x1CF);
    // Menu values that name no entry change nothing.
    for (float value : {1e30f, -1e30f, 24.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        choose(view.syncMenu, value);
        choose(view.editMenu, value);
        EXPECT_EQ(env.syncFactor, 1.0f) << value;
        EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 3000})) << value;
    }

    // An owner's values far out of range: the view still maps and draws.
    float beat = 1e30f;
    env.beatLength = &beat;
    env.points[1].value = 1e30f;
    env.points[2].value = -1e30f;
    env.playPosition = std::numeric_limits<int32_t>::max();
    // clang-format off
    struct { float beat, zoom; } axes[] = {
        {1e30f, 0.98f}, {0.001f, 0.98f}, {0.001f, 1.0f},  // T capped; T 1 and 2 % shown; nothing shown
    };
    // clang-format on
    for (const auto& a : axes) {
        beat = a.beat;
        view.zoom = a.zoom;
        EXPECT_GT(view.pos2pix(std::numeric_limits<int64_t>::max()), view.curveRect.right) << a.beat << " " << a.zoom;
        EXPECT_GE(view.pix2pos(std::numeric_limits<long>::max() / 2), 0) << a.beat << " " << a.zoom;
    }
    beat = 1e30f;
    view.zoom = 0.98f;
    COffscreenContext screen(nullptr, 1064, 208, kBlackCColor);
    view.setDirty(true);
    view.draw(&screen);
    EXPECT_FALSE(view.isDirty());
    beat = 100.0f;
    view.zoom = 0.0f;
    view.setDirty(true);
    view.draw(&screen);
    EXPECT_FALSE(view.isDirty());
}

TEST_F(FlexEnvelopeView, ButtonLabelsFitTheirButtons) {
    // The side column's buttons are outlined at x 4 and 54, 40 pixels high. Whatever the control's
    // font size, each label is drawn whole: at least one free column beside each outline.
    layout(0x1C4);
    view.backgroundColor = kWhiteCColor;
    view.curveColor = {60, 110, 180, 255};
    view.fontColor = kBlackCColor;
    const CRect buttons[] = {view.syncButtonRect, view.slideButtonRect, view.modeButtonRect};
    for (int32_t size : {0, 10, 16, 30}) {
        view.fontSize = size;
        COffscreenContext screen(nullptr, 1064, 208, kBlackCColor);
        view.setDirty(true);
        view.draw(&screen);
        const auto* pixels = static_cast<const uint32_t*>(screen.getPixels());
        ASSERT_NE(pixels, nullptr);
        for (const CRect& b : buttons) {
            const uint32_t ground = pixels[(b.top + 3) * 1064 + b.left + 3];
            long first = -1, last = -1;
            for (long y = b.top + 3; y < b.bottom - 2; ++y)
                for (long x = b.left + 1; x < b.right - 1; ++x)
                    if (pixels[y * 1064 + x] != ground) {
                        first = first < 0 ? x : std::min(first, x);
                        last = std::max(last, x);
                    }
            EXPECT_GE(first, b.left + 2) << "size " << size << ", button at y " << b.top;
            EXPECT_LE(last, b.right - 3) << "size " << size << ", button at y " << b.top;
            EXPECT_GT(last - first, 10) << "size " << size << ", button at y " << b.top;
        }
    }
}
