#pragma once
// The removal plan: the six box states and the environment give the ordered list of operations
// of one Uninstall run, each with the check-mark it may reveal. Pure code: it touches nothing.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace uninstall {

inline constexpr const char* kProductName = "Morvelin";
inline constexpr const char* kMakerFolder = "Teal Quarry";
inline constexpr const char* kSettingsDomain = "com.tealquarry.Morvelin";
inline constexpr const char* kInstrumentsPathKey = "InstrumentsPath";
inline constexpr std::size_t kPathBufferSize = 256;

// The six check boxes, in window order; each has a check-mark of the same index.
enum class Item { AU, VST, VST3, AAX, Standalone, Presets };
inline constexpr int kItemCount = 6;

struct BoxStates {
    std::array<bool, kItemCount> on{};
    bool operator[](Item i) const { return on[static_cast<int>(i)]; }
    bool& operator[](Item i) { return on[static_cast<int>(i)]; }
    bool allInstallBoxes() const;  // AU, VST, VST3, AAX and standalone
    bool any() const;
};

enum class Action {
    Remove,          // remove the item; reveals the mark when it is gone
    RemoveSettings,  // remove the settings domain through the preferences layer
    RemoveIfEmpty,   // remove the folder when it holds nothing but desktop metadata
    ShowPath,        // a folder named by a setting, inside the home or a product folder: left in
                     // place and shown to the user
    SkipTooLong,     // the formed path does not fit the path buffer: nothing is removed
};

enum class Base {
    Mapped,  // a fixed system location: mapped under the root folder
    AsIs,    // formed from the home folder or taken from a setting: used as it stands
};

struct Operation {
    int step = 0;
    Action action = Action::Remove;
    std::string path;  // for RemoveSettings: the settings domain
    Base base = Base::Mapped;
    std::optional<Item> mark;

    bool operator==(const Operation&) const = default;
};

struct PlanEnvironment {
    std::string home;                            // the user's home folder
    std::optional<std::string> instrumentsPath;  // the "InstrumentsPath" setting of that home, when a string
};

std::vector<Operation> makePlan(const BoxStates& boxes, const PlanEnvironment& env);

// Forms a path from a format with up to two "%s" into a cleared buffer of kPathBufferSize bytes.
// nullopt when it does not fit; then *full (when given) receives the whole text for a report.
std::optional<std::string> formPath(const char* format, const char* a, const char* b = nullptr,
                                    std::string* full = nullptr);

// The folder that holds a path: "/a/b/" -> "/a", "/x" -> "/", "x" -> "".
std::string parentFolder(const std::string& path);

}  // namespace uninstall
