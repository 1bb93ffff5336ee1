// The font names of the user interface, resolved with the font configuration of the bundle.
#include <gtest/gtest.h>

#include "BundleFiles.h"
#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/FontLibrary.h"

using platform::graphics::CairoContext;
using platform::graphics::FontLibrary;

TEST(BundleFonts, TheInterfacesFontNamesResolveToDejaVuAndLiberation) {
    const std::string conf = (bundlefiles::resources() / "fonts.conf").string();
    std::string error;
    ASSERT_TRUE(FontLibrary::useConfiguration(conf, &error)) << error;
    EXPECT_EQ(FontLibrary::configurationFile(), conf);
    struct Case {
        const char* name;
        const char* family;
    };
    for (Case c :
         {Case{"TealFont-Regular", "DejaVu Sans"}, Case{"TealFont-Medium", "DejaVu Sans"},
          Case{"TealFont-Bold", "DejaVu Sans"}, Case{"Lucida Grande", "DejaVu Sans"},
          Case{"Helvetica", "Liberation Sans"}, Case{"Arial", "Liberation Sans"}, Case{"ArialMT", "Liberation Sans"}})
        EXPECT_EQ(FontLibrary::resolvedFamily(c.name), c.family) << c.name;

    // TealFont-Bold is the bold face: wider than the regular weight. ArialMT sets text with
    // Arial's metrics, not with the catch-all face's.
    CairoContext measure(nullptr);
    const char* text = "Grain Size 12.5 %";
    EXPECT_GT(measure.textWidth({"TealFont-Bold", 20}, text), measure.textWidth({"TealFont-Regular", 20}, text) * 1.05);
    EXPECT_DOUBLE_EQ(measure.textWidth({"ArialMT", 20}, text), measure.textWidth({"Arial", 20}, text));
    EXPECT_NE(measure.textWidth({"ArialMT", 20}, text), measure.textWidth({"No Such Face", 20}, text));
}
