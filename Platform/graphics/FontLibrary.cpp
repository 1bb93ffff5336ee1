/*
 * Keeps one pango font map for the process, together with the path it was built from and the
 * reason for any fallback. The map is made lazily: the first query picks a candidate fonts.conf,
 * builds a private fontconfig configuration from it, and settles for pango's default map if that
 * fails. An explicitly chosen configuration goes through the same build step and replaces whatever
 * map is held. The queries for file, error and family go through the lazy step first, so they can
 * be called in any order.
 */
#include "Platform/graphics/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>

#include <cstdio>

#include "Platform/graphics/Bundle.h"

#ifndef TQ_FONTS_CONF_DEFAULT
#define TQ_FONTS_CONF_DEFAULT ""
#endif

namespace platform::graphics {

namespace {

struct State {
    PangoFontMap* map = nullptr;
    std::string file;
    std::string error;
};

State& state() {
    static State s;
    return s;
}

// Follows symbolic links, so a link to a file passes, while a directory or an empty path does not.
bool isRegularFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes out only on success, handing the caller the one reference to the new map. Each failing
// step releases what the earlier ones made.
bool build(const std::string& path, PangoFontMap*& out, std::string* error) {
    auto fail = [error](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    if (!isRegularFile(path))
        return fail("font configuration not found: " + path);
    FcConfig* config = FcConfigCreate();
    if (!config)
        return fail("cannot create a font configuration");
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue)) {
        FcConfigDestroy(config);
        return fail("font configuration cannot be read: " + path);
    }
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return fail("fonts of the configuration cannot be listed: " + path);
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map || !PANGO_IS_FC_FONT_MAP(map)) {
        if (map)
            g_object_unref(map);
        FcConfigDestroy(config);
        return fail("no fontconfig font map");
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);  // takes its own reference
    FcConfigDestroy(config);
    out = map;
    return true;
}

// Only its address matters: it lies inside this module, which lets the bundle lookup find the
// module that holds this code.
int anchor;

// Resources of a plug-in bundle: <name>.aaxplugin/Contents/Resources beside the module's folder.
bool isBundleResources(const std::string& folder) {
    static const std::string kTail = "/Contents/Resources";
    // The strict size test keeps the subtraction from wrapping and demands something before the
    // tail: "/A/Contents/Resources" passes, "/Contents/Resources" alone does not.
    return folder.size() > kTail.size() && folder.compare(folder.size() - kTail.size(), kTail.size(), kTail) == 0;
}

}  // namespace

bool FontLibrary::useConfiguration(const std::string& path, std::string* error) {
    PangoFontMap* map = nullptr;
    if (!build(path, map, error))
        return false;
    // Shared state is touched only after the build succeeded, so a failure leaves the old map in
    // use. The old map loses this library's reference here, so a pointer kept from fontMap() needs
    // its own.
    State& s = state();
    if (s.map)
        g_object_unref(s.map);
    s.map = map;
    s.file = path;
    s.error.clear();
    return true;
}

PangoFontMap* FontLibrary::fontMap() {
    State& s = state();
    if (s.map)
        return s.map;
    // A new fontconfig font map loads fontconfig's default configuration on a thread of its own,
    // which reads the environment while the caller goes on (and may change it). Loaded here
    // first, that thread finds it ready and reads nothing.
    FcInit();
    Bundle bundle;
    std::string candidate = TQ_FONTS_CONF_DEFAULT;
    const bool inBundle = Bundle::forModuleContaining(&anchor, bundle) && isBundleResources(bundle.resourcesFolder());
    if (inBundle)
        candidate = bundle.resourcesFolder() + "/fonts.conf";  // never the source tree's file
    // This text survives only when there is no candidate; a failed load overwrites it.
    std::string error = "no font configuration";
    if (!candidate.empty() && useConfiguration(candidate, &error))
        return s.map;
    // Storing the fallback makes it stick: later calls return it without retrying, until
    // useConfiguration succeeds.
    s.map = pango_cairo_font_map_new();
    s.file.clear();
    s.error = error;
    if (inBundle)
        std::fprintf(stderr, "%s\n", error.c_str());
    return s.map;
}

const std::string& FontLibrary::configurationFile() {
    // Called for its side effect, since the file is unknown until a map has been made.
    fontMap();
    return state().file;
}

const std::string& FontLibrary::configurationError() {
    fontMap();
    return state().error;
}

std::string FontLibrary::resolvedFamily(const std::string& name, bool bold) {
    PangoContext* context = pango_font_map_create_context(fontMap());
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, name.c_str());
    // An absolute size is in device units, so resolution plays no part; only the family is read
    // back.
    pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
    if (bold)
        pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    std::string family;
    if (PangoFont* font = pango_context_load_font(context, desc)) {
        PangoFontDescription* real = pango_font_describe(font);
        // The name is copied because the description owns it and is freed next. If no font loads,
        // the result stays empty.
        if (const char* f = pango_font_description_get_family(real))
            family = f;
        pango_font_description_free(real);
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    g_object_unref(context);
    return family;
}

}  // namespace platform::graphics
