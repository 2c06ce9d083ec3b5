// The kept layers held to the panel drawn afresh: at every client size, after
// every kind of change and for any area, a paint from the layers has the
// oracle's pixels, and so has the direct paint the window falls back on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "editor_fixture.h"
#include "panel_layers.h"
#include "panel_pictures.h"
#include "panel_painting.h"
#include "parameters.h"

using editor_test::EditorFixture;
using editor_test::kMarker;
using editor_test::oraclePicture;
using editor_test::Picture;
using editor_test::samePixels;
using editor_test::windowPicture;

namespace {

using editor_test::ClientSize;
using editor_test::sizeName;

// The content scales of the painting tests, sizes a host may stretch to, and
// sizes below the smallest picture, which the client shows shrunk.
const ClientSize kSizes[] = {
    {"Scale1", 880, 520},         {"Scale1_25", 1100, 650},     {"Scale4_3", 1173, 693},
    {"Scale1_5", 1320, 780},      {"Scale2", 1760, 1040},       {"Scale0_5", 440, 260},
    {"Scale3", 2640, 1560},       {"Stretched600x360", 600, 360}, {"Stretched1000x700", 1000, 700},
    {"Tiny109x64", 109, 64},      {"Tiny60x30", 60, 30},        {"Squat2000x64", 2000, 64},
};

// Each instance opens the editor at one client size from kSizes and sets values off their
// defaults, so each later change alters something visible; the layers member is shared by all
// paints in a test, so later calls reuse what the first call built.
class LayersTest : public EditorFixture, public testing::WithParamInterface<ClientSize> {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // An ASSERT failure in SetUp stops the test, so no test body runs against a window that
        // failed to open.
        ASSERT_NE(open(), nullptr);
        // The window is resized to the parameter's size at scale 1.0, so the panel state and the
        // oracle see the same client size; the first test checks this through state.width.
        vk::EditorWindow::resize(window, GetParam().width, GetParam().height, 1.0f);
        // Keyboard focus on the editor makes state.windowFocused true, which the first test
        // asserts and the "window focus lost" change later undoes.
        SetFocus(hwnd);
        // Something on every moving part that is not its default.
        setPlain(vk::kSecondHarmonic, 30.0f);
        setPlain(vk::kInvertPolarity, 1.0f);
        window->inputMeter = 0.5f;  // -6.0 dB
        window->outputMeter = 1.2f; // +1.6 dB, in red
        // The focus mark starts on the second knob, so moving it to the fourth knob, to the mix
        // slider and to the first knob each alters pixels.
        window->focusControl = 1;
    }

    void TearDown() override
    {
        // The layers are released before the fixture's own teardown runs.
        vk::releasePanelLayers(layers);
        EditorFixture::TearDown();
    }

    LONG width() const { return GetParam().width; }
    LONG height() const { return GetParam().height; }
    // Paints the oracle at the full client size from the window's current values, so a call made
    // after a change gives the pixels expected for that change.
    std::vector<uint32_t> oracle() const { return oraclePicture(*window, width(), height()); }

    // Zero-initialised, so the first paintPanelLayers call in a test builds the layers and later
    // calls paint over layers that already exist.
    vk::PanelLayers layers = {};
};

TEST_P(LayersTest, TheFirstPaintHasTheOraclesPixels)
{
    // Taken once, since nothing in this test changes the window.
    const std::vector<uint32_t> expected = oracle();
    const vk::PanelState state = vk::panelState(*window);
    ASSERT_EQ(state.width, width());
    ASSERT_TRUE(state.windowFocused);
    const RECT whole = {0, 0, width(), height()};

    // Each Picture is fresh, so its pixels come only from the paint under test; pixels it leaves
    // untouched read as kMarker, which the area test relies on.
    const Picture kept(width(), height());
    ASSERT_TRUE(vk::paintPanelLayers(layers, state, kept.dc(), whole));
    EXPECT_TRUE(samePixels(kept.rgb(), expected, width())) << "from the kept layers";
    // Once more over layers that exist: the same.
    const Picture again(width(), height());
    // A second paint over layers built by the first must give the same pixels; a layer altered by
    // the first paint would show here.
    ASSERT_TRUE(vk::paintPanelLayers(layers, state, again.dc(), whole));
    EXPECT_TRUE(samePixels(again.rgb(), expected, width())) << "from the same layers again";

    const Picture direct(width(), height());
    vk::paintPanelDirect(state, direct.dc(), whole);
    EXPECT_TRUE(samePixels(direct.rgb(), expected, width())) << "direct";
    // No oracle pixel equals kMarker, so the oracle covers the whole client, and the layer and
    // direct pictures that matched it left nothing unpainted, even at the tiny sizes where the
    // picture is shrunk.
    for (const uint32_t pixel : expected)
        ASSERT_NE(pixel, kMarker) << "the panel covers the whole client area";
}

TEST_P(LayersTest, AfterEachChangeItsAreaRepaintsToTheOraclesPixels)
{
    // A named step applied to the window; the name shows through SCOPED_TRACE when a comparison
    // fails.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes run in order, each on top of those before it, so "captions back" undoes "output
    // on everything" and "window focus back" undoes "window focus lost".
    const Change changes[] = {
        {"input knob", [this] { setPlain(vk::kInput, 3.5f); }},
        {"second harmonic knob", [this] { setPlain(vk::kSecondHarmonic, 100.0f); }},
        {"third harmonic knob", [this] { setPlain(vk::kThirdHarmonic, 77.0f); }},
        {"output knob", [this] { setPlain(vk::kOutput, -12.5f); }},
        {"mix to 0 %", [this] { setPlain(vk::kMix, 0.0f); }},
        {"mix to 42 %", [this] { setPlain(vk::kMix, 42.0f); }},
        {"invert off", [this] { setPlain(vk::kInvertPolarity, 0.0f); }},
        {"2nd off", [this] { setPlain(vk::kSecondEnabled, 0.0f); }},
        {"3rd off", [this] { setPlain(vk::kThirdEnabled, 0.0f); }},
        {"output on everything: captions and toggle", [this] { setPlain(vk::kOutputAffectsHarmonicsOnly, 0.0f); }},
        {"solo on", [this] { setPlain(vk::kSoloHarmonics, 1.0f); }},
        {"power off", [this] { setPlain(vk::kEffectEnabled, 0.0f); }},
        {"input meter", [this] { window->inputMeter = 0.01f; }},
        {"output meter", [this] { window->outputMeter = 0.0f; }},
        {"both meters", [this] { window->inputMeter = 2.0f, window->outputMeter = 0.7f; }},
        {"focus mark to the fourth knob", [this] { window->focusControl = 3; }},
        {"focus mark to the mix slider, which has none", [this] { window->focusControl = 4; }},
        {"focus mark to the first knob", [this] { window->focusControl = 0; }},
        {"window focus lost", [this] { SetFocus(parent); }},
        {"window focus back", [this] { SetFocus(hwnd); }},
        {"A/B slot", [this] { window->abSlot = 1; }},
        {"captions back", [this] { setPlain(vk::kOutputAffectsHarmonicsOnly, 1.0f); }},
    };
    // One picture is kept across all changes, like the window's surface: after the first whole
    // paint, only reported areas are ever repainted into it.
    const Picture screen(width(), height());
    vk::PanelState before = vk::panelState(*window);
    ASSERT_TRUE(vk::paintPanelLayers(layers, before, screen.dc(), {0, 0, width(), height()}));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        const vk::PanelState now = vk::panelState(*window);
        RECT areas[vk::kMaxChangedAreas];
        // changedArea compares the new state with the last painted one and either fills up to
        // kMaxChangedAreas rectangles and returns their count, or returns kWholeArea.
        const int count = vk::changedArea(now, before, areas, vk::kMaxChangedAreas);
        // kWholeArea would repaint everything and hide a wrong area, so each single change must
        // report local areas.
        ASSERT_NE(count, vk::kWholeArea) << "one change does not reach most of the panel";
        ASSERT_GT(count, 0) << "the change shows";
        // Only the reported areas are repainted; a change that also alters pixels outside them
        // leaves stale pixels that the whole-picture comparison below catches.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(vk::paintPanelLayers(layers, now, screen.dc(), areas[i]));
        EXPECT_TRUE(samePixels(screen.rgb(), oracle(), width()));
        // The next change's areas are then measured from this state, not from the first.
        before = now;
    }
}

// Areas of any shape, at the sizes with the most uneven pixel edges.
using AreaTest = LayersTest;

TEST_P(AreaTest, AnyAreaPaintsTheOraclesPixelsThereAndNothingElse)
{
    const vk::PanelState state = vk::panelState(*window);
    const std::vector<uint32_t> expected = oracle();
    // A constant seed makes every run paint the same twelve areas.
    uint32_t seed = 12345u;
    auto next = [&seed](LONG below) {
        // A linear congruential step; the shift drops the low bits, whose cycles are short under a
        // power-of-two modulus, and the remainder gives 0 up to below minus one.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<LONG>((seed >> 8) % static_cast<uint32_t>(below));
    };
    for (int round = 0; round < 12; ++round) {
        RECT area;
        area.left = next(width());
        area.top = next(height());
        // left lies in 0 to width-1 and right in left+1 to width, so each area is at least one
        // pixel wide and inside the client: at width 880 with left 870, next(10) gives 0 to 9 and
        // right 871 to 880.
        area.right = area.left + 1 + next(width() - area.left);
        area.bottom = area.top + 1 + next(height() - area.top);
        SCOPED_TRACE(testing::Message() << "area " << area.left << ", " << area.top << " to " << area.right << ", "
                                        << area.bottom);
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(kept ? "from the kept layers" : "direct");
            const Picture picture(width(), height());
            if (kept) {
                ASSERT_TRUE(vk::paintPanelLayers(layers, state, picture.dc(), area));
            } else {
                vk::paintPanelDirect(state, picture.dc(), area);
            }
            // Outside the area the wanted pixels stay kMarker, so a paint that spills beyond the
            // area fails just as a wrong pixel inside it does.
            std::vector<uint32_t> wanted(expected.size(), kMarker);
            for (LONG y = area.top; y < area.bottom; ++y)
                for (LONG x = area.left; x < area.right; ++x) {
                    // Row-major index with the client width as the row stride.
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x);
                    wanted[i] = expected[i];
                }
            EXPECT_TRUE(samePixels(picture.rgb(), wanted, width()));
        }
    }
}

// Under a moving part the still layer holds what lies beneath it and nothing
// drawn above it: the elements up to the part's first one, still ones only,
// as drawn in order into a bitmap of their own.
TEST_P(LayersTest, UnderEachMovingPartTheStillLayerHoldsOnlyWhatLiesBeneathIt)
{
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    const vk::PanelState state = vk::panelState(*window);
    const Picture picture(width(), height());
    // A whole paint builds the layers, including the still layer inspected below.
    ASSERT_TRUE(vk::paintPanelLayers(layers, state, picture.dc(), {0, 0, width(), height()}));
    ASSERT_NE(layers.still, nullptr);
    // At the picture's size, which differs from the client's below the smallest picture.
    const LONG width = layers.width;
    const LONG height = layers.height;

    // Every word starts at zero; the bitmap below writes straight into this vector, so its words
    // can be compared one for one with layers.still.
    std::vector<uint32_t> beneath(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    GpBitmap* image = nullptr;
    // The stride of width*4 bytes fits 32 bits per pixel, and the premultiplied format is chosen
    // so the words are comparable with the still layer's.
    ASSERT_EQ(GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                        reinterpret_cast<BYTE*>(beneath.data()), &image),
              Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(image, &graphics), Ok);
    // The element draw calls below take this painter, so they draw into beneath.
    const vk::Painter painter = vk::panelPainter(graphics, width, height, nullptr, nullptr);
    const vk::PanelElementList& list = vk::panelElements();
    int checked = 0;
    // The loop runs one past the last element: at step e the checks come before element e is
    // drawn, so beneath holds just the still elements 0 to e-1, and e equal to list.count covers
    // groups whose first element lies past the end.
    for (int e = 0; e <= list.count; ++e) {
        for (int part = 0; part < vk::kNumPanelParts; ++part) {
            // A part is checked only at the step matching its group's first element, the point
            // where the still layer under it should stop.
            if (layers.firstElement[layers.groupOf[part]] != e)
                continue;
            SCOPED_TRACE(editor_test::partName(part));
            for (int r = 0; r < layers.numPartRects[part]; ++r) {
                const RECT& area = layers.partRects[part][r];
                int differing = 0;
                for (LONG y = area.top; y < area.bottom; ++y)
                    for (LONG x = area.left; x < area.right; ++x) {
                        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                        // Differing pixels are counted rather than asserted one by one, so a
                        // failing rectangle reports a single count.
                        differing += layers.still[i] != beneath[i];
                    }
                EXPECT_EQ(differing, 0) << "area " << r;
                ++checked;
            }
        }
        // Only still elements go into beneath; moving ones are skipped, so beneath never holds a
        // moving part.
        if (e < list.count && list.items[e].part == vk::kStillPart)
            list.items[e].draw(painter, state, list.items[e].arg);
    }
    // The total of checked rectangles across all parts must reach kNumPanelParts.
    EXPECT_GE(checked, vk::kNumPanelParts) << "every part has an area";
    // The graphics is deleted before the image it draws into.
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(image);
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, LayersTest, testing::ValuesIn(kSizes), sizeName);

const ClientSize kUnevenSizes[] = {
    {"Scale1", 880, 520}, {"Scale4_3", 1173, 693}, {"Scale0_5", 440, 260}, {"Stretched1000x700", 1000, 700}};
INSTANTIATE_TEST_SUITE_P(ClientSizes, AreaTest, testing::ValuesIn(kUnevenSizes), sizeName);

// The real window, painted by its own messages and read back from the screen.
class WindowPaintTest : public EditorFixture, public testing::WithParamInterface<ClientSize> {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Big enough for the client, and within the screen, which alone reads back.
        SetWindowPos(parent, nullptr, 40, 40, GetParam().width + 20, GetParam().height + 40,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The editor opens only after the parent is sized, so its window sits inside the enlarged
        // parent; for 1000x700 the parent is 1020x740 at (40, 40).
        ASSERT_NE(open(), nullptr);
        vk::EditorWindow::resize(window, GetParam().width, GetParam().height, 1.0f);
        SetFocus(hwnd);
    }

    void TearDown() override
    {
        // 900 by 560 leaves room for the 880x520 client with the same 20 and 40 margins used in
        // SetUp.
        SetWindowPos(parent, nullptr, 40, 40, 900, 560, SWP_NOZORDER | SWP_NOACTIVATE);
        EditorFixture::TearDown();
    }

    // A mouse message at a logical panel position.
    void at(UINT message, float x, float y)
    {
        // Positions are given in the 880x520 layout and scaled per axis with truncation: (343,
        // 265) at 1000x700 becomes (389, 356).
        mouse(message, static_cast<int>(x * static_cast<float>(GetParam().width) / 880.0f),
              static_cast<int>(y * static_cast<float>(GetParam().height) / 520.0f));
    }
};

TEST_P(WindowPaintTest, AfterEveryGestureTheWindowShowsTheOraclesPixels)
{
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps act in order on one window, so the press, drag and release all act on the knob at
    // (343, 265), the second knob's centre in the oracle.
    const Step steps[] = {
        {"opened", [] {}},
        {"a meter tick", [this] {
             deliverMeters(0.5, 1.2);
             // The timer message is sent directly, so the step does not wait for a real timer to
             // fire.
             SendMessageW(hwnd, WM_TIMER, 1, 0);
         }},
        {"a knob pressed", [this] { at(WM_LBUTTONDOWN, 343, 265); }},
        {"the knob dragged", [this] { at(WM_MOUSEMOVE, 343, 240); }},
        {"and released", [this] { at(WM_LBUTTONUP, 343, 240); }},
        {"a value set by the host, then a tick", [this] {
             setPlain(vk::kOutput, 7.0f);
             SendMessageW(hwnd, WM_TIMER, 1, 0);
         }},
        {"Tab", [this] { key(VK_TAB); }},
        {"a toggle", [this] {
             // (300, 367) lies inside the oracle's second toggle, 287 to 399 across and 353 to 381
             // down.
             at(WM_LBUTTONDOWN, 300, 367);
             at(WM_LBUTTONUP, 300, 367);
         }},
        {"the A/B button", [this] {
             // (650, 400) lies inside the A/B toggle, 629 to 702 across and 393 to 421 down.
             at(WM_LBUTTONDOWN, 650, 400);
             at(WM_LBUTTONUP, 650, 400);
         }},
        {"the mix slider", [this] {
             // (400, 460) lies on the mix rail, which runs from 355 to 536 across at 460 down.
             at(WM_LBUTTONDOWN, 400, 460);
             at(WM_LBUTTONUP, 400, 460);
         }},
        {"the meters falling", [this] { SendMessageW(hwnd, WM_TIMER, 1, 0); }},
        {"the focus lost", [this] { SetFocus(parent); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // UpdateWindow sends any pending WM_PAINT straight to the window procedure, so the screen
        // shows the step before it is read back.
        UpdateWindow(hwnd);
        // The oracle is painted afresh after each step from the window's current values.
        EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, GetParam().width, GetParam().height),
                               GetParam().width));
    }
}

// A window that shrinks gets no paint of its own: what it shows must be the
// new size's panel at once, not the old one cut off until the next tick.
TEST_P(WindowPaintTest, AResizedWindowShowsTheNewSizeBeforeAnyTick)
{
    // At 880x520 these are 704x390, 880x520 again, then 440x520; the integer division truncates.
    const ClientSize sizes[] = {{"smaller", GetParam().width * 4 / 5, GetParam().height * 3 / 4},
                                {"back", GetParam().width, GetParam().height},
                                {"narrower only", GetParam().width / 2, GetParam().height}};
    // The first paint is settled before any resize, so each check below sees only what the resize
    // itself leaves on screen.
    UpdateWindow(hwnd);
    for (const ClientSize& size : sizes) {
        SCOPED_TRACE(size.name);
        vk::EditorWindow::resize(window, size.width, size.height, 1.0f);
        UpdateWindow(hwnd);
        // The oracle is painted at the size just set, not at the parameter's size.
        EXPECT_TRUE(samePixels(windowPicture(hwnd), oraclePicture(*window, size.width, size.height), size.width));
    }
}

// And sizes far below any scale a host sets, which show the smallest picture
// shrunk on one axis or both.
const ClientSize kOnScreenSizes[] = {{"Scale1", 880, 520},       {"Stretched1000x700", 1000, 700},
                                     {"Tiny109x64", 109, 64},    {"Tiny40x24", 40, 24},
                                     {"Squat300x30", 300, 30}};

INSTANTIATE_TEST_SUITE_P(ClientSizes, WindowPaintTest, testing::ValuesIn(kOnScreenSizes), sizeName);

} // namespace
