#include "Platform/view/ViewScript.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Platform/view/Event.h"

namespace platform::view {

namespace {

bool number(const std::string& text, double& out) { return parseNumber(text, out); }

bool coordinate(const std::string& text, double& out) { return number(text, out) && out >= -100000 && out <= 100000; }

struct Key {
    const char* name;
    char32_t character;
    unsigned short code;
};

// clang-format off
constexpr Key kKeys[] = {
    {"return", U'\r', 36},     {"escape", 27, 53},        {"tab", U'\t', 48},        {"space", U' ', 49},
    {"delete", 127, 51},       {"left", 0xF702, 123},     {"right", 0xF703, 124},    {"up", 0xF700, 126},
    {"down", 0xF701, 125},
};
// clang-format on

// A one-character name is that character (ASCII only).
bool keyOf(const std::string& name, ViewStep& step) {
    for (const Key& k : kKeys)
        if (name == k.name) {
            step.characters = std::u32string(1, k.character);
            step.keyCode = k.code;
            return true;
        }
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) > 32 && static_cast<unsigned char>(name[0]) < 127) {
        step.characters = std::u32string(1, char32_t(name[0]));
        return true;
    }
    return false;
}

// The words after the fixed ones: each one of the allowed flags, at most once.
bool flags(const std::vector<std::string>& words, size_t from, const std::vector<std::string>& allowed, ViewStep& step,
           std::string& why) {
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        bool known = false;
        for (const auto& a : allowed)
            known |= a == w;
        if (!known) {
            why = "unknown word '" + w + "'";
            return false;
        }
        for (size_t j = from; j < i; ++j)
            if (words[j] == w) {
                why = "'" + w + "' given twice";
                return false;
            }
        if (w == "right")
            step.right = true;
        else if (w == "double")
            step.doubleClick = true;
        else if (w == "shift")
            step.modifiers |= kShiftKeyMask;
        else if (w == "cmd")
            step.modifiers |= kCommandKeyMask;
        else if (w == "ctrl")
            step.modifiers |= kControlKeyMask;
        else if (w == "alt")
            step.modifiers |= kOptionKeyMask;
    }
    return true;
}

bool parseLine(const std::vector<std::string>& w, ViewStep& step, std::string& why) {
    const std::string& verb = w[0];
    auto count = [&](size_t lo, const char* form) {
        if (w.size() >= lo)
            return true;
        why = std::string("expected '") + form + "'";
        return false;
    };
    auto point = [&]() {
        if (coordinate(w[1], step.x) && coordinate(w[2], step.y))
            return true;
        why = "X and Y must be numbers";
        return false;
    };
    if (verb == "wait") {
        double ms = 0;
        if (w.size() != 2 || !number(w[1], ms) || ms < 0 || ms > 3600000 || ms != std::floor(ms)) {
            why = "expected 'wait MS' with MS a whole number from 0 to 3600000";
            return false;
        }
        step.kind = ViewStep::Kind::kWait;
        step.ms = long(ms);
        return true;
    }
    if (verb == "down" || verb == "up" || verb == "move") {
        if (!count(3, (verb + " X Y").c_str()) || !point())
            return false;
        step.kind = verb == "down" ? ViewStep::Kind::kDown : verb == "up" ? ViewStep::Kind::kUp : ViewStep::Kind::kMove;
        if (verb == "down")
            return flags(w, 3, {"right", "shift", "cmd", "ctrl", "alt", "double"}, step, why);
        if (verb == "up")
            return flags(w, 3, {"right"}, step, why);
        return flags(w, 3, {"shift", "cmd", "ctrl", "alt"}, step, why);
    }
    if (verb == "wheel") {
        if (!count(5, "wheel X Y DX DY") || !point())
            return false;
        if (!number(w[3], step.dx) || !number(w[4], step.dy)) {
            why = "DX and DY must be numbers";
            return false;
        }
        step.kind = ViewStep::Kind::kWheel;
        return flags(w, 5, {"shift"}, step, why);
    }
    if (verb == "key") {
        if (!count(2, "key NAME"))
            return false;
        if (!keyOf(w[1], step)) {
            why = "unknown key '" + w[1] + "'";
            return false;
        }
        step.kind = ViewStep::Kind::kKey;
        return flags(w, 2, {"shift", "cmd", "ctrl", "alt"}, step, why);
    }
    if (verb == "drop") {
        if (!count(4, "drop X Y PATH...") || !point())
            return false;
        step.kind = ViewStep::Kind::kDrop;
        step.paths.assign(w.begin() + 3, w.end());
        return true;
    }
    if (verb == "set") {
        if (w.size() != 3 || !number(w[2], step.value) || step.value < 0 || step.value > 1) {
            why = "expected 'set ID VALUE' with VALUE from 0 to 1";
            return false;
        }
        step.kind = ViewStep::Kind::kSet;
        step.text = w[1];
        return true;
    }
    if (verb == "png") {
        if (w.size() != 2) {
            why = "expected 'png FILE'";
            return false;
        }
        step.kind = ViewStep::Kind::kPng;
        step.text = w[1];
        return true;
    }
    why = "unknown step '" + verb + "'";
    return false;
}

}  // namespace

bool parseNumber(const std::string& text, double& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v))
        return false;
    if (errno == ERANGE) {
        if (std::fabs(v) >= DBL_MIN)
            return false;  // too large to hold
        v = 0.0;           // too small to hold: nothing
    } else if (errno != 0) {
        return false;
    }
    out = v;
    return true;
}

bool parseViewScript(const std::string& script, std::vector<ViewStep>& steps, std::string& error) {
    std::vector<ViewStep> parsed;
    std::istringstream in(script);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        ViewStep step;
        step.line = number;
        std::string why;
        if (!parseLine(w, step, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        parsed.push_back(std::move(step));
    }
    steps = std::move(parsed);
    return true;
}

}  // namespace platform::view
