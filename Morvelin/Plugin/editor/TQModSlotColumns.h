#pragma once
// The twelve modulation slot columns of the Modulation page, grouped by colour: the left edge of
// each slot's click surfaces (enable switch, amount knob and their mouse areas) in the page's
// coordinates. The mouse areas are laid out from it, and the slot sprites placed by it, so every
// sprite lies on the controls it belongs to.
inline constexpr int kTQModSlotLeft[12] = {278, 374, 550, 646, 742, 838, 934, 1110, 1286, 1382, 1558, 1654};

// The x of slot k's sprite in a row of sprites whose first object sits on slot 0.
constexpr float tqModSlotOffset(int k) { return static_cast<float>(kTQModSlotLeft[k] - kTQModSlotLeft[0]); }
