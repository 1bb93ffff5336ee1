/*
 * Carries out an uninstall plan on disk and reports what became of each operation. runUninstall
 * builds the plan, has the rights granted once through GetPrevilegeRights, then works through the
 * operations in plan order and adds one StepResult for each. The prompt and the removals resolve
 * their targets with the same helpers, realPathOf and settingsFolderOf, so the paths the user
 * confirms are the ones acted on. The granted rights are handed to each file removal and freed
 * before either return of the run.
 */
#include "Uninstall/Uninstall/PrivilegedRemoval.h"

#include "Platform/prefs/Prefs.h"

namespace fs = std::filesystem;
namespace auth = platform::auth;

namespace uninstall {

// Kept and Shown do not count against a run. An empty list also gives true, so a refused run has
// to be told apart by rightsGranted first.
bool RunReport::complete() const {
    for (const StepResult& s : steps)
        if (s.outcome == Outcome::Failed || s.outcome == Outcome::Skipped)
            return false;
    return true;
}

// For RemoveSettings, op.path is a settings domain and not a file path, so the result is empty and
// reports must name the domain instead.
fs::path realPathOf(const Operation& op, const RemovalContext& context) {
    if (op.action == Action::RemoveSettings)
        return {};
    if (op.base == Base::Mapped)
        return auth::mapUnderRoot(context.root, op.path);
    return fs::path(op.path);
}

// Splits on op.base just as realPathOf does; the two must agree, because deleteFiles receives the
// path from one and its limit from the other.
fs::path baseOf(const Operation& op, const RemovalContext& context) {
    return op.base == Base::Mapped ? context.root : fs::path(context.home);
}

fs::path settingsFolderOf(const RemovalContext& context) {
    if (!context.settingsFolder.empty())
        return context.settingsFolder;
    return platform::prefs::storeFolderUnder(context.home);
}

bool GetPrevilegeRights(auth::Rights* out, const RemovalContext& context, const std::vector<Operation>& plan) {
    out->root = context.root;
    out->remove = context.remove;
    std::string prompt = std::string("Uninstall ") + kProductName + " will remove:\n";
    // ShowPath and SkipTooLong add no line, since neither removes anything.
    for (const Operation& op : plan) {
        switch (op.action) {
        case Action::Remove: prompt += "  " + realPathOf(op, context).string() + "\n"; break;
        case Action::RemoveIfEmpty: prompt += "  " + realPathOf(op, context).string() + " (only if empty)\n"; break;
        case Action::RemoveSettings:
            prompt += "  the settings of " + op.path + " (" +
                      platform::prefs::domainFileIn(settingsFolderOf(context), op.path).string() + ")\n";
            break;
        case Action::ShowPath:
        case Action::SkipTooLong: break;
        }
    }
    return auth::requestRights(*out, prompt, context.confirm);
}

// Success is judged by the item being gone. *error is written only on failure and otherwise keeps
// its old value.
bool deleteFiles(const auth::Rights& ref, const fs::path& path, std::string* error, const fs::path& within) {
    const auth::RemoveResult r = auth::removeItem(ref, path, within);
    if (!r.gone && error)
        *error = r.error;
    return r.gone;
}

Outcome deleteDirectoryIfEmpty(const auth::Rights& ref, const fs::path& path, std::string* detail,
                               const fs::path& within) {
    if (!auth::itemExists(path))
        return Outcome::Removed;
    std::string error;
    const auto names = auth::listContents(path, &error);
    if (!names) {
        if (detail)
            *detail = "cannot be listed: " + error;
        // A folder that cannot be listed is kept, not failed, so it does not make the run
        // incomplete.
        return Outcome::Kept;
    }
    if (!names->empty()) {
        if (detail) {
            *detail = "it holds ";
            // At most three names are quoted: for a, b, c, d, e the detail reads: it holds "a",
            // "b", "c" and 2 more.
            for (size_t i = 0; i < names->size() && i < 3; ++i)
                *detail += (i ? ", \"" : "\"") + (*names)[i] + "\"";
            if (names->size() > 3)
                *detail += " and " + std::to_string(names->size() - 3) + " more";
        }
        return Outcome::Kept;
    }
    return deleteFiles(ref, path, detail, within) ? Outcome::Removed : Outcome::Failed;
}

RunReport runUninstall(const BoxStates& boxes, const RemovalContext& context,
                       const std::function<void(Item)>& showMark) {
    RunReport report;
    PlanEnvironment env;
    env.home = context.home;
    const fs::path settings = settingsFolderOf(context);
    // The setting has to be read before the loop, because the RemoveSettings step deletes the
    // domain it is stored in. makePlan looks at it only when all five install boxes are on.
    if (boxes.allInstallBoxes())
        env.instrumentsPath = platform::prefs::getStringIn(settings, kSettingsDomain, kInstrumentsPathKey);
    const std::vector<Operation> plan = makePlan(boxes, env);

    auth::Rights rights;
    if (!GetPrevilegeRights(&rights, context, plan)) {
        auth::freeRights(rights);
        return report;
    }
    report.rightsGranted = true;

    for (const Operation& op : plan) {
        // Removed is the starting outcome, and a settings removal that succeeds simply leaves it
        // so.
        StepResult r{op, realPathOf(op, context), Outcome::Removed, {}};
        switch (op.action) {
        case Action::Remove:
            r.outcome =
                deleteFiles(rights, r.realPath, &r.detail, baseOf(op, context)) ? Outcome::Removed : Outcome::Failed;
            // Operations without a box, such as the support folder, carry no mark, and showMark
            // itself may be empty.
            if (r.outcome == Outcome::Removed && op.mark && showMark)
                showMark(*op.mark);
            break;
        case Action::RemoveSettings:
            if (!platform::prefs::removeDomainIn(settings, op.path)) {
                r.outcome = Outcome::Failed;
                r.detail = "the settings file " + platform::prefs::domainFileIn(settings, op.path).string() +
                           " could not be removed";
            }
            break;
        case Action::RemoveIfEmpty:
            // These steps come last in the plan, so the folders may have been emptied by the
            // removals before them.
            r.outcome = deleteDirectoryIfEmpty(rights, r.realPath, &r.detail, baseOf(op, context));
            break;
        case Action::ShowPath:
            r.outcome = Outcome::Shown;
            r.detail = std::string("named by the setting \"") + kInstrumentsPathKey + "\"";
            break;
        case Action::SkipTooLong:
            r.outcome = Outcome::Skipped;
            // One byte of the 256 is needed for the terminator, so the text says 255.
            r.detail = "the path is longer than " + std::to_string(kPathBufferSize - 1) + " bytes";
            break;
        }
        // A failed step does not end the loop; the remaining operations are still attempted and
        // reported.
        report.steps.push_back(std::move(r));
    }
    auth::freeRights(rights);
    return report;
}

}  // namespace uninstall
