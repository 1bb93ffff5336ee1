#include "Uninstall/Uninstall/UninstallPlan.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace uninstall {

namespace {

// Removal formats of the installed items; "%s" is the product name.
constexpr const char* kAUFormat = "/Library/Audio/Plug-Ins/Components/%s.component";
constexpr const char* kAUMidiFXFormat = "/Library/Audio/Plug-Ins/Components/%s MidiFX.component";
constexpr const char* kVSTFormat = "/Library/Audio/Plug-Ins/VST/%s.vst";
constexpr const char* kVST3Format = "/Library/Audio/Plug-Ins/VST3/%s.vst3";
constexpr const char* kAAXFormat = "/Library/Application Support/Avid/Audio/Plug-Ins/%s.aaxplugin";
constexpr const char* kStandaloneFormat = "/Applications/Teal Quarry/%s";
// Home folder, then product name.
constexpr const char* kPresetsFormat = "%s/Documents/Teal Quarry/%s";
constexpr const char* kServiceCenterFormat = "/Library/Application Support/Native Instruments/Service Center/%s.xml";
constexpr const char* kSupportFormat = "/Library/Application Support/Teal Quarry/%s";
constexpr const char* kApplicationsMakerFolder = "/Applications/Teal Quarry";
constexpr const char* kDocumentsMakerFormat = "%s/Documents/Teal Quarry";

std::string normal(const std::string& p) {
    std::filesystem::path n = std::filesystem::path(p).lexically_normal();
    while (!n.has_filename() && !n.empty() && n != n.root_path())
        n = n.parent_path();
    return n.string();
}

// True when path lies below folder (never folder itself, never below "/" or an empty folder);
// both are normalised.
bool strictlyInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || folder == "/" || folder[0] != '/')
        return false;
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

class Planner {
public:
    std::vector<Operation> ops;

    // Adds an operation on a formed path, or a skip when the path does not fit the buffer.
    void add(int step, Action action, Base base, std::optional<Item> mark, const char* format, const char* a,
             const char* b = nullptr) {
        std::string full;
        if (std::optional<std::string> p = formPath(format, a, b, &full))
            ops.push_back({step, action, *p, base, mark});
        else
            ops.push_back({step, Action::SkipTooLong, full, base, mark});
    }
};

}  // namespace

bool BoxStates::allInstallBoxes() const {
    for (Item i : {Item::AU, Item::VST, Item::VST3, Item::AAX, Item::Standalone})
        if (!(*this)[i])
            return false;
    return true;
}

bool BoxStates::any() const {
    for (bool b : on)
        if (b)
            return true;
    return false;
}

std::optional<std::string> formPath(const char* format, const char* a, const char* b, std::string* full) {
    char buffer[kPathBufferSize];
    std::memset(buffer, 0, sizeof buffer);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
    if (n < 0)
        return std::nullopt;
    if (static_cast<std::size_t>(n) >= sizeof buffer) {
        if (full) {
            std::vector<char> big(static_cast<std::size_t>(n) + 1);
            std::snprintf(big.data(), big.size(), format, a, b);
            full->assign(big.data(), static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }
#pragma GCC diagnostic pop
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string parentFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    p.resize(slash);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::vector<Operation> makePlan(const BoxStates& boxes, const PlanEnvironment& env) {
    Planner plan;
    const char* product = kProductName;
    const char* home = env.home.c_str();

    if (boxes[Item::AU]) {
        plan.add(1, Action::Remove, Base::Mapped, Item::AU, kAUFormat, product);
        plan.add(1, Action::Remove, Base::Mapped, Item::AU, kAUMidiFXFormat, product);
    }
    if (boxes[Item::VST])
        plan.add(2, Action::Remove, Base::Mapped, Item::VST, kVSTFormat, product);
    if (boxes[Item::VST3])
        plan.add(3, Action::Remove, Base::Mapped, Item::VST3, kVST3Format, product);
    if (boxes[Item::AAX])
        plan.add(4, Action::Remove, Base::Mapped, Item::AAX, kAAXFormat, product);
    if (boxes[Item::Standalone])
        plan.add(5, Action::Remove, Base::Mapped, Item::Standalone, kStandaloneFormat, product);

    if (boxes.allInstallBoxes()) {
        // The folder that holds the instruments folder named by the setting is removed only when
        // it is one of the product's own folders that this run removes anyway. A folder inside the
        // home folder or inside one of the product's folders is shown to the user and left in place;
        // any other (the file-system root, the home folder itself, a system folder) is not even
        // mentioned.
        if (env.instrumentsPath) {
            const std::string parent = normal(parentFolder(*env.instrumentsPath));
            if (!parent.empty() && parent[0] == '/') {
                struct Known {
                    std::optional<std::string> path;
                    Base base;
                };
                std::vector<Known> known = {
                    {formPath(kStandaloneFormat, product), Base::Mapped},
                    {formPath(kSupportFormat, product), Base::Mapped},
                };
                if (boxes[Item::Presets])
                    known.push_back({formPath(kPresetsFormat, home, product), Base::AsIs});
                std::optional<Operation> op;
                bool inside = strictlyInside(parent, normal(env.home));
                for (const Known& k : known) {
                    if (!k.path)
                        continue;
                    if (normal(*k.path) == parent)
                        op = Operation{6, Action::Remove, *k.path, k.base, {}};
                    inside = inside || strictlyInside(parent, normal(*k.path));
                }
                if (op)
                    plan.ops.push_back(*op);
                else if (inside)
                    plan.ops.push_back(Operation{6, Action::ShowPath, parent, Base::AsIs, {}});
            }
        }
        plan.ops.push_back({6, Action::RemoveSettings, kSettingsDomain, Base::AsIs, {}});
    }

    if (boxes[Item::Presets])
        plan.add(7, Action::Remove, Base::AsIs, Item::Presets, kPresetsFormat, home, product);

    // The support items go only with a run that removes something.
    if (boxes.any()) {
        plan.add(8, Action::Remove, Base::Mapped, {}, kServiceCenterFormat, product);
        plan.add(9, Action::Remove, Base::Mapped, {}, kSupportFormat, product);
    }

    plan.add(10, Action::RemoveIfEmpty, Base::Mapped, {}, kApplicationsMakerFolder, nullptr);
    plan.add(10, Action::RemoveIfEmpty, Base::AsIs, {}, kDocumentsMakerFormat, home);
    return plan.ops;
}

}  // namespace uninstall
