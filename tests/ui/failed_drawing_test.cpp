// Drawing calls that fail, made to fail through this program's import table:
// the window never keeps what a failed call may have left out, so once the
// failure has passed, the next paint shows the whole panel again; and a
// failure that lasts is not tried again at every paint.
#include <windows.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "editor_fixture.h"
#include "failing_imports.h"
#include "panel_pictures.h"
#include "parameters.h"

using editor_test::EditorFixture;
using editor_test::FailingImports;
using editor_test::oraclePicture;
using editor_test::samePixels;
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

    LONG width() const { return clientSize().right; }
    LONG height() const { return clientSize().bottom; }
    RECT clientSize() const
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
            const uint64_t failures = gdiplus.failures();
            gdiplus.failCalls(gdiplus.calls() + call, gdiplus.calls() + call, Gdiplus::GenericError);
            paint();
            gdiplus.failNone();
            ASSERT_EQ(gdiplus.failures(), failures + 1) << "the paint made the call";
            SCOPED_TRACE(gdiplus.lastFailedName());
            repaint();
            ASSERT_TRUE(shows(expected));
        }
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

} // namespace
