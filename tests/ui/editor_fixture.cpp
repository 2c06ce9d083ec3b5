/*
 * Windows support for the editor tests. It keeps one shared popup parent window that counts the
 * wheel messages reaching it, and provides RecordingFrame, an IPlugFrame that logs each resize
 * request and answers it the way its configured HostAnswer says. EditorFixture initializes a
 * controller with a recording handler, opens editor views inside the parent, and gives their
 * windows a clock the test advances by hand. It then drives the windows with synchronous mouse,
 * wheel and key messages and reports which panel parts wait to be painted. SetUp must run first,
 * and open must succeed before any input helper, since those send to the hwnd it stores.
 */
#include "editor_fixture.h"

#include "panel_painting.h"
#include "panel_state.h"
#include "parameters.h"

// The module instance handle, used both to register the parent class and to look up the editor
// class.
extern HINSTANCE ghInst;

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace editor_test {

namespace {

const wchar_t* const kParentClass = L"VreskelEditorTestParent";
// Counts wheel messages that reach the parent; SetUp resets it and parentWheelMessages reads it.
int wheelMessages = 0;
// Fake time in milliseconds; only advanceClock moves it.
ULONGLONG clockNow = 0;

// Installed as each opened window's clock, so the editor sees fixture time instead of real time.
ULONGLONG WINAPI fixtureClock() { return clockNow; }

LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Wheel messages are counted and consumed here, so a test can tell whether any of them reached
    // the parent.
    if (message == WM_MOUSEWHEEL) {
        ++wheelMessages;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// With no window manager on the display, Wine waits two seconds for one each
// time a visible top-level window is destroyed; so the tests share one parent,
// which the process's exit takes down, and each test leaves it without children.
HWND sharedParent()
{
    static HWND hwnd = nullptr;
    // Recreates the parent if it has been destroyed, so a test that destroys it does not break the
    // tests after it.
    if (!hwnd || !IsWindow(hwnd))
        hwnd = createParentWindow();
    return hwnd;
}

} // namespace

HWND createParentWindow()
{
    // The class is registered once per process, on the first call; if that fails, every later call
    // returns null.
    static const bool registered = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = parentProc;
        windowClass.hInstance = ghInst;
        windowClass.lpszClassName = kParentClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered)
        return nullptr;
    const HWND hwnd = CreateWindowExW(0, kParentClass, L"Editor test host", WS_POPUP | WS_VISIBLE, 40, 40, 900, 560,
                                      nullptr, nullptr, ghInst, nullptr);
    if (hwnd)
        SetForegroundWindow(hwnd);
    return hwnd;
}

namespace {

// Compares all four edges; the kLikeSdkHost path treats sizes as equal only when every edge
// matches.
bool operator!=(const ViewRect& a, const ViewRect& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

} // namespace

tresult PLUGIN_API RecordingFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Every request is logged, invalid ones included; a null size is logged as a rect of all -1.
    views.push_back(view);
    rects.push_back(newSize ? *newSize : ViewRect(-1, -1, -1, -1));
    if (!view || !newSize)
        return kInvalidArgument;
    switch (answer) {
    case HostAnswer::kLater:
        return kResultOk;
    case HostAnswer::kRefuses:
        return kResultFalse;
    case HostAnswer::kOnSize:
        return tellSize(view, newSize);
    case HostAnswer::kGrantsOther: {
        ViewRect granted = instead;
        return tellSize(view, &granted);
    }
    case HostAnswer::kLikeSdkHost:
        break;
    }
    // A resize requested from inside the onSize calls below is refused instead of being handled
    // again.
    if (resizing)
        return kResultFalse;
    ViewRect now;
    if (askSize(view, &now) != kResultOk)
        return kInternalError;
    // If the view already has the requested size, nothing is sent.
    if (!(now != *newSize))
        return kResultTrue;
    resizing = true;
    // The window's size handler, with the client size it now has.
    ViewRect client(0, 0, newSize->right - newSize->left, newSize->bottom - newSize->top);
    windowSizes.push_back(client);
    ViewRect seen;
    if (askSize(view, &seen) == kResultOk && client != seen)
        tellSize(view, &client);
    resizing = false;
    // The view may have changed its own size during the client-size pass, so the request is sent
    // again if the sizes still differ.
    if (askSize(view, &now) != kResultOk)
        return kInternalError;
    if (now != *newSize)
        tellSize(view, newSize);
    return kResultTrue;
}

tresult RecordingFrame::askSize(IPlugView* view, ViewRect* size)
{
    // Only a successful answer updates `has`, the size the frame believes the view has.
    const tresult result = view->getSize(size);
    if (result == kResultOk)
        has = *size;
    return result;
}

tresult RecordingFrame::tellSize(IPlugView* view, ViewRect* size)
{
    // `has` is updated before onSize is called, whatever onSize returns.
    has = *size;
    return view->onSize(size);
}

tresult PLUGIN_API RecordingFrame::queryInterface(const TUID iid, void** obj)
{
    // Only IPlugFrame and FUnknown are served; each success adds a reference, and any other id
    // clears *obj.
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void EditorFixture::SetUp()
{
    host = new HostApplication;
    controller = new vk::Controller;
    // The handler gets the controller before it is attached to it.
    handler.controller = controller;
    ASSERT_EQ(controller->initialize(host), kResultOk);
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    parent = sharedParent();
    ASSERT_NE(parent, nullptr);
    wheelMessages = 0;
}

void EditorFixture::TearDown()
{
    // Releasing the views must destroy their windows; the checks below then confirm that nothing
    // remained.
    for (vk::Editor* made : views)
        made->release();
    views.clear();
    EXPECT_FALSE(editorClassRegistered()) << "the last editor window leaves the class registered";
    if (parent) {
        EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << "a window outlived its test";
    }
    controller->setComponentHandler(nullptr);
    controller->terminate();
    // Only the fixture's own reference may remain on the controller.
    EXPECT_EQ(controller->getRefCount(), 1) << "a view kept its reference on the controller";
    controller->release();
    host->release();
    EXPECT_EQ(handler.refs, 1u);
    // Leave no key held for the next test.
    BYTE keys[256];
    // Shift changes from setShift stay in the thread's keyboard state, so they are cleared for the
    // next test.
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_RSHIFT] = 0;
    SetKeyboardState(keys);
}

vk::Editor* EditorFixture::makeView()
{
    auto* made = new vk::Editor(controller);
    // Every view is kept so that TearDown releases it, including views never attached.
    views.push_back(made);
    return made;
}

vk::EditorWindow* EditorFixture::open(float scale)
{
    view = makeView();
    // The scale is set before attaching; any failure returns null, leaving window and hwnd as they
    // were.
    if (scale != 1.0f && view->setContentScaleFactor(scale) != kResultOk)
        return nullptr;
    if (view->attached(parent, kPlatformTypeHWND) != kResultOk)
        return nullptr;
    window = view->window;
    hwnd = window ? window->hwnd : nullptr;
    if (window)
        window->clock = fixtureClock;
    return window;
}

void EditorFixture::advanceClock(ULONGLONG ms) { clockNow += ms; }

// Reads and writes go straight through the controller's normalized values, without the bridge.
float EditorFixture::plain(uint32 id) const { return vk::normalizedToPlain(id, controller->getParamNormalized(id)); }

void EditorFixture::setPlain(uint32 id, float value)
{
    controller->setParamNormalized(id, vk::plainToNormalized(id, value));
}

LRESULT EditorFixture::mouse(UINT message, int x, int y)
{
    // Button-down messages carry MK_LBUTTON, while button-up and mouse-move messages carry no
    // button flags.
    const WPARAM buttons = (message == WM_LBUTTONUP || message == WM_MOUSEMOVE) ? 0 : MK_LBUTTON;
    return SendMessageW(hwnd, message, buttons, MAKELPARAM(x, y));
}

LRESULT EditorFixture::wheel(int x, int y, short delta)
{
    POINT point = {x, y};
    // WM_MOUSEWHEEL carries screen coordinates, so the client point is converted first; the delta
    // goes in the high word.
    ClientToScreen(hwnd, &point);
    return SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(point.x, point.y));
}

// An lParam of 1 is a single key press with a repeat count of one.
LRESULT EditorFixture::key(WPARAM virtualKey) { return SendMessageW(hwnd, WM_KEYDOWN, virtualKey, 1); }

void EditorFixture::setShift(bool held)
{
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    // 0x80 marks a key as down; the assertion below checks that GetKeyState sees the change.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = held ? 0x80 : 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    ASSERT_EQ(GetKeyState(VK_SHIFT) < 0, held) << "the thread's key state does not reach GetKeyState";
}

void EditorFixture::deliverMeters(double input, double output)
{
    // Builds a meter message and hands it to notify directly, then drops the fixture's reference.
    auto* message = new HostMessage;
    message->setMessageID("VreskelMeters");
    message->getAttributes()->setFloat("input", input);
    message->getAttributes()->setFloat("output", output);
    ASSERT_EQ(controller->notify(message), kResultOk);
    message->release();
}

std::string partName(int part)
{
    static const char* const kKnobParts[] = {"pointer", "value", "focus mark"};
    static const char* const kToggles[] = {"INVERT", "2ND ON", "3RD ON", "HARMONICS", "SOLO", "A/B", "POWER"};
    if (part == vk::kInputMeterPart)
        return "input meter";
    if (part == vk::kOutputMeterPart)
        return "output meter";
    if (part >= vk::kKnobPointerPart && part < vk::kOutputCaptionsPart) {
        const int index = part - vk::kKnobPointerPart;
        // Knob parts come in blocks of four, one knob each: kKnobPointerPart + 5, for example,
        // gives "knob 1 value".
        return "knob " + std::to_string(index % 4) + " " + kKnobParts[index / 4];
    }
    if (part == vk::kOutputCaptionsPart)
        return "output captions";
    if (part >= vk::kTogglePart && part < vk::kMixPart)
        return std::string(kToggles[part - vk::kTogglePart]) + " toggle";
    // Every part not matched above is named "mix".
    return "mix";
}

std::string EditorFixture::paintPending()
{
    const HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    std::string pending = "nothing";
    // An empty update region reports "nothing".
    if (GetUpdateRgn(hwnd, waiting, FALSE) != NULLREGION) {
        RECT client = {};
        GetClientRect(hwnd, &client);
        const HRGN whole = CreateRectRgnIndirect(&client);
        const HRGN parts = CreateRectRgn(0, 0, 0, 0);
        const HRGN part = CreateRectRgn(0, 0, 0, 0);
        const HRGN outside = CreateRectRgn(0, 0, 0, 0);
        std::string names;
        for (int p = 0; p < vk::kNumPanelParts; ++p) {
            RECT areas[vk::kMaxPartRects];
            const int count = vk::partArea(p, client.right, client.bottom, areas, vk::kMaxPartRects);
            SetRectRgn(part, 0, 0, 0, 0);
            for (int i = 0; i < count; ++i) {
                const HRGN area = CreateRectRgnIndirect(&areas[i]);
                CombineRgn(part, part, area, RGN_OR);
                DeleteObject(area);
            }
            // Within what waits: the part is named.
            if (count && CombineRgn(outside, part, waiting, RGN_DIFF) == NULLREGION) {
                CombineRgn(parts, parts, part, RGN_OR);
                names += (names.empty() ? "" : " + ") + partName(p);
            }
        }
        // "whole" if the entire client area waits, the joined part names if the waiting region is
        // exactly the union of those parts, and "other" for anything else.
        pending = EqualRgn(waiting, whole) ? "whole" : EqualRgn(waiting, parts) ? names : "other";
        DeleteObject(outside);
        DeleteObject(part);
        DeleteObject(parts);
        DeleteObject(whole);
    }
    DeleteObject(waiting);
    // Paints what was waiting, so the next call sees only what was invalidated afterwards.
    UpdateWindow(hwnd);
    return pending;
}

void EditorFixture::repaint()
{
    // Invalidates the whole client area without erasing it and paints it at once.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

bool editorClassRegistered()
{
    WNDCLASSW windowClass;
    return GetClassInfoW(ghInst, vk::kEditorClassName, &windowClass) != FALSE;
}

int parentWheelMessages() { return wheelMessages; }

} // namespace editor_test
