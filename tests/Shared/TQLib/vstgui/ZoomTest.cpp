// The zoom state: base factor, stored factors, screen fit and the nearest list entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/view/Screen.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"
#include "vstgui/TQResizeHelper.h"

using VSTGUI::TQResizeHelper;
namespace pv = platform::view;

namespace {

// Settings that a test wants restored have to be stored before this call, because the helper comes
// back already enabled and sized. The default 2002 x 1362 is wide enough for the base factor 0.5,
// so 100 % means 1001 x 681.
TQResizeHelper enabledHelper(int width = 2002, int height = 1362) {
    TQResizeHelper zoom;
    zoom.enabled = true;
    zoom.setOriginalWidthHeight(width, height);
    return zoom;
}

}  // namespace

TEST(Zoom, FactorListAndTexts) {
    TQResizeHelper zoom;
    const std::vector<std::string> texts = {"90 %",  "100 %", "110 %", "120 %", "130 %", "140 %",
                                            "150 %", "160 %", "170 %", "180 %", "190 %", "200 %"};
    zoom.enabled = true;
    EXPECT_EQ(zoom.getStringVec(), texts);
    EXPECT_EQ(zoom.getCurrentText(), "100 %");
    EXPECT_FLOAT_EQ(zoom.getFactorScaleforIndex(2), 1.1f);
    // The twelve entries have the indices 0 to 11, so 12 is the first one past the end. It yields
    // a factor of 0 and the text "0%", which lacks the space of the real entries.
    EXPECT_EQ(zoom.getFactorScaleforIndex(12), 0.0f);
    EXPECT_EQ(zoom.getStringForIndex(11), "200 %");
    EXPECT_EQ(zoom.getStringForIndex(12), "0%");

    TQResizeHelper disabled;
    EXPECT_EQ(disabled.getStringVec(), (std::vector<std::string>{"", "Not Supported", ""}));
}

TEST(Zoom, BaseFactorAndSettingsKeyFollowTheDesignWidth) {
    struct Case {
        int width;
        float base;
        const char* key;
        int stored;  // after choosing 150 %
    };
    // The two widths lie on either side of the limit. At 1500 the base stays 1.0 and 150 % is
    // stored as 150; at 1501 the base is 0.5 and the stored percentage is 1.5 x 0.5 = 75, under
    // the other key.
    for (const Case& c : {Case{1500, 1.0f, "resizefactor1", 150}, Case{1501, 0.5f, "resizefactor0", 75}}) {
        SCOPED_TRACE(c.width);
        TQResizeHelper zoom = enabledHelper(c.width, 1000);
        EXPECT_EQ(zoom.getDefaultScaleFactor(), c.base);
        // The product is cut, not rounded: 1501 x 0.5 = 750.5 gives 750.
        EXPECT_EQ(zoom.getScaledWidth(), static_cast<int>(c.width * c.base));
        zoom.setScaleFactor(1.5f);
        EXPECT_EQ(getkeyvalue(c.key), c.stored);
        EXPECT_EQ(zoom.getCurrentText(), "150 %");
    }
}

TEST(Zoom, ChoosingAFactorStoresItAndTheNextEditorRestoresIt) {
    TQLIB::setApplicationName("Morvelin");
    TQResizeHelper zoom = enabledHelper();
    EXPECT_EQ(zoom.getScaledWidth(), 1001);  // 100 % is half the design size
    EXPECT_EQ(zoom.getScaledHeight(), 681);
    zoom.setScaleFactor(1.5f);
    // 2002 x 0.75 = 1501.5 and 1362 x 0.75 = 1021.5, both cut to whole pixels. setScaleFactor()
    // takes a factor relative to the base, while getScaleFactor() returns the absolute one, 1.5 x
    // 0.5.
    EXPECT_EQ(zoom.getScaledWidth(), 1501);
    EXPECT_EQ(zoom.getScaledHeight(), 1021);
    EXPECT_FLOAT_EQ(zoom.getScaleFactor(), 0.75f);
    EXPECT_FLOAT_EQ(zoom.getInverseScaleFactor(), 1.0f / 0.75f);

    // Another process reads what was stored.
    const auto read = tqtest::runCommand(std::string(TQ_SETTINGS_TOOL) + " get resizefactor0");
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, "75\n");

    // This helper is never given a factor, so it has to take over the stored 75: 0.75 / 0.5 = 1.5,
    // which is entry 6 when counting from 90 % at 0.
    TQResizeHelper next = enabledHelper();
    EXPECT_FLOAT_EQ(next.getScaleFactor() / next.getDefaultScaleFactor(), 1.5f);
    EXPECT_EQ(next.getScaledWidth(), 1501);
    EXPECT_EQ(next.getCurrentScaleIndex(), 6);
}

TEST(Zoom, StoredFactorsThatDoNotFitTheScreenFallBackUnlessForced) {
    pv::setMainScreenSize(1920, 1080);
    setkeyvalue("resizefactor0", 100);  // absolute 1.0: 2002 pixels wide
    EXPECT_EQ(enabledHelper().getScaledWidth(), 1001);
    EXPECT_EQ(getkeyvalue("resizefactor0"), 50);  // the fallback is stored as well

    // Stored again because the fallback above has overwritten the value with 50.
    setkeyvalue("resizefactor0", 100);
    setkeyvalue("forceresize", 1);
    TQResizeHelper forced = enabledHelper();
    EXPECT_EQ(forced.getScaledWidth(), 2002);
    EXPECT_EQ(forced.getCurrentText(), "200 %");

    // A window exactly as wide and as high as the screen fits.
    setkeyvalue("forceresize", 0);
    pv::setMainScreenSize(2002, 1362);
    setkeyvalue("resizefactor0", 100);
    EXPECT_EQ(enabledHelper().getScaledWidth(), 2002);
    EXPECT_TRUE(enabledHelper().isValidFactor(2.0f));
    // One pixel less than 2.0 x 0.5 x 2002 = 2002 is enough to refuse the factor. isValidFactor()
    // takes the relative factor, like setScaleFactor().
    pv::setMainScreenSize(2001, 1362);
    EXPECT_FALSE(enabledHelper().isValidFactor(2.0f));
    EXPECT_TRUE(enabledHelper().isValidFactor(1.0f));

    // Without a main screen the screen counts as 1920 x 1024.
    pv::removeMainScreen();
    EXPECT_TRUE(enabledHelper().isValidFactor(1.5f));   // 1501 x 1021
    EXPECT_FALSE(enabledHelper().isValidFactor(1.6f));  // 1601 x 1089 is too high
}

TEST(Zoom, NoResizeAndDisabledStatesLeaveTheDesignSize) {
    // A stored 75 would give a width of 1501, so the full 2002 below shows that noresize wins over
    // a stored factor.
    setkeyvalue("resizefactor0", 75);
    setkeyvalue("noresize", 1);
    TQResizeHelper zoom = enabledHelper();
    EXPECT_EQ(zoom.getScaledWidth(), 2002);
    EXPECT_EQ(zoom.getScaleFactor(), 1.0f);
    EXPECT_EQ(zoom.getDefaultScaleFactor(), 1.0f);
    // Switched off again because the last helper of this test reads the same settings.
    setkeyvalue("noresize", 0);

    TQResizeHelper disabled;
    disabled.setOriginalWidthHeight(2002, 1362);
    disabled.setScaleFactor(1.5f);
    EXPECT_EQ(disabled.getScaledWidth(), 2002);
    EXPECT_EQ(disabled.getDefaultScaleFactor(), 1.0f);

    TQResizeHelper zero = enabledHelper();
    zero.setScaleFactor(0.0f);
    EXPECT_EQ(zero.getScaledWidth(), 1501);  // the stored 75 %, untouched by a zero factor
}

TEST(Zoom, NearestEntryInSinglePrecisionWithTiesToTheFirst) {
    struct Case {
        float relative;
        const char* text;
        long index;
    };
    TQResizeHelper zoom = enabledHelper();
    // 1.05 and 1.15 look like ties, but the nearest floats lie slightly below them, so the lower
    // entry is closer. 0.5 and 3.0 lie outside the list and land on its first and last entry.
    for (const Case& c : {Case{1.05f, "100 %", 1}, Case{1.15f, "110 %", 2}, Case{0.5f, "90 %", 0},
                          Case{3.0f, "200 %", 11}, Case{1.7f, "170 %", 8}}) {
        SCOPED_TRACE(c.relative);
        zoom.setScaleFactor(c.relative);
        EXPECT_EQ(zoom.getCurrentText(), c.text);
        EXPECT_EQ(zoom.getCurrentScaleIndex(), c.index);
    }
    // An exact tie between 1.0 and 1.5 goes to the first.
    TQResizeHelper small = enabledHelper(1000, 500);
    small.setCustomResize({1.0f, 1.5f});
    small.setScaleFactor(1.25f);
    EXPECT_EQ(small.getCurrentText(), "100 %");
    EXPECT_EQ(small.getStringVec(), (std::vector<std::string>{"100 %", "150 %"}));
}

TEST(Zoom, FactorForAWidthAndStepsUpAndDown) {
    TQResizeHelper zoom = enabledHelper();
    EXPECT_FLOAT_EQ(zoom.getFactorForWidth(1102, 20), 1.1f);  // 0.5 x 1.1 x 2002 = 1101
    EXPECT_FLOAT_EQ(zoom.getFactorForWidth(1001, 1), 1.0f);
    // The tolerance is exclusive: a distance of exactly 20 does not match a tolerance of 20.
    EXPECT_EQ(zoom.getFactorForWidth(1021, 20), 0.0f);  // 20 from 1001 and 80 from 1101: none within
    EXPECT_EQ(zoom.getFactorForWidth(3000, 20), 0.0f);

    // Both calls start from 100 %, since scaleUpDown() only returns the neighbouring relative
    // factor and leaves applying it to the caller. Past either end of the list it returns 0.
    EXPECT_FLOAT_EQ(zoom.scaleUpDown(true), 1.1f);
    EXPECT_FLOAT_EQ(zoom.scaleUpDown(false), 0.9f);
    zoom.setScaleFactor(0.9f);
    EXPECT_EQ(zoom.scaleUpDown(false), 0.0f);
    zoom.setScaleFactor(2.0f);
    EXPECT_EQ(zoom.scaleUpDown(true), 0.0f);
    EXPECT_FLOAT_EQ(zoom.getScaleFactor(), 1.0f);  // nothing applied
}
