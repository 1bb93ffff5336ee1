#include "Platform/auth/Auth.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace platform::auth {

namespace {
fs::path withoutTrailingSlash(const fs::path& p) {
  fs::path n = p.lexically_normal();
  while (!n.has_filename() && n != n.root_path() && !n.empty()) n = n.parent_path();
  return n;
}
}  // namespace

fs::path mapUnderRoot(const fs::path& root, const std::string& path) {
  const fs::path p(path);
  if (path.empty() || !p.is_absolute()) return {};
  const fs::path relative = p.lexically_normal().relative_path();
  if (relative.empty()) return root;
  return root / relative;
}

bool requestRights(Rights& rights, const std::string& prompt, const Confirmation& confirm) {
  rights.granted = false;
  std::error_code ec;
  if (rights.root.empty() || !rights.root.is_absolute() || !fs::is_directory(rights.root, ec))
    return false;
  if (!confirm) return false;
  rights.granted = confirm(prompt);
  return rights.granted;
}

void freeRights(Rights& rights) { rights.granted = false; }

bool itemExists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status s = fs::symlink_status(path, ec);
  if (s.type() == fs::file_type::not_found) return false;
  // A path that cannot be examined counts as there: it is never claimed removed.
  return ec || fs::exists(s);
}

std::error_code removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return ec;
}

RemoveResult removeItem(const Rights& rights, const fs::path& path) {
  RemoveResult r;
  if (!rights.granted) {
    r.error = "no rights to remove " + path.string();
    return r;
  }
  if (path.empty() || !path.is_absolute()) {
    r.error = "refused to remove a relative path: \"" + path.string() + "\"";
    return r;
  }
  const fs::path normal = withoutTrailingSlash(path);
  if (normal == normal.root_path() || normal == withoutTrailingSlash(rights.root)) {
    r.error = "refused to remove " + path.string();
    return r;
  }
  if (!itemExists(path)) {
    r.gone = true;
    return r;
  }
  const std::error_code ec = rights.remove ? rights.remove(path) : removeTree(path);
  if (ec) {
    r.error = ec.message();
  } else if (itemExists(path)) {
    r.error = "still there after removal";
  } else {
    r.gone = true;
  }
  return r;
}

std::optional<std::vector<std::string>> listVisible(const fs::path& folder, std::string* error) {
  std::error_code ec;
  const fs::file_status s = fs::symlink_status(folder, ec);
  if (ec || s.type() != fs::file_type::directory) {
    if (error) *error = ec ? ec.message() : "not a folder";
    return std::nullopt;
  }
  std::vector<std::string> names;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
  }
  if (ec) {
    if (error) *error = ec.message();
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::auth
