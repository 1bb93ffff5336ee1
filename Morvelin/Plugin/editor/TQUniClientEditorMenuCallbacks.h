#pragma once
// Free functions the editor hands to its controls: prepare callbacks that fill an option menu just
// before its list opens, and value converters that turn a display's value into its text.
//
// Converters keep the (value, text) form of the displays: they write at most kConverterTextSize
// bytes (terminator included) into text; the caller's buffer has that size. A value that is not a
// number takes the first format of each rule.
#include <vector>

class TQControl;
class TQEffect;
class TQOptionMenu;

// User data of FXHostParamAttrMenuCreate: the effect and the attribute whose options it lists.
struct TQEffectAttributeMenuData {
    TQEffect* effect = nullptr;
    int attribute = 0;
};

// The UI-scale menu (user data: the editor): one entry per factor of the zoom list that fits the
// screen, in the list's order, each carrying its index in the factor list as entry data; the value
// is the position of the entry whose text equals the current one (0 when none does). True.
bool ZoomMenuCreate(TQOptionMenu* menu, void* userData);
// The MIDI-learn menu (user data: the editor): "Midi Learn" and "Clear (CC:n)" with the first
// controller n (0..127) bound to the control the menu was opened for, or "Clear" when none is.
// A remote menu gets value 0. True.
bool MonsterMenuPrepare(TQOptionMenu* menu, void* userData);
// The options of one attribute of an effect (user data: TQEffectAttributeMenuData), each with
// entry data -1; value 0. True when at least one option was added.
bool FXHostParamAttrMenuCreate(TQOptionMenu* menu, void* userData);

// v x 100 with three digits: "5.00 %", "50.0 %", "100 %".
void convertPercent3Dig(float value, char* text);
// As convertPercent3Dig without the blank before the sign: "5.00%".
void convertPercent3DigNarrow(float value, char* text);
// 0..1 shown as -100 % .. 100 %: "-100 %" below 0.0001, "100 %" above 0.99999.
void convert_100to100Percent3Dig(float value, char* text);
// The value with at most three significant places and its trailing zeros cut: "12.5", "1", "0.05".
void convert_ValuePure3DigOpt(float value, char* text);
// Milliseconds: " -5 ms", "999 ms", "1.00 s", "12.3 s".
void convertMS(float value, char* text);

// Points the preset arrows among controls (the buttons of tags 230 and 231) at the preset menu,
// which may be null: tags 10051 and 10052, no linked value; the menu steps on their release.
void tqRewirePresetArrows(const std::vector<TQControl*>& controls, TQOptionMenu* presetMenu);
