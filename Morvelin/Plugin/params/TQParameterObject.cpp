/*
 * Builds a parameter record, saves its value or its owner's text as a settings string, and hands
 * out its value and bounded copies of its strings. Value cells are read with relaxed loads.
 */
#include "Plugin/params/TQParameterObject.h"

#include <cstdio>
#include <cstring>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"

namespace {
size_t boundedCopy(const std::string& text, char* dst, size_t capacity) {
    if (!dst || capacity == 0)
        return 0;
    // Capacity 0 has already returned, so the subtraction cannot wrap. "Dry Wet" into 5 bytes
    // copies 4, "Dry ", plus the terminator.
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
    return n;
}
}  // namespace

TQParameterObject::TQParameterObject(int snapId_, int index_, int type_, float* value_, TQChunkableClass* owner_,
                                     const char* name_, const char* label_, unsigned flags_, float randomRange_)
    : snapId(snapId_), index(index_), type(type_), value(value_), randomRange(randomRange_), owner(owner_),
      name(name_ ? name_ : ""), label(label_ ? label_ : ""), flags(flags_) {}

void TQParameterObject::saveToRegistry() const {
    // Tested before the value cell, so a text parameter never falls back to writing a number.
    if (ownerText) {
        const char* text = owner ? owner->getPresetNamePtr() : nullptr;
        if (text)
            setkeyvalue(name.c_str(), text);
        return;
    }
    if (!value)
        return;
    // The largest float prints as 39 digits, a point and six decimals; with sign and terminator
    // that is 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(tqRelaxedLoad(*value)));
    setkeyvalue(name.c_str(), text);
}

float TQParameterObject::getCurrentValue() const {
    if (owner)
        return 0.0f;  // the owners of this system carry no value of their own
    return value ? tqRelaxedLoad(*value) : 0.0f;
}

size_t TQParameterObject::copyName(char* dst, size_t capacity) const { return boundedCopy(name, dst, capacity); }
size_t TQParameterObject::copyLabel(char* dst, size_t capacity) const { return boundedCopy(label, dst, capacity); }
