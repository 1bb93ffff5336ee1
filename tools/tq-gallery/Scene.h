#pragma once
// The gallery's scenes: one library view (or a few that belong together) on a demo model. Each
// view family registers its scenes from a source file of its own under scenes/, named in
// scenes/SceneList.h.
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace gallery {

class Stage;

// A named option of a scene: "--name VALUE" (or "--name" alone when value is empty).
struct SceneOption {
    std::string name;   // with its dashes
    std::string value;  // the value's placeholder in the help ("MASK"), empty for a switch
    std::string help;
};

// The named options given on the command line, with readers that explain a bad value.
class SceneOptions {
public:
    void set(const std::string& name, const std::string& value) { values[name] = value; }
    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The text, or fallback when the option is not given.
    std::string text(const std::string& name, const std::string& fallback = {}) const;
    // Each reader leaves out alone when the option is not given (true) and answers false with a
    // message in error when its text is not a fitting value.
    bool number(const std::string& name, double lo, double hi, double& out, std::string& error) const;
    // A whole number, decimal or hexadecimal ("0x100000").
    bool integer(const std::string& name, long long lo, long long hi, long long& out, std::string& error) const;
    // Numbers separated by commas, each from lo to hi, at least one.
    bool numbers(const std::string& name, double lo, double hi, std::vector<double>& out, std::string& error) const;
    // One of the words; out is its index.
    bool choice(const std::string& name, const std::vector<std::string>& words, int& out, std::string& error) const;

private:
    std::map<std::string, std::string> values;
};

class Scene {
public:
    virtual ~Scene() = default;
    // Places the views in the stage's frame, filling the window unless the scene says otherwise
    // (script coordinates are window pixels). False with a message for an option it cannot take.
    // The scene object outlives the window, so the models it keeps outlive the views.
    virtual bool build(Stage& stage, const SceneOptions& options, std::string& error) = 0;
    // With --verbose, at the end: the model's state, one "state ..." line each.
    virtual void describe(std::ostream&) {}
};

struct SceneInfo {
    std::string name;     // the VIEW word of the command line
    std::string summary;  // one line for the help
    int width = 400;      // the window when --size is not given
    int height = 200;
    std::vector<SceneOption> options;
    std::function<std::unique_ptr<Scene>()> make;
};

class SceneRegistry {
public:
    void add(SceneInfo info);
    // Null for a name no scene has.
    const SceneInfo* find(const std::string& name) const;
    // In the order added.
    const std::vector<SceneInfo>& all() const { return infos; }

private:
    std::vector<SceneInfo> infos;
};

// Every scene of scenes/SceneList.h, built once.
const SceneRegistry& sceneRegistry();

}  // namespace gallery
