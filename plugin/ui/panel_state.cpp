/*
 * Snapshots what the editor panel is drawn from and tells, part by part, whether two snapshots
 * would look the same. panelState copies every table parameter, the focus, the compare slot, the
 * client size and both meter faces out of the window, so a paint reads one consistent state.
 * samePart picks the comparison from the PanelPart range a part falls in: meter faces, a knob's
 * value, a focus mark, the captions, a toggle's light, or the mix value. Toggle lights come from a
 * switch parameter at 0.5 or above, except the A/B button, which follows the compare slot.
 */
#include "panel_state.h"

#include <cstring>
#include <cwchar>

#include "editor_window.h"

namespace vk {

namespace {

// The switch behind each toggle; the A/B button shows the compare slot.
constexpr int kCompareToggle = 5;
// Indexed by toggle number in paint order; entry 5 belongs to the A/B button, which toggleLit
// answers from abSlot before reading this table.
constexpr uint32_t kToggleParams[kNumToggles] = {
    kInvertPolarity, kSecondEnabled, kThirdEnabled, kOutputAffectsHarmonicsOnly, kSoloHarmonics, 0, kEffectEnabled};

// Bit for bit: any change of a value may move a knob or a readout.
bool sameValue(const PanelState& a, const PanelState& b, uint32_t id)
{
    // Comparing bits rather than floats means 0.0 and -0.0 count as different, and an unchanged
    // NaN counts as the same.
    return std::memcmp(&a.values[id], &b.values[id], sizeof a.values[id]) == 0;
}

bool sameMeter(const MeterFace& x, const MeterFace& y)
{
    // A meter looks the same only when its needle, its red state and its readout text all match.
    return x.needle == y.needle && x.red == y.red && std::wcscmp(x.readout, y.readout) == 0;
}

} // namespace

PanelState panelState(const EditorWindow& window)
{
    PanelState state;
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        state.values[id] = window.bridge.getPlainValue(window.bridge.context, id);
    state.focusControl = window.focusControl;
    state.abSlot = window.abSlot;
    // Focused only when the window exists and holds the keyboard focus itself.
    state.windowFocused = window.hwnd && GetFocus() == window.hwnd;
    // Zeroed first so that a failing GetClientRect yields a zero size, which the direct paint
    // treats as nothing to draw; the client rectangle starts at 0,0, so right and bottom are the
    // size.
    RECT client = {0, 0, 0, 0};
    GetClientRect(window.hwnd, &client);
    state.width = client.right;
    state.height = client.bottom;
    state.meters[0] = meterFace(window.inputMeter);
    state.meters[1] = meterFace(window.outputMeter);
    return state;
}

bool toggleLit(const PanelState& state, int toggle)
{
    // Lit for slot 1, whatever the parameters hold.
    if (toggle == kCompareToggle)
        return state.abSlot == 1;
    return state.values[kToggleParams[toggle]] >= 0.5f;
}

bool harmonicsCaptions(const PanelState& state) { return state.values[kOutputAffectsHarmonicsOnly] >= 0.5f; }

bool focusMarkOn(const PanelState& state, int knob) { return state.windowFocused && state.focusControl == knob; }

bool samePart(int part, const PanelState& a, const PanelState& b)
{
    if (part == kInputMeterPart || part == kOutputMeterPart)
        return sameMeter(a.meters[part - kInputMeterPart], b.meters[part - kInputMeterPart]);
    // This one range covers both the pointer and the value of each knob, and modulo 4 maps either
    // back to knob k, whose value is parameter ID k: kKnobValuePart + 2 is kKnobPointerPart + 6,
    // and 6 % 4 gives knob 2.
    if (part >= kKnobPointerPart && part < kFocusMarkPart)
        return sameValue(a, b, static_cast<uint32_t>((part - kKnobPointerPart) % 4));
    if (part >= kFocusMarkPart && part < kOutputCaptionsPart)
        return focusMarkOn(a, part - kFocusMarkPart) == focusMarkOn(b, part - kFocusMarkPart);
    if (part == kOutputCaptionsPart)
        return harmonicsCaptions(a) == harmonicsCaptions(b);
    if (part >= kTogglePart && part < kMixPart)
        return toggleLit(a, part - kTogglePart) == toggleLit(b, part - kTogglePart);
    // Reached by kMixPart and by any number past the ranges above, all compared on the mix value.
    return sameValue(a, b, kMix);
}

} // namespace vk
