// The font names of the user interface, resolved with the font configuration of the bundle.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "BundleFiles.h"
#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/FontLibrary.h"

using platform::graphics::CairoContext;
using platform::graphics::FontLibrary;

namespace {

// The weight of the installed font a font name resolves to (400 regular, 500 medium, 700 bold).
int resolvedWeight(const char* name, bool bold) {
    PangoContext* context = pango_font_map_create_context(FontLibrary::fontMap());
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, name);
    pango_font_description_set_absolute_size(desc, 20 * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    int weight = -1;
    if (PangoFont* font = pango_context_load_font(context, desc)) {
        PangoFontDescription* real = pango_font_describe(font);
        weight = int(pango_font_description_get_weight(real));
        pango_font_description_free(real);
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    g_object_unref(context);
    return weight;
}

}  // namespace

TEST(BundleFonts, TheInterfacesFontNamesResolveToRobotoDejaVuAndLiberation) {
    const std::string conf = (bundlefiles::resources() / "fonts.conf").string();
    std::string error;
    ASSERT_TRUE(FontLibrary::useConfiguration(conf, &error)) << error;
    EXPECT_EQ(FontLibrary::configurationFile(), conf);
    struct Case {
        const char* name;
        const char* family;
    };
    for (Case c :
         {Case{"TealFont-Regular", "Roboto"}, Case{"TealFont-Medium", "Roboto Condensed"},
          Case{"TealFont-Bold", "Roboto"}, Case{"Lucida Grande", "DejaVu Sans"}, Case{"Helvetica", "Liberation Sans"},
          Case{"Arial", "Liberation Sans"}, Case{"ArialMT", "Liberation Sans"}})
        EXPECT_EQ(FontLibrary::resolvedFamily(c.name), c.family) << c.name;

    // TealFont-Bold is the bold face: wider than the regular weight. ArialMT sets text with
    // Arial's metrics, not with the catch-all face's.
    CairoContext measure(nullptr);
    const char* text = "Grain Size 12.5 %";
    EXPECT_DOUBLE_EQ(measure.textWidth({"TealFont-Bold", 20}, text),
                     measure.textWidth({"Roboto", 20, platform::graphics::kTraitBold}, text));
    EXPECT_GT(measure.textWidth({"TealFont-Bold", 20}, text), measure.textWidth({"TealFont-Regular", 20}, text));
    // TealFont-Medium is the condensed cut, narrower than the regular face, in its medium weight;
    // asked for bold it is bold.
    EXPECT_LT(measure.textWidth({"TealFont-Medium", 20}, text),
              measure.textWidth({"TealFont-Regular", 20}, text) * 0.92);
    struct Weight {
        const char* name;
        bool bold;
        int weight;
    };
    for (Weight w : {Weight{"TealFont-Regular", false, 400}, Weight{"TealFont-Medium", false, 500},
                     Weight{"TealFont-Medium", true, 700}, Weight{"TealFont-Bold", false, 700}})
        EXPECT_EQ(resolvedWeight(w.name, w.bold), w.weight) << w.name << (w.bold ? " bold" : "");
    EXPECT_DOUBLE_EQ(measure.textWidth({"ArialMT", 20}, text), measure.textWidth({"Arial", 20}, text));
    EXPECT_NE(measure.textWidth({"ArialMT", 20}, text), measure.textWidth({"No Such Face", 20}, text));
}
