/*
 * Holds the typed readers for scene options and the registry that scenes are looked up in. Options
 * are kept as text under their dashed names, and a scene's build asks a reader for the type and
 * range it needs. The readers write their result only on success, so a caller presets its default
 * and passes that variable in. The registry is filled once, on first use, from the scene list and
 * is read-only afterwards.
 */
#include "tools/tq-gallery/Scene.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "Platform/view/ViewScript.h"

namespace gallery {

namespace {

std::string range(double lo, double hi) {
    std::ostringstream s;
    s << lo << " to " << hi;
    return s.str();
}

}  // namespace

std::string SceneOptions::text(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

bool SceneOptions::number(const std::string& name, double lo, double hi, double& out, std::string& error) const {
    if (!has(name))
        return true;
    double v = 0;
    if (!platform::view::parseNumber(text(name), v) || v < lo || v > hi) {
        error = name + " must be a number from " + range(lo, hi);
        return false;
    }
    out = v;
    return true;
}

bool SceneOptions::integer(const std::string& name, long long lo, long long hi, long long& out,
                           std::string& error) const {
    if (!has(name))
        return true;
    const std::string t = text(name);
    // strtoll reports overflow only through errno and does not clear it on success, so an older
    // error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" is 16, and a leading zero means octal, so
    // "010" is 8. For empty text end stays null, which is why the check below tests t.empty()
    // before it reads *end.
    const long long v = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 0);
    if (t.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) {
        std::ostringstream s;
        s << name << " must be a whole number from " << lo << " to " << hi;
        error = s.str();
        return false;
    }
    out = v;
    return true;
}

bool SceneOptions::numbers(const std::string& name, double lo, double hi, std::vector<double>& out,
                           std::string& error) const {
    if (!has(name))
        return true;
    std::vector<double> read;
    std::istringstream in(text(name));
    // "0.1,0.5" gives two items. A trailing comma adds no item, while two commas in a row hand an
    // empty item to parseNumber.
    for (std::string item; std::getline(in, item, ',');) {
        double v = 0;
        if (!platform::view::parseNumber(item, v) || v < lo || v > hi) {
            error = name + " must be numbers from " + range(lo, hi) + " separated by commas";
            return false;
        }
        read.push_back(v);
    }
    // Empty text never enters the loop, so it has to be refused here.
    if (read.empty()) {
        error = name + " must be numbers from " + range(lo, hi) + " separated by commas";
        return false;
    }
    out = std::move(read);
    return true;
}

bool SceneOptions::choice(const std::string& name, const std::vector<std::string>& words, int& out,
                          std::string& error) const {
    if (!has(name))
        return true;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == text(name)) {
            out = int(i);
            return true;
        }
    error = name + " must be one of";
    for (const std::string& w : words)
        error += " " + w;
    return false;
}

void SceneRegistry::add(SceneInfo info) { infos.push_back(std::move(info)); }

// The pointer refers to an element of the vector, so a later add could leave it dangling; callers
// get theirs from the finished, constant registry.
const SceneInfo* SceneRegistry::find(const std::string& name) const {
    for (const SceneInfo& info : infos)
        if (info.name == name)
            return &info;
    return nullptr;
}

// Each family's registration function, then the registry that calls them in the list's order.
#define TQ_GALLERY_FAMILY(function) void function(SceneRegistry& registry);
#include "tools/tq-gallery/scenes/SceneList.h"
#undef TQ_GALLERY_FAMILY

const SceneRegistry& sceneRegistry() {
    // The list header is included twice with different meanings of the macro: above it declares
    // the functions, here it calls them. A family named in the list is therefore both declared and
    // registered.
    static const SceneRegistry registry = [] {
        SceneRegistry r;
#define TQ_GALLERY_FAMILY(function) function(r);
#include "tools/tq-gallery/scenes/SceneList.h"
#undef TQ_GALLERY_FAMILY
        return r;
    }();
    return registry;
}

}  // namespace gallery
