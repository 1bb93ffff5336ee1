#pragma once
// Flat list of float values that carries a model's state for morphing. Chunkable objects only pass it
// through readMorphChunk/writeMorphChunk.
#include <cstddef>
#include <vector>

class TQMorphChunk {
public:
    void addValue(float value) { values.push_back(value); }
    std::size_t size() const { return values.size(); }
    float operator[](std::size_t i) const { return i < values.size() ? values[i] : 0.0f; }
    void clear() { values.clear(); }

private:
    std::vector<float> values;
};
