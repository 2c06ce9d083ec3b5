// What the editor panel is drawn from, taken as a whole: the window keeps the
// state of its last paint and compares the state at each meter tick with it,
// so that a tick repaints only what would look different.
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
    int32_t dragControl;
    uint8_t abSlot;
    bool windowFocused;
    LONG width; // the client area
    LONG height;
    MeterFace meters[2]; // input, output
};

// The state as a paint would read it now.
PanelState panelState(const EditorWindow& window);
// Whether everything but the meters looks the same.
bool sameControls(const PanelState& a, const PanelState& b);
// Whether both meters look the same.
bool sameMeters(const PanelState& a, const PanelState& b);

} // namespace vk
