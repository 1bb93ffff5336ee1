#pragma once
// Administrator rights and privileged removal.
//
// On Linux the rights are those of the user running the program, granted by a confirmation.
// Removal runs in-process (no shell, no helper process), follows no link, is awaited and is
// checked afterwards.
// Every fixed system location is mapped under a root folder ("/" on a real run), so trials and
// tests work on a temporary tree.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform::auth {

// Asked once before rights are granted; true grants them.
using Confirmation = std::function<bool(const std::string& prompt)>;

// Removes one item (file, link or whole folder) at a real path. Tests script failures with it.
using RemoveFunction = std::function<std::error_code(const std::filesystem::path&)>;

// One run's rights: created by requestRights(), used for every removal, released by freeRights().
struct Rights {
    std::filesystem::path root = "/";
    bool granted = false;
    RemoveFunction remove;  // empty: removeTree()
};

// Maps an absolute system path under the root: ("/tmp/r", "/Library/x") -> "/tmp/r/Library/x".
// ".." components are resolved first, so the result never leaves the root. Empty when the path
// is not absolute.
std::filesystem::path mapUnderRoot(const std::filesystem::path& root, const std::string& path);

// Asks for the rights with the given prompt. False (and rights left ungranted) when the root is
// no folder, or the confirmation is missing or refused.
bool requestRights(Rights& rights, const std::string& prompt, const Confirmation& confirm);

void freeRights(Rights& rights);

// True when anything (also a dangling link) is at the path, or the path cannot be examined;
// links are not followed.
bool itemExists(const std::filesystem::path& path);

// The in-process removal: the whole tree at the path. No link is followed: a link at the path or
// inside the tree is removed as a link and what it points to stays.
std::error_code removeTree(const std::filesystem::path& path);

struct RemoveResult {
    bool gone = false;  // nothing is at the path afterwards
    std::string error;  // why not, when !gone
};

// Removes the item at a real path with the rights and waits for it. Gone only when the removal
// reported success and the path is really gone afterwards. A missing item counts as gone.
// The path must lie inside `within` (the rights' root when empty), and the way down from there is
// taken without following links: a link on the way is refused, so a removal never leaves its
// root. Refused without granted rights, for a relative path, the root itself or "/".
RemoveResult removeItem(const Rights& rights, const std::filesystem::path& path,
                        const std::filesystem::path& within = {});

// Desktop metadata a file browser leaves in folders: ".DS_Store" and "._*" files.
bool isDesktopMetadata(const std::string& name);

// Names in a folder, desktop metadata left out (other hidden entries, such as ".git", are
// listed), sorted. nullopt with an error text when the folder cannot be listed (missing,
// unreadable, or no folder, a link included).
std::optional<std::vector<std::string>> listContents(const std::filesystem::path& folder, std::string* error = nullptr);

}  // namespace platform::auth
