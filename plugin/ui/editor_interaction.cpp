// Mouse, wheel and keyboard input of the editor window. Every change is made in
// plain values, clamped here, set through the bridge and bracketed by an edit
// of its own.
#include <windowsx.h>

#include "editor_window.h"
#include "parameters.h"

namespace vk {

namespace {

enum class AreaKind : uint8_t { Knob, Mix, Toggle, Compare };

// A control's area in logical units, half-open on both axes.
struct HitArea {
    AreaKind kind;
    int32_t control; // control index of a knob or the mix slider, else kNoControl
    uint32_t param;  // the parameter it drives; unused for the A/B button
    float xFrom, xTo, yFrom, yTo;
};

// Tested in this order; the first four are the knobs, which alone take the wheel.
constexpr HitArea kHitAreas[] = {
    {AreaKind::Knob, 0, kInput, 83, 223, 200, 345},
    {AreaKind::Knob, 1, kSecondHarmonic, 273, 413, 200, 345},
    {AreaKind::Knob, 2, kThirdHarmonic, 463, 603, 200, 345},
    {AreaKind::Knob, 3, kOutput, 653, 793, 200, 345},
    {AreaKind::Mix, kMixControl, kMix, 345, 545, 447, 479},
    {AreaKind::Toggle, kNoControl, kInvertPolarity, 97, 209, 353, 381},
    {AreaKind::Toggle, kNoControl, kSecondEnabled, 287, 399, 353, 381},
    {AreaKind::Toggle, kNoControl, kThirdEnabled, 477, 589, 353, 381},
    {AreaKind::Toggle, kNoControl, kOutputAffectsHarmonicsOnly, 667, 779, 353, 381},
    {AreaKind::Toggle, kNoControl, kSoloHarmonics, 65, 236, 393, 421},
    {AreaKind::Toggle, kNoControl, kEffectEnabled, 724, 815, 393, 421},
    {AreaKind::Compare, kNoControl, 0, 629, 702, 393, 421},
};
constexpr size_t kNumKnobAreas = 4;
constexpr size_t kNumHitAreas = sizeof(kHitAreas) / sizeof(kHitAreas[0]);

const HitArea* hitTest(float x, float y, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const HitArea& area = kHitAreas[i];
        if (x >= area.xFrom && x < area.xTo && y >= area.yFrom && y < area.yTo)
            return &area;
    }
    return nullptr;
}

// The mix slider's rail runs from x 355 (0 %) to 536 (100 %).
constexpr float kMixRailStart = 355.0f;
constexpr float kMixRailLength = 181.0f;
// Vertical knob travel that spans the whole range, and the Shift fine factor.
constexpr float kKnobTravel = 160.0f;
constexpr float kFineFactor = 0.15f;

float mixValueAt(float x) { return ((x - kMixRailStart) * 100.0f) / kMixRailLength; }

float rangeOf(uint32_t id) { return kParamMax[id] - kParamMin[id]; }

bool shiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

} // namespace

// Input lands where the paint drew: the client position divided by the
// paint's scale for the current client area. An empty area paints nothing,
// and there the content scale serves.
LogicalPoint EditorWindow::toLogical(int x, int y) const
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return {static_cast<float>(x) / contentScale, static_cast<float>(y) / contentScale};
    const PanelScale scale = panelScale(client.right, client.bottom);
    return {static_cast<float>(x) / scale.x, static_cast<float>(y) / scale.y};
}

void EditorWindow::setValueClamped(uint32_t id, float value)
{
    bridge.setPlainValue(bridge.context, id, clampToRange(id, value));
    invalidateChanges();
}

void EditorWindow::cancelDrag()
{
    if (dragControl == kNoControl)
        return;
    const int32_t control = dragControl;
    // Cleared first: the WM_CAPTURECHANGED that ReleaseCapture sends must find
    // no drag, so the edit is closed once.
    dragControl = kNoControl;
    bridge.setEditing(bridge.context, controlParam(control), false);
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

void EditorWindow::toggleParam(uint32_t id)
{
    bridge.setEditing(bridge.context, id, true);
    const float value = bridge.getPlainValue(bridge.context, id);
    // A NaN fails the test and switches on.
    setValueClamped(id, value >= 0.5f ? 0.0f : 1.0f);
    bridge.setEditing(bridge.context, id, false);
}

void EditorWindow::swapAB()
{
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        snapshots[abSlot][id] = bridge.getPlainValue(bridge.context, id);
    abSlot = static_cast<uint8_t>(1 - abSlot);
    // One edit per parameter, each closed before the next opens.
    for (uint32_t id : kPublishedParams) {
        bridge.setEditing(bridge.context, id, true);
        setValueClamped(id, snapshots[abSlot][id]);
        bridge.setEditing(bridge.context, id, false);
    }
}

void EditorWindow::onPress(LPARAM lParam, bool doubleClick)
{
    const LogicalPoint at = toLogical(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    SetFocus(hwnd);
    // The system sends no press while the button is held, but should one come
    // during a drag, that drag's edit is closed before another opens.
    cancelDrag();

    const HitArea* area = hitTest(at.x, at.y, kNumHitAreas);
    if (!area) {
        invalidateChanges();
        return;
    }
    switch (area->kind) {
    case AreaKind::Knob:
        focusControl = area->control;
        bridge.setEditing(bridge.context, area->param, true);
        if (doubleClick) {
            setValueClamped(area->param, kParamDefault[area->param]);
            bridge.setEditing(bridge.context, area->param, false);
        } else {
            dragControl = area->control;
            dragStartY = at.y;
            dragStartValue = bridge.getPlainValue(bridge.context, area->param);
            SetCapture(hwnd);
            // The focus mark follows the press at once.
            invalidateChanges();
        }
        break;
    case AreaKind::Mix:
        // A double click starts a new drag at the pointer, like a press.
        dragControl = kMixControl;
        focusControl = kMixControl;
        bridge.setEditing(bridge.context, kMix, true);
        SetCapture(hwnd);
        bridge.setPlainValue(bridge.context, kMix, clampToRange(kMix, mixValueAt(at.x)));
        invalidateChanges();
        break;
    case AreaKind::Toggle:
        toggleParam(area->param);
        invalidateChanges();
        break;
    case AreaKind::Compare:
        swapAB();
        invalidateChanges();
        break;
    }
}

void EditorWindow::onMouseMove(LPARAM lParam)
{
    if (dragControl == kNoControl)
        return;
    const LogicalPoint at = toLogical(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (dragControl == kMixControl) {
        setValueClamped(kMix, mixValueAt(at.x));
        return;
    }
    // The travel counts from the press on every move, so Shift rescales all of it.
    const uint32_t param = controlParam(dragControl);
    const float factor = shiftHeld() ? kFineFactor : 1.0f;
    const float value = ((rangeOf(param) * (dragStartY - at.y)) / kKnobTravel) * factor + dragStartValue;
    setValueClamped(param, value);
}

bool EditorWindow::onWheel(WPARAM wParam, LPARAM lParam)
{
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd, &point);
    const LogicalPoint at = toLogical(point.x, point.y);
    const HitArea* area = hitTest(at.x, at.y, kNumKnobAreas);
    if (!area)
        return false;

    const uint32_t param = area->param;
    bridge.setEditing(bridge.context, param, true);
    const float value = bridge.getPlainValue(bridge.context, param);
    const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
    setValueClamped(param, ((rangeOf(param) * notches) / 100.0f) + value);
    bridge.setEditing(bridge.context, param, false);
    return true;
}

bool EditorWindow::onKeyDown(WPARAM key)
{
    switch (key) {
    case VK_TAB:
        focusControl = (focusControl + (shiftHeld() ? kNumFocusControls - 1 : 1)) % kNumFocusControls;
        invalidateChanges();
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        const uint32_t param = controlParam(focusControl);
        bridge.setEditing(bridge.context, param, true);
        const float value = bridge.getPlainValue(bridge.context, param);
        float step = rangeOf(param);
        if (key == VK_LEFT || key == VK_DOWN)
            step = -step;
        step = step / 100.0f;
        setValueClamped(param, value + step);
        bridge.setEditing(bridge.context, param, false);
        return true;
    }
    case VK_ESCAPE:
        cancelDrag();
        return true;
    default:
        return false;
    }
}

} // namespace vk
