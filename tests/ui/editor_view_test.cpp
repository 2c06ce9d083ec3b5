/*
 * Tests the editor view that the controller hands to VST3 hosts on Windows: creating it, querying
 * its interfaces, attaching a child window to a host HWND, content scaling, size negotiation with
 * a host frame, focus and teardown. Each test runs on EditorFixture, which supplies the
 * controller, a parent window, a handler trace and helpers such as makeView, open and mouse, and
 * releases the views kept in views. The tests drive getSize, setContentScaleFactor, setFrame,
 * attached, onSize and removed in different orders. After each call they check the child window's
 * client size, whether the window class is registered and which resize requests the frame
 * recorded. FailingImports patches user32 imports so that chosen system calls fail.
 */
#include "editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "failing_imports.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;
using editor_test::EditorFixture;
using editor_test::editorClassRegistered;
using editor_test::FailingImports;
using editor_test::HostAnswer;
using editor_test::RecordingFrame;

namespace {

// Scale factors that setContentScaleFactor must refuse, used with their negation in the range
// test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Width and height of the window's client area, taken from GetClientRect with a zeroed rect, so a
// call on a destroyed handle reads as 0 x 0.
SIZE clientSize(HWND hwnd)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// True only when all four edges match exactly, so a rect one pixel off on any edge fails the
// check.
bool sameRect(const ViewRect& r, int32 left, int32 top, int32 right, int32 bottom)
{
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

// Adds a host-style way to get a view alongside the fixture's own makeView.
class EditorViewTest : public EditorFixture {
protected:
    // A view the way a host gets one, released by the fixture.
    vk::Editor* createView()
    {
        // Goes through the controller's createView with the editor view type, as a host would; a
        // refused request returns null and is not stored.
        IPlugView* made = controller->createView(Vst::ViewType::kEditor);
        if (!made)
            return nullptr;
        // The cast relies on the controller's editor view being a vk::Editor, which the later
        // member checks depend on.
        auto* editor = static_cast<vk::Editor*>(made);
        // Stored so the fixture drops the host's reference at teardown; tests that release a view
        // themselves pop it first.
        views.push_back(editor);
        return editor;
    }
};

// A handle that no longer names a window: no child window can be made in it.
HWND goneWindow(HWND parent)
{
    // A 1 x 1 static child is made and destroyed at once, so the returned handle names no window
    // and creating a child inside it fails.
    const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr);
    DestroyWindow(child);
    return child;
}

TEST_F(EditorViewTest, ControllerMakesANewViewForEveryEditorRequestOnly)
{
    // Baseline for the controller's reference count: no refused request may change it.
    const int32 refs = controller->getRefCount();
    // Near misses of the editor view type (wrong case, trailing space, truncated, another platform
    // word) plus null and empty must all be refused.
    for (const char* name : {static_cast<const char*>(nullptr), "", "Editor", "editor ", "edito", "HWND"}) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(controller->createView(name), nullptr);
        EXPECT_EQ(controller->getRefCount(), refs);
    }

    vk::Editor* first = createView();
    vk::Editor* second = createView();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Two views add exactly two controller references, one each.
    EXPECT_EQ(controller->getRefCount(), refs + 2) << "each view holds the controller";
    for (vk::Editor* editor : {first, second}) {
        EXPECT_EQ(editor->getRefCount(), 1) << "the host's reference only";
        EXPECT_EQ(editor->controller, controller);
        EXPECT_EQ(editor->window, nullptr);
        ViewRect size;
        ASSERT_EQ(editor->getSize(&size), kResultOk);
        // At scale 1 a fresh view reports the 880 x 520 panel with its origin at 0, 0.
        EXPECT_TRUE(sameRect(size, 0, 0, 880, 520));
    }
    ASSERT_EQ(first->attached(parent, kPlatformTypeHWND), kResultOk);
    ASSERT_EQ(second->attached(parent, kPlatformTypeHWND), kResultOk);
    // Each attach makes its own child window, so the two handles differ.
    EXPECT_NE(first->window->hwnd, second->window->hwnd);
}

TEST_F(EditorViewTest, AWindowThatCannotBeMadeIsRefusedAndLeavesNoClassBehind)
{
    const HWND gone = goneWindow(parent);
    ASSERT_FALSE(IsWindow(gone));

    vk::Editor* failing = createView();
    ASSERT_NE(failing, nullptr);
    // Creating the child in the gone parent fails, so attached returns kResultFalse and leaves
    // window null.
    EXPECT_EQ(failing->attached(gone, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(failing->window, nullptr);
    // The class registered for this attempt is unregistered again because no window of it
    // survives.
    EXPECT_FALSE(editorClassRegistered()) << "no window of the class is alive";

    // While another window of the class lives, its class stays and it goes on.
    vk::Editor* living = createView();
    ASSERT_EQ(living->attached(parent, kPlatformTypeHWND), kResultOk);
    // A second failing attempt while another window is alive must not disturb that window or
    // unregister the shared class.
    EXPECT_EQ(failing->attached(gone, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(failing->window, nullptr);
    EXPECT_TRUE(editorClassRegistered());
    ASSERT_TRUE(IsWindow(living->window->hwnd));
    // WM_GETDLGCODE asks for arrow and tab keys, so a host dialog passes them to the editor window
    // instead of using them for navigation.
    EXPECT_EQ(SendMessageW(living->window->hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB);

    // The refused view may try again; the last window to close takes the class.
    ASSERT_EQ(failing->attached(parent, kPlatformTypeHWND), kResultOk);
    living->removed();
    EXPECT_TRUE(editorClassRegistered());
    failing->removed();
    EXPECT_FALSE(editorClassRegistered());
}

// Without its timer the window would never move its meters.
TEST_F(EditorViewTest, AWindowWhoseTimerCannotBeSetIsRefusedAndLeavesNothingBehind)
{
    // Only SetTimer is patched in the user32 imports, which the next assertion confirms.
    FailingImports user32("user32.dll", {"SetTimer"});
    ASSERT_EQ(user32.patchedFunctions(), 1u);
    // From here the patched SetTimer fails; failures() counts the failed calls, so one attach
    // attempt is expected to make exactly one.
    user32.failCalls(1, UINT64_MAX, 0);
    vk::Editor* view = createView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->attached(parent, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(user32.failures(), 1u);
    EXPECT_EQ(view->window, nullptr);
    // The child created before the timer failed must be destroyed, so the parent has no child
    // left.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << "no window left in the parent";
    EXPECT_FALSE(editorClassRegistered());

    // Once calls succeed again, the same view can attach normally.
    user32.failNone();
    ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    EXPECT_NE(view->window, nullptr);
}

TEST_F(EditorViewTest, FreshViewIsThePanelSizeAndHoldsTheController)
{
    const int32 before = controller->getRefCount();
    // A view adds one controller reference and starts detached at scale 1.
    vk::Editor* fresh = makeView();
    EXPECT_EQ(controller->getRefCount(), before + 1);
    EXPECT_EQ(fresh->controller, controller);
    EXPECT_EQ(fresh->window, nullptr);
    EXPECT_EQ(fresh->contentScale, 1.0f);
    ViewRect size;
    ASSERT_EQ(fresh->getSize(&size), kResultOk);
    EXPECT_TRUE(sameRect(size, 0, 0, 880, 520));
    // A null out-pointer is refused rather than written through.
    EXPECT_EQ(fresh->getSize(nullptr), kInvalidArgument);
    // Removing a view that was never attached returns kResultOk, as does focusing a view without a
    // window.
    EXPECT_EQ(fresh->removed(), kResultOk) << "removing a view never attached";
    EXPECT_EQ(fresh->onFocus(true), kResultOk) << "focus without a window";
}

TEST_F(EditorViewTest, InterfacesAndClassNames)
{
    vk::Editor* editor = makeView();
    const int32 refs = editor->getRefCount();

    void* scaleSupport = nullptr;
    // A successful query adds one reference to the view, checked next.
    ASSERT_EQ(editor->queryInterface(IPlugViewContentScaleSupport::iid, &scaleSupport), kResultOk);
    EXPECT_EQ(scaleSupport, static_cast<IPlugViewContentScaleSupport*>(editor));
    EXPECT_EQ(editor->getRefCount(), refs + 1);

    // The second base reaches the same object and the same IPlugView.
    void* plugView = nullptr;
    // Querying through the content-scale base reaches the same object and yields the same
    // IPlugView pointer, with one more reference.
    ASSERT_EQ(static_cast<IPlugViewContentScaleSupport*>(scaleSupport)->queryInterface(IPlugView::iid, &plugView),
              kResultOk);
    EXPECT_EQ(plugView, static_cast<IPlugView*>(editor));
    EXPECT_EQ(editor->getRefCount(), refs + 2);
    static_cast<IPlugView*>(plugView)->release();
    static_cast<IPlugViewContentScaleSupport*>(scaleSupport)->release();
    EXPECT_EQ(editor->getRefCount(), refs);

    void* unknown = nullptr;
    ASSERT_EQ(editor->queryInterface(FUnknown::iid, &unknown), kResultOk);
    static_cast<FUnknown*>(unknown)->release();

    // Preset to a non-null value so the test can see that a refused query clears the out-pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(editor->queryInterface(Vst::IEditController::iid, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(editor->getRefCount(), refs);

    EXPECT_STREQ(editor->isA(), "Editor");
    struct Case {
        const char* name;
        bool isA, isTypeOfOwn, isTypeOfWithBases;
    };
    // isA matches only the view's own class name; isTypeOf with bases also matches its base class
    // names; matching is case-sensitive and null never matches.
    const Case cases[] = {
        {"Editor", true, true, true},
        {"CPluginView", false, false, true},
        {"FObject", false, false, true},
        {"editor", false, false, false},
        {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(editor->isA(c.name), c.isA);
        EXPECT_EQ(editor->isTypeOf(c.name, false), c.isTypeOfOwn);
        EXPECT_EQ(editor->isTypeOf(c.name, true), c.isTypeOfWithBases);
    }
}

TEST_F(EditorViewTest, OnlyHwndIsSupported)
{
    vk::Editor* editor = makeView();
    // Only the HWND platform type is accepted; the macOS type, empty and null are refused.
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(editor->isPlatformTypeSupported(""), kResultFalse);
    EXPECT_EQ(editor->isPlatformTypeSupported(nullptr), kResultFalse);
}

TEST_F(EditorViewTest, AttachRefusalsCreateNoWindow)
{
    vk::Editor* editor = makeView();
    struct Case {
        const char* what;
        void* parent;
        FIDString type;
    };
    // Each case is refused before any window exists: null parent, null type, or a platform other
    // than HWND.
    const Case cases[] = {
        {"null parent", nullptr, kPlatformTypeHWND},
        {"null type", parent, nullptr},
        {"macOS type", parent, kPlatformTypeNSView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editor->attached(c.parent, c.type), kResultFalse);
        EXPECT_EQ(editor->window, nullptr);
        // FindWindowExW searches the parent's children by the editor class name, so a null result
        // means no window of the class was left.
        EXPECT_EQ(FindWindowExW(parent, nullptr, vk::kEditorClassName, nullptr), nullptr);
    }

    // A refused attach leaves the view ready for another try; a second attach
    // while attached is refused and keeps the first window.
    ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
    vk::EditorWindow* first = editor->window;
    ASSERT_NE(first, nullptr);
    // A second attach while attached is refused for any type and keeps the first window unchanged.
    EXPECT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(editor->attached(parent, kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(editor->window, first);
    EXPECT_TRUE(IsWindow(first->hwnd));
    // Searching after the first window finds no second child of the class.
    EXPECT_EQ(FindWindowExW(parent, first->hwnd, vk::kEditorClassName, nullptr), nullptr) << "a second window";

    const HWND firstHandle = first->hwnd;
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(editor->window, nullptr);
    EXPECT_FALSE(IsWindow(firstHandle));
    // Removing the only window also unregisters the class.
    EXPECT_FALSE(editorClassRegistered());

    // Attached again: a new window at the view's scale, in a fresh state.
    ASSERT_EQ(editor->setContentScaleFactor(1.5f), kResultOk);
    ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
    ASSERT_NE(editor->window, nullptr);
    EXPECT_EQ(editor->window->contentScale, 1.5f);
    EXPECT_EQ(clientSize(editor->window->hwnd).cx, 1320);
}

TEST_F(EditorViewTest, WindowIsAChildOfTheParentWithTheClassTitleAndStyle)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(GetParent(hwnd), parent);
    wchar_t text[64] = {};
    GetClassNameW(hwnd, text, 64);
    // Both the class name and the window title are fixed wide strings; the title contains an em
    // dash.
    EXPECT_STREQ(text, L"MorvaneVreskelVST3_100");
    GetWindowTextW(hwnd, text, 64);
    EXPECT_STREQ(text, L"Morvane \u2014 Vreskel");
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;
    // The window must be a visible, tab-stop child that clips its siblings, with no popup, border
    // or caption.
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (WS_POPUP | WS_BORDER | WS_CAPTION), 0);
    // Apart from WS_EX_NOPARENTNOTIFY, no extended style may be set.
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    // The class style must be exactly double clicks plus horizontal and vertical redraw.
    EXPECT_EQ(GetClassLongW(hwnd, GCL_STYLE), static_cast<DWORD>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    // GWLP_USERDATA holds the window's EditorWindow object, the same one the fixture exposes as
    // window.
    EXPECT_EQ(reinterpret_cast<vk::EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)), window);
    RECT inParent = {};
    GetWindowRect(hwnd, &inParent);
    // The screen rect is mapped into the parent's client coordinates, so the window's top-left
    // corner is expected at 0, 0.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&inParent), 2);
    EXPECT_EQ(inParent.left, 0);
    EXPECT_EQ(inParent.top, 0);
}

TEST_F(EditorViewTest, ClientSizeFollowsTheContentScale)
{
    struct Case {
        float scale;
        LONG width, height;
    };
    // Each size is the 880 x 520 panel times the scale, for example 0.5 gives 440 x 260 and 4
    // gives 3520 x 2080.
    const Case cases[] = {{0.5f, 440, 260}, {1.0f, 880, 520}, {1.5f, 1320, 780}, {4.0f, 3520, 2080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Created at the scale.
        vk::Editor* editor = makeView();
        ASSERT_EQ(editor->setContentScaleFactor(c.scale), kResultOk);
        ViewRect size;
        editor->getSize(&size);
        EXPECT_TRUE(sameRect(size, 0, 0, c.width, c.height));
        ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
        SIZE client = clientSize(editor->window->hwnd);
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        EXPECT_EQ(editor->window->contentScale, c.scale);

        // Rescaled while attached, without a frame: the view resizes the window.
        vk::Editor* rescaled = makeView();
        ASSERT_EQ(rescaled->attached(parent, kPlatformTypeHWND), kResultOk);
        ASSERT_EQ(rescaled->setContentScaleFactor(c.scale), kResultOk);
        client = clientSize(rescaled->window->hwnd);
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        EXPECT_EQ(rescaled->window->contentScale, c.scale);
        rescaled->getSize(&size);
        EXPECT_TRUE(sameRect(size, 0, 0, c.width, c.height));

        editor->removed();
        rescaled->removed();
    }
}

TEST_F(EditorViewTest, TwoViewsAtOnceShareTheClassAndTheLastOneUnregistersIt)
{
    vk::Editor* first = makeView();
    vk::Editor* second = makeView();
    // The class is not registered by making views, only by the first successful attach.
    EXPECT_FALSE(editorClassRegistered());
    ASSERT_EQ(first->attached(parent, kPlatformTypeHWND), kResultOk);
    EXPECT_TRUE(editorClassRegistered());
    ASSERT_EQ(second->attached(parent, kPlatformTypeHWND), kResultOk);
    ASSERT_NE(second->window, nullptr);
    EXPECT_NE(second->window->hwnd, first->window->hwnd);
    EXPECT_TRUE(IsWindow(first->window->hwnd));
    EXPECT_TRUE(IsWindow(second->window->hwnd));

    first->removed();
    EXPECT_TRUE(editorClassRegistered()) << "the second window still uses the class";
    EXPECT_TRUE(IsWindow(second->window->hwnd));
    second->removed();
    EXPECT_FALSE(editorClassRegistered());

    // And in the other order.
    ASSERT_EQ(first->attached(parent, kPlatformTypeHWND), kResultOk);
    ASSERT_EQ(second->attached(parent, kPlatformTypeHWND), kResultOk);
    second->removed();
    EXPECT_TRUE(editorClassRegistered());
    first->removed();
    EXPECT_FALSE(editorClassRegistered());
}

TEST_F(EditorViewTest, SizeConstraintIsThePanelAtTheCurrentScale)
{
    vk::Editor* editor = makeView();
    // A null rect is refused.
    EXPECT_EQ(editor->checkSizeConstraint(nullptr), kInvalidArgument);
    struct Case {
        float scale;
        ViewRect in;
        ViewRect out;
    };
    // checkSizeConstraint keeps left and top and sets right and bottom to them plus the scaled
    // panel, whatever was passed in: 10 + 880 = 890 and 20 + 520 = 540; at 0.5, -5 + 440 = 435 and
    // -7 + 260 = 253.
    const Case cases[] = {
        {1.0f, {10, 20, 11, 21}, {10, 20, 890, 540}},
        {1.0f, {10, 20, 5000, -300}, {10, 20, 890, 540}},
        {2.0f, {10, 20, 11, 21}, {10, 20, 1770, 1060}},
        {0.5f, {-5, -7, 0, 0}, {-5, -7, 435, 253}},
        {4.0f, {0, 0, 1, 1}, {0, 0, 3520, 2080}},
        // Far edges stay within 32 bits.
        {4.0f, {INT32_MAX - 10, 0, 0, 0}, {INT32_MAX - 10, 0, INT32_MAX, 2080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(editor->setContentScaleFactor(c.scale), kResultOk);
        ViewRect r = c.in;
        EXPECT_EQ(editor->checkSizeConstraint(&r), kResultOk);
        EXPECT_TRUE(sameRect(r, c.out.left, c.out.top, c.out.right, c.out.bottom))
            << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
        ViewRect own;
        editor->getSize(&own);
        // Constraining a rect does not change the view's own size, which stays the scaled panel at
        // the origin.
        EXPECT_TRUE(sameRect(own, 0, 0, static_cast<int32>(880 * c.scale), static_cast<int32>(520 * c.scale)));
    }
}

TEST_F(EditorViewTest, ContentScaleOutsideHalfToFourIsRefused)
{
    vk::Editor* editor = makeView();
    struct Case {
        float factor;
        tresult result;
        float scaleAfter;
    };
    // The accepted range is 0.5 to 4 inclusive; any refused factor (just outside the range,
    // infinite, NaN or zero) leaves the previous scale in place.
    const Case cases[] = {
        {1.25f, kResultOk, 1.25f}, {0.49f, kInvalidArgument, 1.25f}, {0.5f, kResultOk, 0.5f},
        {4.01f, kInvalidArgument, 0.5f}, {4.0f, kResultOk, 4.0f}, {kInf, kInvalidArgument, 4.0f},
        {-kInf, kInvalidArgument, 4.0f}, {kNaN, kInvalidArgument, 4.0f}, {0.0f, kInvalidArgument, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(editor->setContentScaleFactor(c.factor), c.result);
        EXPECT_EQ(editor->contentScale, c.scaleAfter);
        ViewRect r(0, 0, 0, 0);
        editor->checkSizeConstraint(&r);
        // Starting from an all-zero rect, the constrained right edge is 880 times whatever scale
        // is current.
        EXPECT_EQ(r.right, static_cast<int32>(880.0f * c.scaleAfter));
    }
}

TEST_F(EditorViewTest, WithAFrameTheScaleAsksTheHostToResize)
{
    RecordingFrame frame;
    ASSERT_NE(open(), nullptr);
    // setFrame returns kResultTrue, and the frame's count rises from the test's own reference to
    // 2.
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    EXPECT_EQ(frame.refs, 2u) << "the view keeps the frame with a reference";

    // With a frame set, a scale change sends the host exactly one resize request for 1320 x 780,
    // on behalf of this view.
    ASSERT_EQ(view->setContentScaleFactor(1.5f), kResultOk);
    ASSERT_EQ(frame.rects.size(), 1u);
    EXPECT_EQ(frame.views[0], static_cast<IPlugView*>(view));
    EXPECT_TRUE(sameRect(frame.rects[0], 0, 0, 1320, 780));
    // The host has not answered yet: view size and window stay.
    ViewRect size;
    view->getSize(&size);
    EXPECT_TRUE(sameRect(size, 0, 0, 880, 520));
    EXPECT_EQ(clientSize(hwnd).cx, 880);
    EXPECT_EQ(window->contentScale, 1.0f);
    // Only the view's scale changes at once; its reported size, the window and the window's scale
    // wait for the host's answer.
    EXPECT_EQ(view->contentScale, 1.5f);

    // The host's answer resizes the window at the new scale.
    ViewRect answer = frame.rects[0];
    // Passing the requested rect back through onSize resizes the window and applies the new scale
    // to it.
    ASSERT_EQ(view->onSize(&answer), kResultOk);
    EXPECT_EQ(clientSize(hwnd).cx, 1320);
    EXPECT_EQ(clientSize(hwnd).cy, 780);
    EXPECT_EQ(window->contentScale, 1.5f);

    // A refused factor asks nothing.
    EXPECT_EQ(view->setContentScaleFactor(5.0f), kInvalidArgument);
    EXPECT_EQ(frame.rects.size(), 1u);

    // Clearing the frame gives its reference back, and later scale changes resize the window
    // directly: 880 x 2 = 1760.
    ASSERT_EQ(view->setFrame(nullptr), kResultTrue);
    EXPECT_EQ(frame.refs, 1u);
    ASSERT_EQ(view->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(frame.rects.size(), 1u) << "no frame, no request";
    EXPECT_EQ(clientSize(hwnd).cx, 1760);

    // A view released with its frame set gives the frame's reference back.
    vk::Editor* other = makeView();
    other->setFrame(&frame);
    EXPECT_EQ(frame.refs, 2u);
    // Popped from views so the fixture does not release it again; releasing the last reference
    // must also release the frame.
    views.pop_back();
    other->release();
    EXPECT_EQ(frame.refs, 1u);
}

TEST_F(EditorViewTest, AHostThatScalesBeforeItHasAFrameIsAskedForTheScaledSizeAtAttach)
{
    // A host asks the size, makes its window, scales the view, sets its frame
    // and attaches; the frame grants what it is asked.
    struct Case {
        const char* what;
        HostAnswer answer;
        bool sizeAskedAfterScale;
        bool scaledAfterAttach;
        size_t requests;
    };
    // A host that asked the size again after the scale already has 1320 x 780, so no request is
    // expected; otherwise exactly one is made, either at attach or at the scale change after
    // attach.
    const Case cases[] = {
        {"onSize: the size asked before the scale only", HostAnswer::kOnSize, false, false, 1},
        {"onSize: the size asked again after the scale", HostAnswer::kOnSize, true, false, 0},
        {"onSize: the scale set after attaching", HostAnswer::kOnSize, false, true, 1},
        {"SDK host: the size asked before the scale only", HostAnswer::kLikeSdkHost, false, false, 1},
        {"SDK host: the size asked again after the scale", HostAnswer::kLikeSdkHost, true, false, 0},
        {"SDK host: the scale set after attaching", HostAnswer::kLikeSdkHost, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFrame frame;
        frame.answer = c.answer;
        vk::Editor* editor = makeView();
        ViewRect size;
        ASSERT_EQ(editor->getSize(&size), kResultOk);
        ASSERT_TRUE(sameRect(size, 0, 0, 880, 520));
        if (!c.scaledAfterAttach) {
            ASSERT_EQ(editor->setContentScaleFactor(1.5f), kResultOk);
        }
        if (c.sizeAskedAfterScale) {
            editor->getSize(&size);
            EXPECT_TRUE(sameRect(size, 0, 0, 1320, 780));
        }
        editor->setFrame(&frame);
        ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
        if (c.scaledAfterAttach) {
            // Scaling after attach: at attach time the host still has the 880 x 520 it asked for,
            // so nothing is requested until the scale changes.
            EXPECT_TRUE(frame.rects.empty()) << "the host has the size it asked for";
            ASSERT_EQ(editor->setContentScaleFactor(1.5f), kResultOk);
        }
        ASSERT_EQ(frame.rects.size(), c.requests);
        if (c.requests) {
            EXPECT_TRUE(sameRect(frame.rects[0], 0, 0, 1320, 780));
            EXPECT_EQ(frame.views[0], static_cast<IPlugView*>(editor));
        }
        if (c.answer == HostAnswer::kLikeSdkHost) {
            // A host answering in the SDK host style also resizes its own window, once for each
            // request.
            ASSERT_EQ(frame.windowSizes.size(), c.requests) << "the host resized its own window";
            if (c.requests) {
                EXPECT_TRUE(sameRect(frame.windowSizes[0], 0, 0, 1320, 780));
            }
        }
        // Whichever way the host answered, the window ends at 1320 x 780 at scale 1.5, and getSize
        // agrees.
        const SIZE client = clientSize(editor->window->hwnd);
        EXPECT_EQ(client.cx, 1320);
        EXPECT_EQ(client.cy, 780);
        EXPECT_EQ(editor->window->contentScale, 1.5f);
        editor->getSize(&size);
        EXPECT_TRUE(sameRect(size, 0, 0, 1320, 780));

        // The host knows the size now: attaching again asks nothing more.
        editor->removed();
        ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
        EXPECT_EQ(frame.rects.size(), c.requests);
        editor->removed();
        editor->setFrame(nullptr);
    }

    // Without a frame there is no one to ask.
    vk::Editor* frameless = makeView();
    ViewRect size;
    frameless->getSize(&size);
    ASSERT_EQ(frameless->setContentScaleFactor(1.5f), kResultOk);
    ASSERT_EQ(frameless->attached(parent, kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(clientSize(frameless->window->hwnd).cx, 1320);
}

TEST_F(EditorViewTest, AHostThatDoesNotGrantTheScaledSizeAtAttachGetsThePanelStretchedIntoItsOwn)
{
    // Both a refused request and one not answered yet leave the host at 880 x 520 after the single
    // request made at attach.
    for (const HostAnswer answer : {HostAnswer::kRefuses, HostAnswer::kLater}) {
        SCOPED_TRACE(answer == HostAnswer::kRefuses ? "refused" : "not answered yet");
        RecordingFrame frame;
        frame.answer = answer;
        vk::Editor* editor = makeView();
        ViewRect size;
        editor->getSize(&size);
        ASSERT_EQ(editor->setContentScaleFactor(1.5f), kResultOk);
        editor->setFrame(&frame);
        ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
        ASSERT_EQ(frame.rects.size(), 1u);
        EXPECT_TRUE(sameRect(frame.rects[0], 0, 0, 1320, 780));

        // The window has the host's size, and the view says so.
        const HWND child = editor->window->hwnd;
        // The window keeps the host's 880 x 520 and getSize reports that, while the view's scale
        // stays 1.5, so the panel is drawn stretched into the host's size.
        EXPECT_EQ(clientSize(child).cx, 880);
        EXPECT_EQ(clientSize(child).cy, 520);
        editor->getSize(&size);
        EXPECT_TRUE(sameRect(size, 0, 0, 880, 520));
        EXPECT_EQ(editor->contentScale, 1.5f);
        // Input follows the stretched paint: the second knob is where it is drawn.
        SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(343, 265));
        // Client coordinates are mapped through the same stretch as the paint, so this click lands
        // on control 1.
        EXPECT_EQ(editor->window->dragControl, 1);
        SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(343, 265));

        // No request loop: attaching again asks nothing.
        editor->removed();
        ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
        EXPECT_EQ(frame.rects.size(), 1u);

        // A host that grants later still gets the whole panel.
        ViewRect granted(0, 0, 1320, 780);
        // A host that grants the size later through onSize gets the window at the full 1320 x 780.
        ASSERT_EQ(editor->onSize(&granted), kResultOk);
        EXPECT_EQ(clientSize(editor->window->hwnd).cx, 1320);
        editor->removed();
        editor->setFrame(nullptr);
    }
}

// A host's call to the view, as a step of an order of calls.
enum class Call { kGetSize, kSetFrame, kScale, kOnSize, kAttached, kRemoved, kAnswerLastRequest };
// scale is read only for kScale steps and width and height only for kOnSize steps; other steps
// leave them zero.
struct Step {
    Call call;
    float scale;
    int32 width, height;
};
const Step kGetSize = {Call::kGetSize, 0.0f, 0, 0};
const Step kSetFrame = {Call::kSetFrame, 0.0f, 0, 0};
const Step kAttached = {Call::kAttached, 0.0f, 0, 0};
const Step kRemoved = {Call::kRemoved, 0.0f, 0, 0};
const Step kAnswerLastRequest = {Call::kAnswerLastRequest, 0.0f, 0, 0};
Step scaleTo(float factor) { return {Call::kScale, factor, 0, 0}; }
Step onSize(int32 width, int32 height) { return {Call::kOnSize, 0.0f, width, height}; }

TEST_F(EditorViewTest, TheWindowHasTheSizeTheHostHasInEveryOrderOfCalls)
{
    struct Order {
        const char* what;
        HostAnswer answer; // once the frame is set
        std::vector<Step> steps;
        int32 width, height; // what the host has at the end
    };
    // kGrantsOther answers a request with frame.instead (1300 x 770) instead of the rect asked
    // for, and the window must follow that.
    const Order orders[] = {
        {"getSize; setFrame (refuses); scale 1.5; attached",
         HostAnswer::kRefuses,
         {kGetSize, kSetFrame, scaleTo(1.5f), kAttached},
         880,
         520},
        {"getSize; setFrame (answers later); scale 1.5; attached",
         HostAnswer::kLater,
         {kGetSize, kSetFrame, scaleTo(1.5f), kAttached},
         880,
         520},
        {"getSize; setFrame (answers later); scale 1.5; attached; the answer",
         HostAnswer::kLater,
         {kGetSize, kSetFrame, scaleTo(1.5f), kAttached, kAnswerLastRequest},
         1320,
         780},
        {"getSize; setFrame (grants another size); scale 1.5; attached",
         HostAnswer::kGrantsOther,
         {kGetSize, kSetFrame, scaleTo(1.5f), kAttached},
         1300,
         770},
        {"getSize; onSize 1000 x 600 without a frame; attached",
         HostAnswer::kRefuses,
         {kGetSize, onSize(1000, 600), kAttached},
         1000,
         600},
        {"attached; onSize 1000 x 600; removed; attached",
         HostAnswer::kRefuses,
         {kAttached, onSize(1000, 600), kRemoved, kAttached},
         1000,
         600},
        {"setFrame (refuses); attached; removed; scale 2; attached",
         HostAnswer::kRefuses,
         {kSetFrame, kAttached, kRemoved, scaleTo(2.0f), kAttached},
         880,
         520},
        {"getSize; scale 1.5; setFrame (SDK host); attached",
         HostAnswer::kLikeSdkHost,
         {kGetSize, scaleTo(1.5f), kSetFrame, kAttached},
         1320,
         780},
        {"getSize; setFrame (always onSize); scale 1.5; attached",
         HostAnswer::kOnSize,
         {kGetSize, kSetFrame, scaleTo(1.5f), kAttached},
         1320,
         780},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        RecordingFrame frame;
        frame.answer = order.answer;
        // The size a kGrantsOther host hands back in place of the one requested.
        frame.instead = ViewRect(0, 0, 1300, 770);
        vk::Editor* editor = makeView();
        // Each scale change may ask the host once, at once or at attach.
        size_t requestsBeforeScale = 0;
        size_t requestsAllowed = 0;
        for (size_t i = 0; i < order.steps.size(); ++i) {
            SCOPED_TRACE("after step " + std::to_string(i + 1));
            const Step& step = order.steps[i];
            ViewRect size;
            switch (step.call) {
            case Call::kGetSize:
                // The size is asked through the frame, as a host would ask it.
                ASSERT_EQ(frame.askSize(editor, &size), kResultOk);
                break;
            case Call::kSetFrame:
                ASSERT_EQ(editor->setFrame(&frame), kResultTrue);
                break;
            case Call::kScale:
                // Requests recorded so far are the baseline for counting requests caused by this
                // scale change.
                requestsBeforeScale = frame.rects.size();
                requestsAllowed = 1;
                ASSERT_EQ(editor->setContentScaleFactor(step.scale), kResultOk);
                break;
            case Call::kOnSize:
                size = ViewRect(0, 0, step.width, step.height);
                ASSERT_EQ(frame.tellSize(editor, &size), kResultOk);
                break;
            case Call::kAttached:
                ASSERT_EQ(editor->attached(parent, kPlatformTypeHWND), kResultOk);
                break;
            case Call::kRemoved:
                ASSERT_EQ(editor->removed(), kResultOk);
                break;
            case Call::kAnswerLastRequest:
                ASSERT_FALSE(frame.rects.empty());
                size = frame.rects.back();
                ASSERT_EQ(frame.tellSize(editor, &size), kResultOk);
                break;
            }
            // The recorded requests only grow, so the unsigned difference never wraps.
            EXPECT_LE(frame.rects.size() - requestsBeforeScale, requestsAllowed) << "requests since the scale";
            // After every step, an attached window's client size must equal the size the frame
            // says the host has.
            if (editor->window) {
                const SIZE client = clientSize(editor->window->hwnd);
                EXPECT_EQ(client.cx, frame.has.right - frame.has.left);
                EXPECT_EQ(client.cy, frame.has.bottom - frame.has.top);
            }
        }
        EXPECT_TRUE(sameRect(frame.has, 0, 0, order.width, order.height))
            << frame.has.right << " x " << frame.has.bottom;
        ASSERT_NE(editor->window, nullptr);
        ViewRect size;
        ASSERT_EQ(editor->getSize(&size), kResultOk);
        // At the end the view's reported size must match what the host has.
        EXPECT_TRUE(sameRect(size, 0, 0, order.width, order.height)) << size.right << " x " << size.bottom;
        editor->removed();
        editor->setFrame(nullptr);
    }
}

TEST_F(EditorViewTest, OnSizeTakesTheRectangleUnchanged)
{
    ASSERT_NE(open(), nullptr);
    // onSize refuses null; a real rect is taken as given, without snapping to the scaled panel,
    // and the window's scale stays 1.0.
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    ViewRect bigger(0, 0, 1000, 600);
    ASSERT_EQ(view->onSize(&bigger), kResultOk);
    ViewRect size;
    view->getSize(&size);
    EXPECT_TRUE(sameRect(size, 0, 0, 1000, 600));
    EXPECT_EQ(clientSize(hwnd).cx, 1000);
    EXPECT_EQ(clientSize(hwnd).cy, 600);
    EXPECT_EQ(window->contentScale, 1.0f);

    // Input follows the stretched panel: client (240, 250) is logical (211.2,
    // 216.7), on knob 0, though past its edge at 223 in unstretched units.
    mouse(WM_LBUTTONDOWN, 240, 250);
    // Control 0 is hit, so the click was mapped through the 1000 / 880 stretch.
    EXPECT_EQ(window->dragControl, 0);
    mouse(WM_LBUTTONUP, 240, 250);

    // Not at the corner: the window moves back to the parent's top-left corner.
    ViewRect offset(30, 40, 530, 340);
    ASSERT_EQ(view->onSize(&offset), kResultOk);
    RECT inParent = {};
    GetWindowRect(hwnd, &inParent);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&inParent), 2);
    EXPECT_EQ(inParent.left, 0);
    EXPECT_EQ(inParent.top, 0);
    EXPECT_EQ(clientSize(hwnd).cx, 500);
}

TEST_F(EditorViewTest, OnFocusGivesTheWindowTheKeyboardFocus)
{
    ASSERT_NE(open(), nullptr);
    // Focus is moved to the parent first, so the test can see which onFocus call takes it.
    SetFocus(parent);
    ASSERT_NE(GetFocus(), hwnd);
    EXPECT_EQ(view->onFocus(false), kResultOk);
    // onFocus(false) does not take the keyboard focus.
    EXPECT_NE(GetFocus(), hwnd);
    EXPECT_EQ(view->onFocus(true), kResultOk);
    EXPECT_EQ(GetFocus(), hwnd);
}

TEST_F(EditorViewTest, ReleasingAnAttachedViewDestroysItsWindowAndReleasesTheController)
{
    const int32 refs = controller->getRefCount();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(controller->getRefCount(), refs + 1);
    // A drag in progress when the host drops the view: its edit is closed.
    mouse(WM_LBUTTONDOWN, 723, 270);
    // The button press captures the mouse on the editor window.
    ASSERT_EQ(GetCapture(), hwnd);
    // Popped from views so the fixture does not release the view a second time.
    views.pop_back();
    view->release();
    EXPECT_FALSE(IsWindow(hwnd));
    // Destroying the window on release also releases the mouse capture, and the handler must see
    // the expected trace.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(handler.trace(), "b3 e3");
    // The view's controller reference is returned, and with no window left the class is
    // unregistered.
    EXPECT_EQ(controller->getRefCount(), refs);
    EXPECT_FALSE(editorClassRegistered());
}

TEST_F(EditorViewTest, ParentDestroyedBeforeRemovedLeavesNothingBehind)
{
    // A separate parent is used so the test can destroy it under the view.
    const HWND own = editor_test::createParentWindow();
    ASSERT_NE(own, nullptr);
    vk::Editor* editor = makeView();
    ASSERT_EQ(editor->attached(own, kPlatformTypeHWND), kResultOk);
    const HWND child = editor->window->hwnd;
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 460)); // a mix drag
    DestroyWindow(own);
    // Destroying the parent destroys the child; the view keeps its EditorWindow object but its
    // handle is cleared.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(editor->window->hwnd, nullptr);
    // The drag in progress is closed as the window goes, leaving the expected handler trace.
    EXPECT_EQ(handler.trace(), "b8 p8 e8") << "the drag ended with the window";
    // Focus, onSize and removed still return kResultOk on a view whose window was destroyed by its
    // parent, and removed leaves no window or class behind.
    EXPECT_EQ(editor->onFocus(true), kResultOk);
    ViewRect size(0, 0, 100, 100);
    EXPECT_EQ(editor->onSize(&size), kResultOk);
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(editor->window, nullptr);
    EXPECT_FALSE(editorClassRegistered());
}

} // namespace
