// Drawing calls that fail, made to fail through this program's import table:
// the window never keeps what a failed call may have left out, so once the
// failure has passed, the next paint shows the whole panel again, and what a
// failed paint missed is painted again once the wait after a failure has
// passed; a failure that lasts is not tried again at every paint.
#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "failing_imports.h"
#include "panel_pictures.h"
#include "parameters.h"

using editor_test::ClientSize;
using editor_test::EditorFixture;
using editor_test::FailingImports;
using editor_test::oraclePicture;
using editor_test::samePixels;
using editor_test::sizeName;
using editor_test::windowPicture;

namespace {

// At half the panel's size: the calls are those of any scale, the pixels fewer.
constexpr float kScale = 0.5f;
constexpr LONG kWidth = 440;
constexpr LONG kHeight = 260;

class FailedDrawingTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_NE(open(kScale), nullptr);
        SetFocus(hwnd);
        // Something on every kind of moving part that is not its default.
        setPlain(vk::kSecondHarmonic, 30.0f);
        setPlain(vk::kInvertPolarity, 1.0f);
        window->inputMeter = 0.5f;
        window->outputMeter = 1.2f;
        window->focusControl = 1;
        repaint();
    }

    LONG width() const { return clientRect().right; }
    LONG height() const { return clientRect().bottom; }
    RECT clientRect() const
    {
        RECT client = {};
        GetClientRect(hwnd, &client);
        return client;
    }
    // What the window shows, against the oracle's picture of the state now.
    testing::AssertionResult shows(const std::vector<uint32_t>& expected)
    {
        return samePixels(windowPicture(hwnd), expected, width());
    }
    std::vector<uint32_t> oracle() const { return oraclePicture(*window, width(), height()); }
    void tick() { SendMessageW(hwnd, WM_TIMER, 1, 0); }
    // Meters at rest, shown: a tick changes nothing of its own.
    void metersAtRest()
    {
        window->inputMeter = 0.0f;
        window->outputMeter = 0.0f;
        repaint();
    }

    // For each place in the code that calls GDI+ during `paint`, the numbers
    // (counted from the paint's start) of its first and last call: each of
    // the thousands of calls in turn would take minutes under Wine, and the
    // calls of one place fail alike.
    std::set<uint64_t> callsOfEverySite(FailingImports& gdiplus, const std::function<void()>& paint)
    {
        const uint64_t from = gdiplus.calls();
        gdiplus.recordSites(1u << 16);
        paint();
        const std::vector<uintptr_t> sites = gdiplus.sites();
        EXPECT_EQ(sites.size(), gdiplus.calls() - from) << "every call of the paint was noted";
        std::map<uintptr_t, std::pair<uint64_t, uint64_t>> firstAndLast;
        for (uint64_t i = 0; i < sites.size(); ++i) {
            auto found = firstAndLast.emplace(sites[i], std::make_pair(i + 1, i + 1)).first;
            found->second.second = i + 1;
        }
        std::set<uint64_t> calls;
        for (const auto& site : firstAndLast) {
            calls.insert(site.second.first);
            calls.insert(site.second.second);
        }
        return calls;
    }

    // Call number `call` of `paint`, counted from its start, fails.
    testing::AssertionResult failsOnce(FailingImports& gdiplus, uint64_t call, const std::function<void()>& paint)
    {
        const uint64_t failures = gdiplus.failures();
        gdiplus.failCalls(gdiplus.calls() + call, gdiplus.calls() + call, Gdiplus::GenericError);
        paint();
        gdiplus.failNone();
        if (gdiplus.failures() != failures + 1)
            return testing::AssertionFailure() << "the paint did not make the call";
        return testing::AssertionSuccess();
    }

    // Each of the calls, numbered from the start of `paint`, failing once in
    // turn after `prepare`: after each, the next paint shows the panel whole,
    // as `paint` left it.
    void failEachOnce(FailingImports& gdiplus, const std::set<uint64_t>& failing,
                      const std::function<void()>& prepare, const std::function<void()>& paint)
    {
        const std::vector<uint32_t> expected = oracle();
        for (uint64_t call : failing) {
            SCOPED_TRACE(testing::Message() << "call " << call);
            prepare();
            ASSERT_TRUE(failsOnce(gdiplus, call, paint));
            SCOPED_TRACE(gdiplus.lastFailedName());
            repaint();
            ASSERT_TRUE(shows(expected));
        }
    }

    // After a paint that failed: ticks paint nothing of what it missed until
    // the wait has passed; then the next tick's paint shows the state, without
    // an exposure, and leaves nothing to paint.
    void expectPaintedOnceTheWaitHasPassed(const std::function<testing::AssertionResult()>& showsState)
    {
        tick();
        EXPECT_EQ(paintPending(), "nothing") << "at once";
        advanceClock(vk::kRetryAfterFailureMs - 1);
        tick();
        EXPECT_EQ(paintPending(), "nothing") << "just before the wait has passed";
        advanceClock(1);
        tick();
        UpdateWindow(hwnd);
        ASSERT_TRUE(showsState()) << "once it has passed";
        tick();
        EXPECT_EQ(paintPending(), "nothing") << "once shown";
    }

    // A knob turned and the meters moved, painted at the next tick from
    // layers that exist.
    void changeAndPaint()
    {
        setPlain(vk::kThirdHarmonic, 70.0f);
        window->inputMeter = 0.25f;
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        UpdateWindow(hwnd);
    }
    // The state before the change, at every meter, as the tick decays them.
    void changeBack()
    {
        setPlain(vk::kThirdHarmonic, vk::kParamDefault[vk::kThirdHarmonic]);
        window->inputMeter = 0.5f;
        window->outputMeter = 1.2f;
        vk::releasePanelLayers(window->layers);
        repaint();
    }
};

TEST_F(FailedDrawingTest, ACallOfALayerBuildThatFailsOnceLeavesNoWrongPixelAfterTheNextPaint)
{
    FailingImports gdiplus("gdiplus.dll");
    ASSERT_GT(gdiplus.patchedFunctions(), 0u);
    // The layers drawn anew for the same state, as at the first paint of a size.
    const auto fresh = [this] { vk::releasePanelLayers(window->layers); };
    const auto paint = [this] { repaint(); };
    fresh();
    const std::set<uint64_t> failing = callsOfEverySite(gdiplus, paint);
    ASSERT_GT(failing.size(), 50u) << "the build calls GDI+ from many places";
    failEachOnce(gdiplus, failing, fresh, paint);
}

TEST_F(FailedDrawingTest, ACallOfAFrameRedrawThatFailsOnceLeavesNoWrongPixelAfterTheNextPaint)
{
    FailingImports gdiplus("gdiplus.dll");
    const auto before = [this] { changeBack(); };
    const auto paint = [this] { changeAndPaint(); };
    before();
    const std::set<uint64_t> failing = callsOfEverySite(gdiplus, paint);
    ASSERT_GT(failing.size(), 10u) << "the redraw calls GDI+ from many places";
    failEachOnce(gdiplus, failing, before, paint);
}

// Without DIB sections the layers cannot be had: the frame is one. Each try
// to build them asks for one, and between tries a paint is the direct one alone.
TEST_F(FailedDrawingTest, AFailureThatLastsIsTriedAgainOnlyOnceTheWaitHasPassedOrTheSizeHasChanged)
{
    FailingImports gdi("gdi32.dll", {"CreateDIBSection"});
    ASSERT_EQ(gdi.patchedFunctions(), 1u);
    vk::releasePanelLayers(window->layers);
    struct Step {
        const char* what;
        ULONGLONG wait;
        LONG width; // of the client; 0 keeps it
        uint64_t tries;
    };
    const ULONGLONG kWait = vk::kRetryAfterFailureMs;
    const Step steps[] = {
        {"the first paint", 0, 0, 1},
        {"at once", 0, 0, 0},
        {"just before the wait has passed", kWait - 1, 0, 0},
        {"once it has passed", 1, 0, 1},
        {"again at once", 0, 0, 0},
        {"after a size change", 0, kWidth - 40, 1},
        {"at the new size at once", kWait / 2, 0, 0},
        {"back at the old size", 0, kWidth, 1},
        {"and a long while after", 10 * kWait, 0, 1},
    };
    int paint = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        advanceClock(step.wait);
        if (step.width)
            vk::EditorWindow::resize(window, step.width, kHeight, kScale);
        setPlain(vk::kOutput, static_cast<float>(++paint % 5));
        window->outputMeter = paint % 2 ? 1.2f : 0.3f;
        tick();
        // Only the paint fails: the test's own pictures are DIB sections too.
        const uint64_t before = gdi.calls();
        gdi.failCalls(before + 1, UINT64_MAX, 0);
        UpdateWindow(hwnd);
        gdi.failNone();
        EXPECT_EQ(gdi.calls() - before, step.tries) << "tries to build the layers";
        EXPECT_TRUE(shows(oracle()));
        EXPECT_EQ(window->layers.still, nullptr);
    }
}

// At a client size of the test's, with the meters at rest.
class SizedFailureTest : public FailedDrawingTest, public testing::WithParamInterface<ClientSize> {
protected:
    void SetUp() override
    {
        FailedDrawingTest::SetUp();
        vk::EditorWindow::resize(window, GetParam().width, GetParam().height, kScale);
        metersAtRest();
    }

    // What the screen shows of the window, within its parent, against the
    // oracle's picture of the state now.
    testing::AssertionResult showsState()
    {
        RECT visible = {};
        GetClientRect(parent, &visible);
        const LONG seenWidth = std::min(visible.right, width());
        const LONG seenHeight = std::min(visible.bottom, height());
        return samePixels(windowPicture(hwnd, seenWidth, seenHeight),
                          oraclePicture(*window, width(), height(), seenWidth, seenHeight), seenWidth);
    }
};

// The direct paint, which stands in while the layers cannot be had, has its
// failures too: what it missed is painted again once the wait has passed, and
// not at every tick before.
class FailedDirectPaintTest : public SizedFailureTest {
protected:
    // POWER on, shown from layers that a failed redraw of a knob has just
    // left released: for a while, at this size, every paint is the direct one.
    void directOnly(FailingImports& gdiplus)
    {
        setPlain(vk::kEffectEnabled, 1.0f);
        setPlain(vk::kThirdHarmonic, vk::kParamDefault[vk::kThirdHarmonic]);
        vk::releasePanelLayers(window->layers);
        repaint();
        setPlain(vk::kThirdHarmonic, 70.0f);
        tick();
        ASSERT_TRUE(failsOnce(gdiplus, 1, [this] { UpdateWindow(hwnd); }));
        ASSERT_EQ(window->layers.still, nullptr);
    }
    // The host turns POWER off, and the next tick paints it.
    void powerOff()
    {
        setPlain(vk::kEffectEnabled, 0.0f);
        tick();
        UpdateWindow(hwnd);
    }
};

TEST_P(FailedDirectPaintTest, ACallThatFailsOnceIsPaintedAgainOnceTheWaitHasPassed)
{
    FailingImports gdiplus("gdiplus.dll");
    ASSERT_NO_FATAL_FAILURE(directOnly(gdiplus));
    const std::set<uint64_t> failing = callsOfEverySite(gdiplus, [this] { powerOff(); });
    ASSERT_GT(failing.size(), 5u) << "the direct paint calls GDI+ from many places";
    for (uint64_t call : failing) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        ASSERT_NO_FATAL_FAILURE(directOnly(gdiplus));
        ASSERT_TRUE(failsOnce(gdiplus, call, [this] { powerOff(); }));
        SCOPED_TRACE(gdiplus.lastFailedName());
        ASSERT_NO_FATAL_FAILURE(expectPaintedOnceTheWaitHasPassed([this] { return showsState(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, FailedDirectPaintTest,
                         testing::Values(ClientSize{"Tiny109x64", 109, 64}, ClientSize{"Scale1", 880, 520}),
                         sizeName);

// The copies that put a paint's pixels on the window fail too: a failed copy is
// a failed paint, painted again once the wait after a failure has passed. The
// kept layers are copied by BitBlt at the picture's own size and by StretchBlt
// where the client area is beyond the picture's bounds; the direct paint's
// pixels by StretchDIBits.
class FailedCopyTest : public SizedFailureTest {
protected:
    const char* layersCopy() const
    {
        const vk::PictureSize size = vk::pictureSize(width(), height());
        return size.width == width() && size.height == height() ? "BitBlt" : "StretchBlt";
    }
};

TEST_P(FailedCopyTest, ACopyToTheWindowThatFailsIsPaintedAgainOnceTheWaitHasPassed)
{
    FailingImports gdi("gdi32.dll", {"CreateDIBSection", "BitBlt", "StretchBlt", "StretchDIBits"});
    ASSERT_EQ(gdi.patchedFunctions(), 4u);
    struct Trial {
        const char* what;
        bool layersWaiting; // after a failed build: the paint is the direct one
        uint64_t failing;   // copies of the paint, from its first
        std::string lastFailed;
        bool missed; // else the direct paint stands in at once
    };
    const Trial trials[] = {
        {"the kept layers' copy, the direct paint standing in", false, 1, layersCopy(), false},
        {"the kept layers' copy and the direct paint's", false, 2, "StretchDIBits", true},
        {"the direct paint's copy, while the layers wait", true, 1, "StretchDIBits", true},
    };
    for (const Trial& trial : trials) {
        SCOPED_TRACE(trial.what);
        setPlain(vk::kInvertPolarity, 1.0f);
        repaint();
        if (trial.layersWaiting) {
            vk::releasePanelLayers(window->layers);
            gdi.failCalls(gdi.calls() + 1, gdi.calls() + 1, 0);
            repaint();
            gdi.failNone();
            ASSERT_EQ(gdi.lastFailedName(), "CreateDIBSection");
            ASSERT_EQ(window->layers.still, nullptr);
        }
        // The host turns INVERT off, and the tick's paint fails to show it.
        // It lies on the screen at every size: the window reaches beyond
        // its parent at the widest.
        setPlain(vk::kInvertPolarity, 0.0f);
        tick();
        const uint64_t failures = gdi.failures();
        gdi.failCalls(gdi.calls() + 1, gdi.calls() + trial.failing, 0);
        UpdateWindow(hwnd);
        gdi.failNone();
        ASSERT_EQ(gdi.failures(), failures + trial.failing);
        ASSERT_EQ(gdi.lastFailedName(), trial.lastFailed);
        if (!trial.layersWaiting) {
            EXPECT_NE(window->layers.still, nullptr) << "the layers are as right as before the copy";
        }
        if (trial.missed) {
            ASSERT_NO_FATAL_FAILURE(expectPaintedOnceTheWaitHasPassed([this] { return showsState(); }));
        } else {
            ASSERT_TRUE(showsState()) << "at once";
            tick();
            EXPECT_EQ(paintPending(), "nothing") << "once shown";
        }
    }
}

// The panel's own size, one below the smallest picture (the copy shrinks) and
// one beyond the largest (it stretches).
INSTANTIATE_TEST_SUITE_P(ClientSizes, FailedCopyTest,
                         testing::Values(ClientSize{"Scale1", 880, 520}, ClientSize{"Tiny109x64", 109, 64},
                                         ClientSize{"Wide3600x300", 3600, 300}),
                         sizeName);

// A paint that gets no DC from BeginPaint draws nothing: the whole client is
// painted again once the wait has passed, and not asked for again before.
TEST_F(FailedDrawingTest, APaintWithoutADeviceContextIsPaintedAgainOnceTheWaitHasPassed)
{
    FailingImports user32("user32.dll", {"BeginPaint"});
    ASSERT_EQ(user32.patchedFunctions(), 1u);
    metersAtRest();
    setPlain(vk::kEffectEnabled, 0.0f);
    tick();
    user32.failCalls(user32.calls() + 1, user32.calls() + 1, 0);
    UpdateWindow(hwnd);
    user32.failNone();
    ASSERT_EQ(user32.failures(), 1u);
    expectPaintedOnceTheWaitHasPassed([this] { return shows(oracle()); });
}

// A window made while GDI+ has no bitmap to give: neither the layers nor the
// direct paint draw anything but the meters that move, until the wait after
// the failure has passed, and then the whole panel.
using FailedBitmapTest = EditorFixture;

TEST_F(FailedBitmapTest, AWindowMadeWhileBitmapsFailShowsThePanelOnceTheyRecover)
{
    FailingImports gdiplus("gdiplus.dll", {"GdipCreateBitmapFromScan0"});
    gdiplus.failCalls(1, UINT64_MAX, Gdiplus::OutOfMemory);
    ASSERT_NE(open(), nullptr);
    UpdateWindow(hwnd);
    EXPECT_GE(gdiplus.failures(), 2u) << "the layers and the direct paint";
    gdiplus.failNone();
    for (int meters = 0; meters < 5; ++meters) {
        deliverMeters(0.5, 0.25);
        SendMessageW(hwnd, WM_TIMER, 1, 0);
        UpdateWindow(hwnd);
    }
    advanceClock(vk::kRetryAfterFailureMs);
    deliverMeters(0.5, 0.25);
    SendMessageW(hwnd, WM_TIMER, 1, 0);
    UpdateWindow(hwnd);
    EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, 880, 520), 880));
}

} // namespace
