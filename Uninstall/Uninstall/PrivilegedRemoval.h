#pragma once
// One Uninstall run: asks once for the rights, carries out the plan in order, waits for every
// removal and reveals a check-mark only for an item that is really gone.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/auth/Auth.h"
#include "Uninstall/Uninstall/UninstallPlan.h"

namespace uninstall {

struct RemovalContext {
    std::filesystem::path root = "/";  // fixed system locations are mapped under it
    std::string home;                  // the user's home folder, used as it stands
    // The folder of the product's settings store; empty: the one under home, whatever the
    // environment of the running user says.
    std::filesystem::path settingsFolder;
    platform::auth::Confirmation confirm;   // asked once per run
    platform::auth::RemoveFunction remove;  // empty: the in-process removal
};

enum class Outcome {
    Removed,  // gone afterwards (also when it was never there)
    Failed,   // still there, or the removal reported an error
    Skipped,  // not attempted: the path did not fit the path buffer
    Kept,     // a shared folder that is not empty, or (with a detail) cannot be listed
    Shown,    // a folder left in place and shown to the user
};

struct StepResult {
    Operation op;
    std::filesystem::path realPath;  // where it was carried out; empty for settings
    Outcome outcome = Outcome::Removed;
    std::string detail;
};

struct RunReport {
    bool rightsGranted = false;
    std::vector<StepResult> steps;
    // True when no removal failed or was skipped.
    bool complete() const;
};

// Asks for the rights with a prompt naming what is planned; true when granted.
bool GetPrevilegeRights(platform::auth::Rights* out, const RemovalContext& context, const std::vector<Operation>& plan);

// Removes the item at a real path and waits for it; true only when it is gone afterwards.
// An item that is not there counts as removed. No link below `within` (the rights' root when
// empty) is followed; a link that is the item is removed as a link.
bool deleteFiles(const platform::auth::Rights& ref, const std::filesystem::path& path, std::string* error = nullptr,
                 const std::filesystem::path& within = {});

// Removes the folder when it holds nothing but desktop metadata (".DS_Store", "._*" files),
// which goes with it. A folder that is missing is left alone; one that holds anything else
// (hidden entries such as ".git" included) or cannot be listed is kept, with what it holds or
// the reason in *detail.
Outcome deleteDirectoryIfEmpty(const platform::auth::Rights& ref, const std::filesystem::path& path,
                               std::string* detail = nullptr, const std::filesystem::path& within = {});

// The real path of an operation under the context's root.
std::filesystem::path realPathOf(const Operation& op, const RemovalContext& context);

// The folder an operation's removal must stay inside: the root, or the home folder for paths
// formed from it.
std::filesystem::path baseOf(const Operation& op, const RemovalContext& context);

// The settings store a run works on.
std::filesystem::path settingsFolderOf(const RemovalContext& context);

// The whole run. showMark is called for each check-mark to reveal.
RunReport runUninstall(const BoxStates& boxes, const RemovalContext& context,
                       const std::function<void(Item)>& showMark);

}  // namespace uninstall
