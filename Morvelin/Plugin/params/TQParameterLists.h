#pragma once
// The engine's parameter lists: all objects, the layer-0 snapshot list, the reset-on-load and
// settings-backed lists, the host parameter table, the undo identifiers and the snapshot layers.
// The lists point at the engine's own objects and own none of them.
#include <array>
#include <vector>

#include "Plugin/params/TQParameterObject.h"
#include "Plugin/params/TQParameterTable.h"
#include "Plugin/params/TQSnapLayerInfo.h"

// Copies the table's registration fields into an object: switch flag, randomise range, reset
// value, settings link and persist flag. The value cell, isolate cell and owner come from the
// engine's state.
void tqApplyParamRow(TQParameterObject& object, const TQValueParamRow& row);

class TQParameterLists {
public:
    // Register one object each; call in registration order. Host identifiers other than the
    // no-undo ones join the undo identifiers; objects with a snapshot id join the snapshot list;
    // host value parameters take their slot of the host table; reset-on-load and settings-backed
    // objects join their lists. Array parameters (index 0) never enter the host table.
    void addValue(TQParameterObject* object, const TQValueParamRow& row);
    void addArray(TQParameterObject* object);
    // After all objects are added: builds the reset-on-load list in its fixed order
    // (320 "Assign", 85 "Slice Position", 88 "MIDI Slice").
    void finish();
    void addLayer(const TQSnapLayerInfo& layer) { layers.push_back(layer); }

    // The value parameter object with that identifier, or null.
    TQParameterObject* find(int index) const;

    // The host object of identifier 0 to 88, else null.
    TQParameterObject* hostParameter(int index) const;

    // The value cell's float of the first layer-0 snapshot object with that id; 0 when none
    // (or when that object has no value cell).
    float getValueBySnapID(int snapId) const;

    // Settings index 0 ("ignorePrgChange") or 1 ("CC Map Recall isolate"): stores the integer in
    // the settings when store is set, writes it as a float into every settings-backed object of
    // that index and into settingValues[settingIndex]. A larger index does nothing.
    void setRegEntryValue(unsigned settingIndex, int value, bool store, float* settingValues) const;

    // saveToRegistry on every persisting object, in registration order.
    void appDidEnterBackground() const;

    static const char* settingKey(unsigned settingIndex);

    std::vector<TQParameterObject*> all;
    std::vector<TQParameterObject*> snapshots;
    std::vector<TQParameterObject*> resetOnLoad;
    std::vector<TQParameterObject*> settingsBacked;
    std::array<TQParameterObject*, kTQHostParamCount> host{};
    std::vector<int> undoIds;
    std::vector<TQSnapLayerInfo> layers;

private:
    std::vector<TQParameterObject*> valueObjects;
};
