// What the editor tests share: a real parent window, a real controller behind
// the view, a host that records every edit and a frame that records resizes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller.h"
#include "editor.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "recording_handler.h"

namespace editor_test {

// How a host's frame answers a resizeView request.
enum class HostAnswer {
    kLater,   // answers kResultOk and nothing else, for now
    kRefuses, // answers kResultFalse and keeps its size
    kOnSize,  // grants every request with the view's onSize
    // Grants `instead` in place of every request, with the view's onSize.
    kGrantsOther,
    // As the SDK's sample editor host: nothing when getSize already equals the
    // request; else it resizes its window, whose size handler calls onSize
    // when getSize differs from the new size, then calls onSize with the
    // request if getSize still differs. A request made meanwhile is refused.
    kLikeSdkHost,
};

// The host's frame: records each resizeView request and answers it as told.
// It also stands for the host's own calls to the view, and keeps the size the
// host has: the last it read with getSize or gave with onSize.
class RecordingFrame : public Steinberg::IPlugFrame {
public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; }
    // The host's getSize and onSize on the view.
    Steinberg::tresult askSize(Steinberg::IPlugView* view, Steinberg::ViewRect* size);
    Steinberg::tresult tellSize(Steinberg::IPlugView* view, Steinberg::ViewRect* size);

    std::vector<Steinberg::IPlugView*> views;
    std::vector<Steinberg::ViewRect> rects;
    Steinberg::uint32 refs = 1;
    HostAnswer answer = HostAnswer::kLater;
    Steinberg::ViewRect instead; // what kGrantsOther grants
    // A host that has asked nothing yet has the size of every fresh view.
    Steinberg::ViewRect has{0, 0, vk::kEditorWidth, vk::kEditorHeight};
    // The host's own window resizes: what the kLikeSdkHost frame gave its window.
    std::vector<Steinberg::ViewRect> windowSizes;

private:
    bool resizing = false;
};

// The name of a moving part of the panel, as the tests print it.
std::string partName(int part);

// A controller with a recording host and a top-level window to attach views to.
// Every view made here is released, and the parent destroyed, at the end of
// each test, which then finds the editor's window class unregistered.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new view, released by the fixture.
    vk::Editor* makeView();
    // A new view at the scale, attached to the parent; null on failure. Its
    // window reads the fixture's clock, which stands still until a test moves
    // it on: no verdict depends on how fast the machine is.
    vk::EditorWindow* open(float scale = 1.0f);
    static void advanceClock(ULONGLONG ms);

    // The plain value the controller holds, and a host-side change of it.
    float plain(Steinberg::uint32 id) const;
    void setPlain(Steinberg::uint32 id, float value);

    // Real messages to the opened window, at client positions.
    LRESULT mouse(UINT message, int x, int y);
    LRESULT wheel(int x, int y, short delta);
    LRESULT key(WPARAM virtualKey);
    void setShift(bool held);
    // Feeds a meter reply to the controller, as the processor would.
    void deliverMeters(double input, double output);
    // What the window has waiting to be painted: "nothing", "whole" (the
    // client area), the names of the moving parts whose areas make it up,
    // joined by " + ", or "other"; then paints it.
    std::string paintPending();
    // Paints the whole panel as it is now, so that the window shows its state.
    void repaint();

    Steinberg::Vst::HostApplication* host = nullptr;
    vk::Controller* controller = nullptr;
    RecordingHandler handler;
    HWND parent = nullptr;
    vk::Editor* view = nullptr; // the view of open()
    vk::EditorWindow* window = nullptr;
    HWND hwnd = nullptr;
    std::vector<vk::Editor*> views;
};

// A new visible top-level window of the test's own class.
HWND createParentWindow();
// Whether the editor's window class is registered with the module's handle.
bool editorClassRegistered();
// How many WM_MOUSEWHEEL messages the parent window has received.
int parentWheelMessages();

} // namespace editor_test
