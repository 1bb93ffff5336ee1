#pragma once
// The fonts text is set with: one pango font map for the process, built on a fontconfig
// configuration of the product's own (a fonts.conf that maps the font names the user interface
// asks for to installed fonts). The system's configuration is never changed.
#include <string>

typedef struct _PangoFontMap PangoFontMap;

namespace platform::graphics {

class FontLibrary {
public:
    // The shared font map. Made on first use from the configuration file set by
    // useConfiguration, else from the fonts.conf in the resources of the plug-in bundle around
    // this module: a module inside a bundle uses that file only, and when it is missing or
    // unreadable reports it (configurationError) and takes pango's default font map. A module
    // in no bundle (tests and tools in the build tree) uses the project's own file.
    static PangoFontMap* fontMap();

    // Loads a fontconfig file into a configuration of our own and uses it from now on.
    // False with a message, and the font map unchanged, when the file cannot be read or parsed.
    static bool useConfiguration(const std::string& path, std::string* error = nullptr);

    // The file the current font map was built from; empty for pango's default font map.
    static const std::string& configurationFile();

    // Why the font map is pango's default one; empty when a configuration loaded.
    static const std::string& configurationError();

    // The family of the installed font that a font name resolves to ("Arial" -> "Liberation Sans").
    static std::string resolvedFamily(const std::string& name, bool bold = false);
};

}  // namespace platform::graphics
