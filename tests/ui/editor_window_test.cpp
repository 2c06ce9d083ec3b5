/*
 * Tests the editor window by driving it with real window messages through a fixture that opens it
 * under a parent, sets parameters as the host would, delivers meter peaks and reports which
 * regions a tick left to repaint. The cases cover the state a fresh window starts in, how meters
 * follow and decay on WM_TIMER, and which changes cause which repaints. They also cover how focus
 * changes and destruction end a drag and its edit. Most cases call repaint() first, so that
 * paintPending() reports only what the following step invalidated.
 */
#include "editor_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "editor_fixture.h"
#include "parameters.h"

using namespace Steinberg;
using editor_test::EditorFixture;

namespace {

using EditorWindowTest = EditorFixture;

TEST_F(EditorWindowTest, StartsWithBothSnapshotsHoldingTheCurrentValues)
{
    setPlain(vk::kOutput, 12.0f);
    setPlain(vk::kInvertPolarity, 1.0f);
    ASSERT_NE(open(), nullptr);
    for (uint32 id = 0; id < vk::kNumTableParams; ++id) {
        SCOPED_TRACE(id);
        // Only the two parameters set before opening differ from their defaults, and both A/B
        // snapshots copy the same live values.
        const float expected = id == vk::kOutput ? 12.0f : id == vk::kInvertPolarity ? 1.0f : vk::kParamDefault[id];
        EXPECT_EQ(window->snapshots[0][id], expected);
        EXPECT_EQ(window->snapshots[1][id], expected);
    }
    EXPECT_EQ(window->abSlot, 0);
    EXPECT_EQ(window->dragControl, -1);
    EXPECT_EQ(window->focusControl, 0);
    EXPECT_EQ(window->inputMeter, 0.0f);
    EXPECT_EQ(window->outputMeter, 0.0f);
    EXPECT_EQ(window->bridge.context, controller);
    // An empty trace means opening made no call to the edit handler.
    EXPECT_EQ(handler.trace(), "") << "opening the editor edits nothing";
}

TEST_F(EditorWindowTest, MeterFollowsARisingPeakAndDecaysByPointNinePerTick)
{
    ASSERT_NE(open(), nullptr);
    struct Tick {
        bool reply;
        double input, output;
        float shownInput, shownOutput;
        WPARAM timerId;
    };
    // Each row's shown level is the larger of the new peak and the previous shown level times 0.9.
    // In the third row, the input peak 0.95 beats 0.9 × 0.9 = 0.81, and the output peak 0.5 beats
    // 0.18 × 0.9 = 0.162.
    const Tick ticks[] = {
        {true, 1.0, 0.2, 1.0f, 0.2f, 1},
        {true, 0.5, 0.0, 0.9f, 0.2f * 0.9f, 1},      // decays from 1.0 and 0.2
        {true, 0.95, 0.5, 0.95f, 0.5f, 7},           // a peak above the decayed level; any timer ID ticks
        {false, 0, 0, 0.95f * 0.9f, 0.5f * 0.9f, 1}, // no reply: both decay
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.input);
        if (t.reply)
            deliverMeters(t.input, t.output);
        repaint();
        // Zero is the value a window procedure returns once it has handled WM_TIMER.
        EXPECT_EQ(SendMessageW(hwnd, WM_TIMER, t.timerId, 0), 0);
        EXPECT_FLOAT_EQ(window->inputMeter, t.shownInput);
        EXPECT_FLOAT_EQ(window->outputMeter, t.shownOutput);
        EXPECT_EQ(paintPending(), "input meter + output meter") << "every one of these ticks moves the meters";
    }
    // The bridge took the peaks: the controller holds none now.
    EXPECT_EQ(controller->inputMeter.load(), 0.0f);
}

TEST_F(EditorWindowTest, ATickRepaintsOnlyWhatWouldLookDifferent)
{
    ASSERT_NE(open(), nullptr);
    SetFocus(hwnd);
    struct Case {
        const char* what;
        float shownLevel; // the input meter as painted before the tick
        std::function<void()> change;
        const char* repainted;
    };
    auto nothing = [] {};
    // Each case starts from the same painted baseline and names the regions its change should
    // leave invalid. A level of 0.05 is about −26 dB and 0.045 after decay: the readout still
    // changes even though the needle is off its scale. A level of 1e-5 is −100 dB, already past
    // the −90 dB at which the readout shows minus infinity, so nothing changes.
    const Case cases[] = {
        {"nothing", 0.0f, nothing, "nothing"},
        {"a value the host sets", 0.0f, [this] { setPlain(vk::kSecondHarmonic, 40.0f); },
         "knob 1 pointer + knob 1 value"},
        {"the switch behind a caption", 0.0f, [this] { setPlain(vk::kOutputAffectsHarmonicsOnly, 0.0f); },
         "output captions + HARMONICS toggle"},
        {"the host setting the value there is", 0.0f, [this] { setPlain(vk::kMix, 100.0f); }, "nothing"},
        {"a mix value", 0.0f, [this] { setPlain(vk::kMix, 25.0f); }, "mix"},
        {"a switch", 0.0f, [this] { setPlain(vk::kEffectEnabled, 0.0f); }, "POWER toggle"},
        {"a rising peak", 0.0f, [this] { deliverMeters(0.5, 0.25); }, "input meter + output meter"},
        {"a peak on one meter", 0.0f, [this] { deliverMeters(0.0, 0.25); }, "output meter"},
        {"a level falling below the needle's scale", 0.05f, nothing, "input meter"},
        {"a level falling long after the readout shows minus infinity", 1e-5f, nothing, "nothing"},
        {"the focus mark", 0.0f, [this] { window->focusControl = 2; }, "knob 0 focus mark + knob 2 focus mark"},
        {"the focus mark to the mix slider, which has none", 0.0f, [this] { window->focusControl = 4; },
         "knob 0 focus mark"},
        {"a drag, which looks the same", 0.0f, [this] { window->dragControl = 1; }, "nothing"},
        {"the A/B slot", 0.0f, [this] { window->abSlot = 1; }, "A/B toggle"},
        {"most of the panel", 0.0f,
         [this] {
             // Five knobs near their maximum and five switches flipped change enough of the panel
             // that a single whole-panel repaint is expected instead of a list of parts.
             for (const uint32 id : {0u, 1u, 2u, 3u, 8u})
                 setPlain(id, vk::kParamMax[id] - 1.0f);
             for (const uint32 id : {5u, 6u, 7u, 9u, 12u})
                 setPlain(id, plain(id) >= 0.5f ? 0.0f : 1.0f);
         },
         "whole"},
        {"the client size", 0.0f, [this] { vk::EditorWindow::resize(window, 800, 500, 1.0f); }, "whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh paint of the panel as it is.
        window->inputMeter = c.shownLevel;
        window->outputMeter = 0.0f;
        window->dragControl = -1;
        window->focusControl = 0;
        window->abSlot = 0;
        repaint();
        c.change();
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        EXPECT_EQ(paintPending(), c.repainted);
    }
}

TEST_F(EditorWindowTest, NoTickRepaintsOnceTheMetersComeToRest)
{
    ASSERT_NE(open(), nullptr);
    repaint();
    deliverMeters(1.0, 1.0);
    // About 0.92 dB a tick: the readouts reach minus infinity below -90 dB
    // after some hundred ticks; the needles rest at -24 dB long before.
    int moving = 0;
    std::string pending;
    // A factor of 0.9 per tick is about −0.915 dB, so a full-scale level needs roughly 90 / 0.915
    // ≈ 99 ticks to fall below −90 dB. That is why the count of moving ticks is bounded to the
    // range 95–105; 200 only stops a loop whose meters never rest.
    while (moving < 200) {
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        pending = paintPending();
        if (pending != "input meter + output meter")
            break;
        ++moving;
    }
    EXPECT_EQ(pending, "nothing");
    EXPECT_GE(moving, 95);
    EXPECT_LE(moving, 105);
    for (int i = 0; i < 30; ++i) {
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        EXPECT_EQ(paintPending(), "nothing") << "tick " << i << " at rest";
    }
    // Repeated multiplication by 0.9 keeps the level positive long past the point where the
    // display stops changing.
    EXPECT_GT(window->inputMeter, 0.0f) << "the level itself still falls";
}

TEST_F(EditorWindowTest, TenSilentTicksTakeFullScaleToPointNineToTheTenth)
{
    ASSERT_NE(open(), nullptr);
    deliverMeters(1.0, 1.0);
    SendMessageW(hwnd, WM_TIMER, 1, 0);
    ASSERT_EQ(window->inputMeter, 1.0f);
    for (int i = 0; i < 10; ++i)
        SendMessageW(hwnd, WM_TIMER, 1, 0);
    // 0.9^10 = 0.3486784401, and the output meter decays by the same factor as the input.
    EXPECT_NEAR(window->inputMeter, std::pow(0.9, 10), 1e-6);
    EXPECT_NEAR(window->outputMeter, 0.3486784, 1e-6);
}

TEST_F(EditorWindowTest, MessagesAnsweredByTheWindowItself)
{
    ASSERT_NE(open(), nullptr);
    // DLGC_WANTARROWS is 1 and DLGC_WANTTAB is 2, so the window keeps arrow keys and Tab from
    // dialog navigation; the next line checks the same value as a literal.
    EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), 3);

    // Nothing is erased: the device context keeps what was in it.
    const HDC dc = GetDC(hwnd);
    SetPixel(dc, 5, 5, RGB(10, 200, 30));
    // Returning 1 tells Windows the background counts as erased, and the pixel check shows that
    // nothing was drawn over it.
    EXPECT_EQ(SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(10, 200, 30));
    ReleaseDC(hwnd, dc);

    // A paint validates the window.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(SendMessageW(hwnd, WM_PAINT, 0, 0), 0);
    // A false result means the update region is empty after the paint.
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

    // Gaining the keyboard focus repaints.
    SetFocus(parent);
    repaint();
    SetFocus(hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_EQ(paintPending(), "whole");
}

TEST_F(EditorWindowTest, LosingTheFocusEndsADragAndClosesItsEditOnce)
{
    ASSERT_NE(open(), nullptr);
    // Pressing on the Output knob and moving up 10 pixels starts a drag that brings it to 3.0,
    // with mouse capture held by the window.
    mouse(WM_LBUTTONDOWN, 723, 270); // Output knob
    mouse(WM_MOUSEMOVE, 723, 260);
    ASSERT_EQ(GetFocus(), hwnd);
    ASSERT_EQ(GetCapture(), hwnd);
    repaint();
    SetFocus(parent); // a real WM_KILLFOCUS
    EXPECT_EQ(window->dragControl, -1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(paintPending(), "whole");
    EXPECT_FLOAT_EQ(plain(vk::kOutput), 3.0f) << "the knob keeps its last value";
    // After the focus loss has ended the drag, further moves and the button release add nothing to
    // the trace and leave the value at 3.0.
    mouse(WM_MOUSEMOVE, 723, 200);
    mouse(WM_LBUTTONUP, 723, 200);
    EXPECT_EQ(handler.trace(), "b3 p3 e3");

    // Without a drag a loss of focus only repaints.
    SetFocus(hwnd);
    repaint();
    SetFocus(parent);
    EXPECT_EQ(paintPending(), "whole");
    EXPECT_EQ(handler.trace(), "b3 p3 e3");
}

TEST_F(EditorWindowTest, DestroyingTheWindowDuringAMixDragClosesTheEdit)
{
    ASSERT_NE(open(), nullptr);
    // A press on the mix slider starts a drag on its own, without any move.
    mouse(WM_LBUTTONDOWN, 400, 460);
    ASSERT_EQ(window->dragControl, vk::kMixControl);
    ASSERT_EQ(GetCapture(), hwnd);
    // removed() destroys the window while the drag is under way, and the trace shows that its edit
    // was still closed.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->window, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(handler.trace(), "b8 p8 e8");
}

TEST_F(EditorWindowTest, TheMeterTimerTicksOnItsOwn)
{
    ASSERT_NE(open(), nullptr);
    deliverMeters(0.5, 0.25);
    // Pump real messages until the timer has ticked once. A busy machine may
    // delay the tick a long way; the bound only catches a timer that never fires.
    const DWORD start = GetTickCount();
    MSG message;
    // The unsigned subtraction of GetTickCount values stays correct even if the counter wraps
    // during the wait.
    while (window->inputMeter == 0.0f && GetTickCount() - start < 60000) {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        else
            Sleep(1);
    }
    // The first tick after a delivery shows the delivered peaks unchanged, since decay applies
    // only to levels already shown.
    EXPECT_EQ(window->inputMeter, 0.5f);
    EXPECT_EQ(window->outputMeter, 0.25f);
}

} // namespace
