// The editor's one Win32 child window: it owns the window handle, its own GDI+
// start-up, the 33 ms meter timer, the displayed meter levels, the drag and
// focus state of the controls and the two A/B snapshots. It reaches the
// controller only through its copy of the edit bridge, in plain values.
#pragma once

#include <windows.h>

#include <cstdint>

#include "edit_bridge.h"
#include "panel_geometry.h"
#include "panel_layers.h"
#include "panel_state.h"

namespace vk {

// The content scales a host may set.
constexpr float kMinContentScale = 0.5f;
constexpr float kMaxContentScale = 4.0f;

// Control indexes: 0 to 3 the knobs from the left, 4 the mix slider.
constexpr int32_t kNoControl = -1;
constexpr int32_t kMixControl = 4;
constexpr int32_t kNumFocusControls = 5;

constexpr UINT_PTR kMeterTimerId = 1;
constexpr UINT kMeterTimerMs = 33;
constexpr float kMeterDecay = 0.9f;

// A position on the panel, in logical units.
struct LogicalPoint {
    float x;
    float y;
};

// Where paints in which a drawing call failed were to draw, empty when none
// did: the window may not show its state there until that area is painted
// again, once the wait after a failure has passed, or with the whole client.
struct MissedPaint {
    RECT area;
    bool invalidated; // in the update region since
    ULONGLONG at;     // by the window's clock
};

extern const wchar_t* const kEditorClassName;
extern const wchar_t* const kEditorTitle;

struct EditorWindow {
    HWND hwnd;
    EditorBridge bridge;
    ULONG_PTR gdiplusToken;
    float contentScale;
    float inputMeter;
    float outputMeter;
    int32_t dragControl;
    int32_t focusControl;
    float dragStartY;
    float dragStartValue;
    uint8_t abSlot;
    float snapshots[2][13];
    // What the window shows: the state of its last paint, once there was one.
    PanelState shown;
    bool shownKnown;
    // The panel kept between paints, while the window can have it.
    PanelLayers layers;
    MissedPaint missed;
    PaintClock clock; // GetTickCount64, or a test's

    // A new window of width by height pixels shown in the parent, or null
    // when GDI+ does not start or the window or its timer cannot be made.
    static EditorWindow* create(HWND parent, const EditorBridge* bridge, int32_t width, int32_t height, float scale);
    // Destroys the window, unregisters the class (the last window's call
    // succeeds), shuts GDI+ down and frees the object.
    static void destroy(EditorWindow* window);
    static void resize(EditorWindow* window, int32_t width, int32_t height, float scale);
    static void setFocus(EditorWindow* window, bool state);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Interaction (editor_interaction.cpp).
    LogicalPoint toLogical(int x, int y) const;
    void setValueClamped(uint32_t id, float value);
    void cancelDrag();
    void toggleParam(uint32_t id);
    void swapAB();
    void onPress(LPARAM lParam, bool doubleClick);
    void onMouseMove(LPARAM lParam);
    bool onWheel(WPARAM wParam, LPARAM lParam); // false: not over a knob, pass it on
    bool onKeyDown(WPARAM key);                 // false: not one of ours, pass it on

    // The window's own messages (editor_window.cpp).
    void onTimer();
    void invalidate();
    // Painting (panel_painting.cpp): what would look different from the last
    // paint is invalidated, and a paint draws it.
    void onPaint();
    void invalidateChanges();
    void invalidateChanges(const PanelState& now);
};

// The parameter a control index drives: the knobs 0 to 3, the mix slider 8.
uint32_t controlParam(int32_t control);

} // namespace vk
