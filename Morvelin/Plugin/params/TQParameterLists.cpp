/*
 * Sorts parameter objects into the lists that undo, snapshots, the host and the settings store
 * read, holding pointers only. Each object is filled by tqApplyParamRow, then passed to addValue
 * or addArray in registration order; finish runs last because it searches what addValue collected.
 * Later calls walk these lists to find, read, set or save values.
 */
#include "Plugin/params/TQParameterLists.h"

#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"

// Only adds what the row's notes ask for; fields without a matching note keep what the object
// already had.
void tqApplyParamRow(TQParameterObject& object, const TQValueParamRow& row) {
    object.type = 1;
    if (row.kind == TQParamKind::Switch)
        object.flags = TQParameterObject::kFlagSwitch;
    if (row.notes & kTQParamRandom)
        object.randomRange = 1.0f;
    if (row.notes & kTQParamReset) {
        object.defaultValue = row.resetValue;
        object.layer = 0;
    }
    if (row.notes & kTQParamSettings) {
        object.settingIndex = row.settingIndex;
        object.persist = true;
    }
}

void TQParameterLists::addValue(TQParameterObject* object, const TQValueParamRow& row) {
    if (!object)
        return;
    // The range test keeps the later write to host inside the table, 0 to 88.
    const bool hostIndex = (row.notes & kTQParamHost) && row.index >= 0 && row.index < kTQHostParamCount;
    if (hostIndex && !(row.notes & kTQParamNoUndo))
        undoIds.push_back(row.index);
    all.push_back(object);
    valueObjects.push_back(object);
    if (object->snapId != -1)
        snapshots.push_back(object);
    if (hostIndex)
        host[row.index] = object;
    if (row.notes & kTQParamSettings)
        settingsBacked.push_back(object);
}

void TQParameterLists::addArray(TQParameterObject* object) {
    if (!object)
        return;
    // Arrays stay out of valueObjects, so find cannot return one.
    all.push_back(object);
    if (object->snapId != -1)
        snapshots.push_back(object);
}

void TQParameterLists::finish() {
    // Clearing first lets finish run again without doubling entries.
    resetOnLoad.clear();
    for (int index : {320, 85, 88})
        if (TQParameterObject* p = find(index))
            resetOnLoad.push_back(p);
}

TQParameterObject* TQParameterLists::find(int index) const {
    for (TQParameterObject* p : valueObjects)
        if (p->index == index)
            return p;
    return nullptr;
}

TQParameterObject* TQParameterLists::hostParameter(int index) const {
    if (index < 0 || index >= kTQHostParamCount)
        return nullptr;
    return host[index];
}

float TQParameterLists::getValueBySnapID(int snapId) const {
    // The first match ends the search, even when its cell is null.
    for (const TQParameterObject* p : snapshots)
        if (p->layer == 0 && p->snapId == snapId)
            return p->value ? *p->value : 0.0f;
    return 0.0f;
}

const char* TQParameterLists::settingKey(unsigned settingIndex) {
    switch (settingIndex) {
    case 0: return "ignorePrgChange";
    case 1: return "CC Map Recall isolate";
    default: return nullptr;
    }
}

void TQParameterLists::setRegEntryValue(unsigned settingIndex, int value, bool store, float* settingValues) const {
    const char* key = settingKey(settingIndex);
    if (!key)
        return;
    if (store)
        setkeyvalue(key, value);
    const float v = static_cast<float>(value);
    // Matches on the object's own settingIndex, so an object that missed tqApplyParamRow keeps -1
    // and is passed over.
    for (TQParameterObject* p : settingsBacked)
        if (p->settingIndex == static_cast<int>(settingIndex) && p->value)
            tqRelaxedStore(*p->value, v);  // a parameter's cell: the audio thread sets it too
    // Only 0 and 1 get past the key check, so settingValues needs room for two floats.
    if (settingValues)
        settingValues[settingIndex] = v;
}

void TQParameterLists::appDidEnterBackground() const {
    for (const TQParameterObject* p : all)
        if (p->persist)
            p->saveToRegistry();
}
