// What the editor panel is drawn from, and the parts of it that move. A paint
// reads the state once; the window keeps the state of its last paint and
// compares each new one with it part by part, so that only what would look
// different is painted again.
#pragma once

#include <windows.h>

#include <cstdint>

#include "painter.h"
#include "parameters.h"

namespace vk {

struct EditorWindow;

struct PanelState {
    float values[kNumTableParams]; // plain values of IDs 0 to 12
    int32_t focusControl;
    uint8_t abSlot;
    bool windowFocused;
    LONG width; // the client area
    LONG height;
    MeterFace meters[2]; // input, output
};

// The state as a paint would read it now.
PanelState panelState(const EditorWindow& window);

// The panel's moving parts; everything else is still, decided by the client
// size alone.
enum PanelPart : int {
    kInputMeterPart,
    kOutputMeterPart,
    kKnobPointerPart,                     // + knob 0 to 3
    kKnobValuePart = kKnobPointerPart + 4, // the value under each knob
    kFocusMarkPart = kKnobValuePart + 4,   // the mark around each knob
    kOutputCaptionsPart = kFocusMarkPart + 4,
    kTogglePart, // + toggle 0 to 6, in paint order
    kMixPart = kTogglePart + 7,
    kNumPanelParts,
};
constexpr int kStillPart = -1;
constexpr int kNumToggles = 7;

// Whether toggle t (INVERT, 2ND ON, 3RD ON, HARMONICS, SOLO, A/B, POWER) is lit.
bool toggleLit(const PanelState& state, int toggle);
// Whether the fourth knob and toggle are captioned for the harmonics alone.
bool harmonicsCaptions(const PanelState& state);
// Whether knob k carries the focus mark.
bool focusMarkOn(const PanelState& state, int knob);

// Whether the part looks the same in both states.
bool samePart(int part, const PanelState& a, const PanelState& b);

} // namespace vk
