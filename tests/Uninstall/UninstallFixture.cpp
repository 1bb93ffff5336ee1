/*
 * Builds throwaway install trees for the uninstaller tests and tells what is left in them after a
 * run. Tests name items by short keys; a table maps each key to a location, and real() turns that
 * into a path below the tree's root or home. install() and has() both go through real(), so they
 * agree on where an item lies. makeTree() supplies root and home; a test may replace home
 * afterwards, but before it installs anything, because paths are formed anew at each call.
 * Settings go either into the tree's home or into the stores that the environment names.
 */
#include "UninstallFixture.h"

#include "support/TestEnv.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace uninstall_test {

const std::map<std::string, std::string>& locations() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::map<std::string, std::string> m = {
        {"au", "/Library/Audio/Plug-Ins/Components/Morvelin.component"},
        {"midifx", "/Library/Audio/Plug-Ins/Components/Morvelin MidiFX.component"},
        {"vst", "/Library/Audio/Plug-Ins/VST/Morvelin.vst"},
        {"vst3", "/Library/Audio/Plug-Ins/VST3/Morvelin.vst3"},
        {"aax", "/Library/Application Support/Avid/Audio/Plug-Ins/Morvelin.aaxplugin"},
        {"app", "/Applications/Teal Quarry/Morvelin"},
        {"presets", "~/Documents/Teal Quarry/Morvelin"},
        {"nsc", "/Library/Application Support/Native Instruments/Service Center/Morvelin.xml"},
        {"support", "/Library/Application Support/Teal Quarry/Morvelin"},
        {"appsFolder", "/Applications/Teal Quarry"},
        {"docsFolder", "~/Documents/Teal Quarry"},
        // Neighbours.
        {"otherVst", "/Library/Audio/Plug-Ins/VST/Other.vst"},
        {"otherApp", "/Applications/Teal Quarry/Other"},
        {"hiddenInApps", "/Applications/Teal Quarry/.DS_Store"},
        {"otherDoc", "~/Documents/notes"},
        {"myInstruments", "~/Music/MyInstruments"},
        {"outside", "/x"},
        {"appsFolderFile", "/Applications/Teal Quarry"},  // a file where the shared folder belongs
        {"gitConfigFile", "/Applications/Teal Quarry/.git/config"},
        {"appleDoubleInApps", "/Applications/Teal Quarry/._Morvelin"},
        {"gitConfigInDocsFile", "~/Documents/Teal Quarry/.git/config"},
    };
    return m;
}

fs::path Tree::real(const std::string& key) const {
    // at() throws for an unknown key, so a mistyped key fails the test instead of checking a wrong
    // path.
    const std::string& loc = locations().at(key);
    if (loc[0] == '~')
        return fs::path(home.string() + loc.substr(1));
    // The leading slash has to go: joining an absolute path with operator/ would discard the root.
    // "/x" becomes root/x.
    return root / loc.substr(1);
}

void Tree::install(const std::vector<std::string>& keys) const {
    for (const std::string& k : keys) {
        const fs::path p = real(k);
        // The key's ending matters where the name gives no hint: gitConfigFile ends in plain
        // "config", which would otherwise become a folder.
        if (p.extension() == ".xml" || p.filename().string()[0] == '.' || k.ends_with("File"))
            tqtest::writeFile(p, "x");
        else
            tqtest::writeFile(p / "Contents" / "file.bin", "x");
    }
}

bool Tree::has(const std::string& key) const {
    std::error_code ec;
    // symlink_status() looks at the link itself, so a link counts as present even if its target is
    // gone, and as absent once removed even if its target remains.
    return fs::exists(fs::symlink_status(real(key), ec));
}

fs::path Tree::settingsFile() const { return home / ".config" / "tealquarry" / "com.tealquarry.Morvelin.conf"; }

void Tree::writeSettings(const std::vector<std::pair<std::string, std::string>>& values) const {
    std::string text = "[settings]\n";
    for (const auto& [key, value] : values)
        text += key + "=" + value + "\n";
    tqtest::writeFile(settingsFile(), text);
}

std::vector<fs::path> writeEnvironmentSettings(const std::string& instrumentsPath) {
    const std::string text = "[settings]\nlastPreset=env\nInstrumentsPath=" + instrumentsPath + "\n";
    std::vector<fs::path> files;
    for (const char* var : {"MORVELIN_PREFS_DIR", "XDG_CONFIG_HOME", "HOME"}) {
        // A variable that is unset or empty names no store and is skipped.
        const char* v = std::getenv(var);
        if (!v || !*v)
            continue;
        // The first variable names the settings folder itself, while the other two name a parent.
        // A HOME of /h therefore leads through /h/.config.
        fs::path folder = std::string(var) == "MORVELIN_PREFS_DIR" ? fs::path(v)
                          : std::string(var) == "HOME"             ? fs::path(v) / ".config" / "tealquarry"
                                                                   : fs::path(v) / "tealquarry";
        files.push_back(folder / "com.tealquarry.Morvelin.conf");
        tqtest::writeFile(files.back(), text);
    }
    return files;
}

Tree makeTree() {
    Tree t;
    t.root = tqtest::makeTempDir("root");
    // Home lies inside the root, so both kinds of location end up under one temporary directory.
    t.home = t.root / "Users" / "u";
    fs::create_directories(t.home);
    return t;
}

}  // namespace uninstall_test
