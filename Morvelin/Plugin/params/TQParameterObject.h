#pragma once
// One parameter of the engine: where its value lives, how it is named and how presets, the
// settings store, the host and the randomiser treat it. Plain record; owns only its strings.
#include <cstddef>
#include <string>

class TQChunkableClass;

class TQParameterObject {
public:
    static constexpr unsigned kFlagPlain = 1u;
    static constexpr unsigned kFlagSwitch = 2u;

    TQParameterObject() = default;
    // A null name or label becomes the empty string.
    TQParameterObject(int snapId, int index, int type, float* value, TQChunkableClass* owner, const char* name,
                      const char* label, unsigned flags, float randomRange);

    // Writes the value to the settings store under the parameter's name: the owner's text when
    // ownerText is set (nothing without an owner or text), else the value cell as "%f".
    void saveToRegistry() const;

    // The current value as host reads see it: the value cell, 0 without one. Array owners
    // (kind 11) give 0, as every owner kind that carries no value of its own.
    float getCurrentValue() const;

    // Bounded copies for host buffers: at most capacity - 1 bytes and a terminator (nothing with
    // capacity 0). Returns the number of bytes copied.
    size_t copyName(char* dst, size_t capacity) const;
    size_t copyLabel(char* dst, size_t capacity) const;

    bool isSwitch() const { return (flags & kFlagSwitch) != 0; }

    int snapId = -1;
    int index = 0;
    int type = 1;
    float* value = nullptr;
    float randomRange = 0.0f;
    float defaultValue = 0.0f;
    TQChunkableClass* owner = nullptr;
    std::string name;
    std::string label;
    float* isolate = nullptr;
    unsigned flags = kFlagPlain;
    int layer = 0;
    int settingIndex = -1;
    bool persist = false;
    bool ownerText = false;
};
