#include "panel_state.h"

#include <cstring>
#include <cwchar>

#include "editor_window.h"

namespace vk {

PanelState panelState(const EditorWindow& window)
{
    PanelState state;
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        state.values[id] = window.bridge.getPlainValue(window.bridge.context, id);
    state.focusControl = window.focusControl;
    state.dragControl = window.dragControl;
    state.abSlot = window.abSlot;
    state.windowFocused = window.hwnd && GetFocus() == window.hwnd;
    RECT client = {0, 0, 0, 0};
    GetClientRect(window.hwnd, &client);
    state.width = client.right;
    state.height = client.bottom;
    state.meters[0] = meterFace(window.inputMeter);
    state.meters[1] = meterFace(window.outputMeter);
    return state;
}

bool sameControls(const PanelState& a, const PanelState& b)
{
    // Bit for bit: any change of a value may move a knob or a readout.
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 && a.focusControl == b.focusControl &&
           a.dragControl == b.dragControl && a.abSlot == b.abSlot && a.windowFocused == b.windowFocused &&
           a.width == b.width && a.height == b.height;
}

bool sameMeters(const PanelState& a, const PanelState& b)
{
    for (size_t i = 0; i < 2; ++i) {
        const MeterFace& x = a.meters[i];
        const MeterFace& y = b.meters[i];
        if (x.needle != y.needle || x.red != y.red || std::wcscmp(x.readout, y.readout) != 0)
            return false;
    }
    return true;
}

} // namespace vk
