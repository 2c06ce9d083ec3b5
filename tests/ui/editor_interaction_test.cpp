/*
 * Drives an opened editor window with real mouse, wheel and key messages and checks what comes of
 * them: the begin, perform and end edits the recording handler saw, the plain values the
 * controller holds, mouse capture, keyboard focus, the window's drag, focus mark and A/B slot, and
 * what it has waiting to be painted. Each test opens a view through the fixture, clears the
 * handler's record before the step it judges, and sends presses at client positions worked out
 * from the panel's logical units. Hit areas, knob drags by vertical travel, mix drags by absolute
 * x, wheel and arrow steps, Tab order, drag endings, double clicks, toggles and the A/B compare
 * are covered in turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor_fixture.h"
#include "editor_window.h"
#include "parameters.h"

using namespace Steinberg;
using editor_test::EditorFixture;
using editor_test::parentWheelMessages;

namespace {

// Client positions at scale 1 inside each control.
constexpr POINT kKnob[4] = {{153, 270}, {343, 270}, {533, 270}, {723, 270}};
// Points at scale 1 on the mix rail, on the INVERT toggle and on the A/B button; tests that open
// at another scale work out their own pixels.
constexpr POINT kMixSlider = {400, 460};
constexpr POINT kInvertToggle = {150, 367};
constexpr POINT kCompare = {665, 407};

// One begin/perform/end sequence per published parameter, in list order.
std::string exchangeTrace()
{
    // Builds the trace an A/B press leaves, each published parameter ended before the next begins:
    // for a list holding 0 then 1 it gives "b0 p0 e0 b1 p1 e1".
    std::string trace;
    for (vk::ParamId id : vk::kPublishedParams) {
        const std::string n = std::to_string(id);
        // The ternary puts a space between groups but none before the first.
        trace += (trace.empty() ? "" : " ") + ("b" + n + " p" + n + " e" + n);
    }
    return trace;
}

class EditorInteractionTest : public EditorFixture {
protected:
    // Moves the focus mark to the control with Tab.
    void focusOn(int32_t control)
    {
        // The control must be one Tab reaches (knobs 0 to 3 and the mix, 4), or the loop never
        // ends; each Tab moves the mark one step, wrapping from 4 to 0.
        while (window->focusControl != control)
            key(VK_TAB);
    }
    void click(UINT message, POINT at) { mouse(message, at.x, at.y); }
};

TEST_F(EditorInteractionTest, HitAreaEdgesAtScaleOneAndAHalf)
{
    struct Case {
        int x, y;        // client pixels; logical = pixels / 1.5, or the pixels at scale 1
        std::string hit; // the edits of the press alone
    };
    // The far edges are excluded, the near ones included.
    const Case exact[] = {
        {83, 250, "b0"}, {223, 250, ""}, {222, 250, "b0"}, {150, 200, "b0"}, {150, 345, ""},
        {345, 460, "b8 p8"}, {545, 460, ""}, {400, 447, "b8 p8"}, {400, 479, ""},
        {209, 367, ""}, {97, 367, "b7 p7 e7"}, {702, 400, ""}, {815, 400, ""}, {814, 420, "b9 p9 e9"},
    };
    // At scale 1 client pixels are logical units, so these cases pin each edge exactly: knob 0
    // spans x 83 to 222 and y 200 to 344, the mix x 345 to 544 and y 447 to 478.
    ASSERT_NE(open(1.0f), nullptr);
    for (const Case& c : exact) {
        SCOPED_TRACE(::testing::Message() << "scale 1 at " << c.x << ',' << c.y);
        // Cleared per case so the trace holds this press alone: a knob press without movement
        // begins an edit but performs nothing, a mix press performs the value under it, and a
        // toggle makes a whole edit.
        handler.calls.clear();
        mouse(WM_LBUTTONDOWN, c.x, c.y);
        EXPECT_EQ(handler.trace(), c.hit);
        // The release ends any drag; a press arriving during a drag would first end that drag's
        // edit and put an extra e into the next case's trace.
        mouse(WM_LBUTTONUP, c.x, c.y);
    }
    // Detaches the scale-1 view before a second one is opened at 1.5.
    view->removed();

    ASSERT_NE(open(1.5f), nullptr);
    // Each logical unit is now 1.5 pixels, so a pixel either side of an edge tests it: 125 / 1.5 =
    // 83.33 lies in knob 0, 124 / 1.5 = 82.67 does not.
    const Case cases[] = {
        {125, 300, "b0"},      // (83.33, 200): knob 0
        {124, 300, ""},        // x 82.67
        {334, 300, "b0"},      // x 222.67
        {335, 300, ""},        // x 223.33: right edge excluded
        {200, 299, ""},        // y 199.33
        {200, 517, "b0"},      // y 344.67
        {200, 518, ""},        // y 345.33: bottom edge excluded
        {1094, 400, "b3"},     // x 729.33: knob 3
        {518, 690, "b8 p8"},   // x 345.33: mix
        {517, 690, ""},        // x 344.67
        {817, 690, "b8 p8"},   // x 544.67
        {818, 690, ""},        // x 545.33
        {146, 550, "b7 p7 e7"}, // x 97.33: Invert toggle
        {145, 550, ""},        // x 96.67
        {944, 590, exchangeTrace()}, // (629.33, 393.33): A/B
        {944, 632, ""},        // y 421.33
        {800, 610, ""},        // on the plate between Solo and A/B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ',' << c.y);
        handler.calls.clear();
        mouse(WM_LBUTTONDOWN, c.x, c.y);
        EXPECT_EQ(handler.trace(), c.hit);
        mouse(WM_LBUTTONUP, c.x, c.y);
    }
}

TEST_F(EditorInteractionTest, PressesHitWhatIsDrawnUnderThemAtAnyClientSize)
{
    // Each control's visible centre: its area's centre in logical units, at the
    // place the stretched paint draws it.
    struct Control {
        const char* name;
        float x, y;
        std::string edits; // of the press alone
    };
    const Control controls[] = {
        {"knob 0", 153, 272.5f, "b0"},
        {"knob 1", 343, 272.5f, "b1"},
        {"knob 2", 533, 272.5f, "b2"},
        {"knob 3", 723, 272.5f, "b3"},
        {"mix", 445, 463, "b8 p8"},
        {"INVERT", 153, 367, "b7 p7 e7"},
        {"2ND ON", 343, 367, "b5 p5 e5"},
        {"3RD ON", 533, 367, "b6 p6 e6"},
        {"HARMONICS", 723, 367, "b11 p11 e11"},
        {"SOLO", 150.5f, 407, "b12 p12 e12"},
        {"POWER", 769.5f, 407, "b9 p9 e9"},
        {"A/B", 665.5f, 407, exchangeTrace()},
        {"between knobs 0 and 1", 248, 272.5f, ""},
        {"the plate", 433, 407, ""},
    };
    struct Size {
        float scale;
        int width, height;
    };
    // The test takes the panel as 880 by 520 logical units stretched over the whole client area,
    // so only width / 880 and height / 520 place a control and the scale plays no part: at 600 by
    // 360, knob 0's centre (153, 272.5) lands at pixel (104, 189).
    const Size sizes[] = {{1.0f, 600, 360}, {1.0f, 1100, 650}, {1.5f, 1000, 700}, {1.0f, 880, 520}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " by " << size.height << " at " << size.scale);
        ASSERT_NE(open(size.scale), nullptr);
        ViewRect stretched(0, 0, size.width, size.height);
        // The view must accept the stretched size, or no press below would land where the control
        // is drawn.
        ASSERT_EQ(view->onSize(&stretched), kResultOk);
        const float pixelsX = static_cast<float>(size.width) / 880.0f;
        const float pixelsY = static_cast<float>(size.height) / 520.0f;
        auto pixel = [](float logical, float pixels) { return static_cast<int>(std::lround(logical * pixels)); };

        for (const Control& c : controls) {
            SCOPED_TRACE(c.name);
            // Reset before every press so the mix press always starts from 100 on every size.
            setPlain(vk::kMix, 100.0f);
            handler.calls.clear();
            const int x = pixel(c.x, pixelsX);
            const int y = pixel(c.y, pixelsY);
            mouse(WM_LBUTTONDOWN, x, y);
            EXPECT_EQ(handler.trace(), c.edits);
            mouse(WM_LBUTTONUP, x, y);
        }

        // The mix follows the visible rail, within a pixel's travel.
        mouse(WM_LBUTTONDOWN, pixel(445.5f, pixelsX), pixel(463, pixelsY));
        // The rail maps 181 logical units, x 355 to 536, onto 0 to 100, so 445.5 is its middle;
        // one pixel spans 1 / pixelsX logical units, which gives the tolerance: at 600 wide, 100 /
        // 181 / 0.682 is about 0.81.
        EXPECT_NEAR(plain(vk::kMix), 50.0f, 100.0f / 181.0f / pixelsX);
        mouse(WM_LBUTTONUP, pixel(445.5f, pixelsX), pixel(463, pixelsY));

        // 52 logical units of travel are whole pixels at every size here, and
        // move a knob as 52 pixels do at the panel's own size.
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const uint32 param = static_cast<uint32>(k);
            // Starting at the minimum keeps the 52-unit rise, 0.325 of the 160-unit travel, inside
            // the range.
            setPlain(param, vk::kParamMin[param]);
            const int x = pixel(153.0f + 190.0f * static_cast<float>(k), pixelsX);
            const int y = pixel(300, pixelsY);
            mouse(WM_LBUTTONDOWN, x, y);
            mouse(WM_MOUSEMOVE, x, y - pixel(52, pixelsY));
            mouse(WM_LBUTTONUP, x, y);
            const float range = vk::kParamMax[param] - vk::kParamMin[param];
            // A knob's whole range spans 160 logical units of upward travel, so 52 units give min
            // + range * 0.325.
            EXPECT_NEAR(plain(param), vk::kParamMin[param] + range * 52.0f / 160.0f, range * 1e-5f);

            // And a wheel notch over the visible knob steps it by a hundredth.
            handler.calls.clear();
            // A wheel returns 0 when the window handles it; one notch of 120 adds a hundredth of
            // the range on top of the drag's value.
            EXPECT_EQ(wheel(x, y, 120), 0);
            EXPECT_NEAR(plain(param), vk::kParamMin[param] + range * (52.0f / 160.0f + 0.01f), range * 1e-5f);
            // Only the first two characters are checked: the knob's begin opens the trace, and k
            // is a single digit.
            EXPECT_EQ(handler.trace().substr(0, 2), "b" + std::to_string(k));
        }
        view->removed();
    }
}

TEST_F(EditorInteractionTest, AnEmptyClientAreaDividesInputByTheContentScale)
{
    ASSERT_NE(open(1.5f), nullptr);
    for (const SIZE empty : {SIZE{0, 780}, SIZE{1320, 0}}) {
        SCOPED_TRACE(::testing::Message() << empty.cx << " by " << empty.cy);
        // With a zero width or height there is no client size to stretch by; the presses must
        // still map as at scale 1.5, 125 / 1.5 = 83.33 inside knob 0 and 124 / 1.5 = 82.67
        // outside.
        vk::EditorWindow::resize(window, empty.cx, empty.cy, 1.5f);
        handler.calls.clear();
        mouse(WM_LBUTTONDOWN, 125, 300); // (83.33, 200): knob 0
        EXPECT_EQ(handler.trace(), "b0");
        mouse(WM_LBUTTONUP, 125, 300);
        handler.calls.clear();
        mouse(WM_LBUTTONDOWN, 124, 300); // x 82.67
        EXPECT_EQ(handler.trace(), "");
        mouse(WM_LBUTTONUP, 124, 300);
    }
}

TEST_F(EditorInteractionTest, KnobDragMovesByTravelSinceThePress)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        int up; // logical units above the press
        bool shift;
        float expected; // Output, from 0 dB
    };
    // Output runs 0.3 dB per unit of travel: 10 up gives 3, and Shift scales the travel by 0.15,
    // giving 0.45. 160 and 220 both ask past +24 and stop there; -1000 with Shift asks -45 and
    // stops at -24.
    const Case cases[] = {
        {10, false, 3.0f}, {10, true, 0.45f}, {-10, false, -3.0f}, {160, false, 24.0f},
        {220, false, 24.0f}, {0, false, 0.0f}, {-1000, true, -24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.up << (c.shift ? " with Shift" : ""));
        setPlain(vk::kOutput, 0.0f);
        handler.calls.clear();
        // The focus and a full paint come first so that paintPending then shows only what the
        // press and the move dirty.
        SetFocus(hwnd);
        repaint();
        click(WM_LBUTTONDOWN, kKnob[3]);
        EXPECT_EQ(window->dragControl, 3);
        EXPECT_EQ(window->focusControl, 3);
        EXPECT_EQ(GetCapture(), hwnd);
        // Only the first press moves the mark, from knob 0 where a fresh window has it to knob 3;
        // later presses find it there already.
        EXPECT_EQ(paintPending(), &c == &cases[0] ? "knob 0 focus mark + knob 3 focus mark" : "nothing")
            << "a knob press repaints only the focus mark it moves";
        setShift(c.shift);
        mouse(WM_MOUSEMOVE, kKnob[3].x + 37, kKnob[3].y - c.up); // x plays no part
        // A move that leaves the value as it was repaints nothing.
        EXPECT_EQ(paintPending(), c.expected != 0.0f ? "knob 3 pointer + knob 3 value" : "nothing");
        EXPECT_NEAR(plain(vk::kOutput), c.expected, 1e-5);
        setShift(false);
        click(WM_LBUTTONUP, kKnob[3]);
        // One edit spans the whole drag, and even the move that leaves Output at 0 performs once.
        EXPECT_EQ(handler.trace(), "b3 p3 e3");
        ASSERT_EQ(handler.performed().size(), 1u);
        // The single perform carries the controller's final normalized value, so what the host
        // received matches the controller.
        EXPECT_EQ(handler.performed()[0], controller->getParamNormalized(vk::kOutput));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(window->dragControl, -1);
    }
}

TEST_F(EditorInteractionTest, ShiftPressedDuringADragRescalesTheWholeTravel)
{
    ASSERT_NE(open(), nullptr);
    setPlain(vk::kInput, 1.0f);
    click(WM_LBUTTONDOWN, kKnob[0]);
    mouse(WM_MOUSEMOVE, kKnob[0].x, kKnob[0].y - 40); // 12 * 40 / 160 = 3
    EXPECT_NEAR(plain(vk::kInput), 4.0f, 1e-5);
    setShift(true);
    // Same pointer, Shift now held: the whole 40 units since the press are rescaled, 1 + 3 * 0.15
    // = 1.45, not only the travel after the key went down.
    mouse(WM_MOUSEMOVE, kKnob[0].x, kKnob[0].y - 40);
    EXPECT_NEAR(plain(vk::kInput), 1.45f, 1e-5);
    setShift(false);
    mouse(WM_MOUSEMOVE, kKnob[0].x, kKnob[0].y);
    EXPECT_NEAR(plain(vk::kInput), 1.0f, 1e-6) << "back at the press height gives the start value";
    click(WM_LBUTTONUP, kKnob[0]);
    // Each of the three moves performs once inside one edit; the press itself performs nothing.
    EXPECT_EQ(handler.trace(), "b0 p0 p0 p0 e0");
}

TEST_F(EditorInteractionTest, MixPressSetsTheValueUnderThePointer)
{
    struct Case {
        int x, y;
        float scale;
        float expected; // logical x 345, 445.5 and 544.67
    };
    // Scale 2 halves the pixels: 690 gives 345, left of the rail's start at 355, so the value
    // clamps to 0; 891 gives 445.5, the rail's middle, 50. At 1.5, 817 gives 544.67, past 536, so
    // 100.
    const Case cases[] = {
        {690, 920, 2.0f, 0.0f},
        {891, 920, 2.0f, 50.0f},
        {817, 690, 1.5f, 100.0f}, // logical x 544.67
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ASSERT_NE(open(c.scale), nullptr);
        // A start of 70 differs from every expected value, so the press is seen to set it.
        setPlain(vk::kMix, 70.0f);
        handler.calls.clear();
        mouse(WM_LBUTTONDOWN, c.x, c.y);
        EXPECT_EQ(plain(vk::kMix), c.expected);
        EXPECT_EQ(window->dragControl, vk::kMixControl);
        EXPECT_EQ(window->focusControl, vk::kMixControl);
        EXPECT_EQ(GetCapture(), hwnd);
        // The press opens the edit and performs at once; the end waits for the release.
        EXPECT_EQ(handler.trace(), "b8 p8");
        mouse(WM_LBUTTONUP, c.x, c.y);
        EXPECT_EQ(handler.trace(), "b8 p8 e8");
        view->removed();
    }
}

TEST_F(EditorInteractionTest, MixDragFollowsTheAbsolutePosition)
{
    ASSERT_NE(open(), nullptr);
    click(WM_LBUTTONDOWN, kMixSlider);
    struct Step {
        int x;
        float expected;
    };
    // Only x counts, against the rail from 355 to 536: the ends clamp at 0 and 100, and 445 gives
    // (445 - 355) * 100 / 181 = 9000 / 181.
    const Step steps[] = {{355, 0.0f}, {536, 100.0f}, {900, 100.0f}, {-50, 0.0f}, {445, 9000.0f / 181.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        mouse(WM_MOUSEMOVE, s.x, 20); // y plays no part
        EXPECT_NEAR(plain(vk::kMix), s.expected, 1e-4);
    }
    click(WM_LBUTTONUP, kMixSlider);
    // The press and each of the five moves perform, even the moves that stay clamped.
    EXPECT_EQ(handler.trace(), "b8 p8 p8 p8 p8 p8 p8 e8");
}

TEST_F(EditorInteractionTest, WheelStepsAKnobByAHundredthOfItsRangePerNotch)
{
    ASSERT_NE(open(), nullptr);
    focusOn(2);
    // The keyboard focus goes to the parent while the mark stays on knob 2: the wheel acts on the
    // knob under the pointer, knob 0, without either.
    SetFocus(parent);
    struct Case {
        float start;
        short delta;
        float expected; // Input
    };
    // Input's range of 12 makes a notch 0.12; -240 is two notches down, 60 half a notch, and at 6,
    // the top, the value holds but the edit is still made.
    const Case cases[] = {{0.0f, 120, 0.12f}, {0.0f, -240, -0.24f}, {0.0f, 60, 0.06f}, {6.0f, 120, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        setPlain(vk::kInput, c.start);
        handler.calls.clear();
        EXPECT_EQ(wheel(kKnob[0].x, kKnob[0].y, c.delta), 0);
        EXPECT_NEAR(plain(vk::kInput), c.expected, 1e-6);
        EXPECT_EQ(handler.trace(), "b0 p0 e0");
    }
    EXPECT_EQ(window->focusControl, 2) << "the wheel moves no focus mark";
    EXPECT_NE(GetFocus(), hwnd) << "nor the keyboard focus";
    // A wheel the window used is not passed on to the parent.
    EXPECT_EQ(parentWheelMessages(), 0);
}

TEST_F(EditorInteractionTest, WheelAwayFromTheKnobsIsPassedOn)
{
    ASSERT_NE(open(), nullptr);
    // Over the mix, a toggle, the A/B button and an empty corner the wheel changes nothing and
    // reaches the parent, whose count rises by one each time.
    const POINT places[] = {kMixSlider, kInvertToggle, kCompare, {20, 20}};
    int passed = 0;
    for (const POINT& at : places) {
        SCOPED_TRACE(::testing::Message() << at.x << ',' << at.y);
        wheel(at.x, at.y, 120);
        EXPECT_EQ(parentWheelMessages(), ++passed) << "the parent receives the wheel";
    }
    EXPECT_EQ(handler.trace(), "");
    EXPECT_EQ(plain(vk::kMix), 100.0f);
    EXPECT_EQ(plain(vk::kInvertPolarity), 0.0f);
}

TEST_F(EditorInteractionTest, ArrowKeysStepTheFocusedControlAndStopAtTheEnds)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        int32_t control;
        uint32 param;
        float start;
        WPARAM key;
        float expected;
    };
    // A step is a hundredth of the range, up and right raising, down and left lowering: 0.12 for
    // Input, 0.48 for Output, 1 for the harmonics. At a range's end the value stays.
    const Case cases[] = {
        {0, vk::kInput, 0.0f, VK_UP, 0.12f},
        {0, vk::kInput, -6.0f, VK_DOWN, -6.0f},
        {3, vk::kOutput, 0.0f, VK_RIGHT, 0.48f},
        {3, vk::kOutput, 0.0f, VK_LEFT, -0.48f},
        {1, vk::kSecondHarmonic, 50.0f, VK_LEFT, 49.0f},
        {2, vk::kThirdHarmonic, 100.0f, VK_RIGHT, 100.0f},
        {4, vk::kMix, 100.0f, VK_UP, 100.0f},
        {4, vk::kMix, 0.0f, VK_DOWN, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "control " << c.control << " key " << c.key);
        focusOn(c.control);
        setPlain(c.param, c.start);
        handler.calls.clear();
        repaint();
        EXPECT_EQ(key(c.key), 0);
        EXPECT_NEAR(plain(c.param), c.expected, 1e-5);
        const std::string n = std::to_string(c.param);
        EXPECT_EQ(handler.trace(), "b" + n + " p" + n + " e" + n) << "an edit even at the range's end";
        const std::string k = std::to_string(c.control);
        const std::string moved = c.control == 4 ? "mix" : "knob " + k + " pointer + knob " + k + " value";
        // The mix repaints as one named part, a knob as its pointer and value, and nothing
        // repaints when the value held.
        EXPECT_EQ(paintPending(), c.expected != c.start ? moved : "nothing");
    }
}

TEST_F(EditorInteractionTest, ArrowKeyDuringADragEditsInsideTheDragsEdit)
{
    ASSERT_NE(open(), nullptr);
    click(WM_LBUTTONDOWN, kKnob[3]);
    key(VK_UP);
    EXPECT_NEAR(plain(vk::kOutput), 0.48f, 1e-6);
    EXPECT_EQ(window->dragControl, 3);
    click(WM_LBUTTONUP, kKnob[3]);
    // The key opens and closes an edit of its own inside the drag's, which it leaves running.
    EXPECT_EQ(handler.trace(), "b3 b3 p3 e3 e3");
}

TEST_F(EditorInteractionTest, APressDuringADragClosesThatDragsEditFirst)
{
    ASSERT_NE(open(), nullptr);
    click(WM_LBUTTONDOWN, kKnob[3]);
    click(WM_LBUTTONDOWN, kKnob[0]); // the system never sends this, a host might
    EXPECT_EQ(window->dragControl, 0);
    EXPECT_EQ(GetCapture(), hwnd);
    click(WM_LBUTTONUP, kKnob[0]);
    // The second press ends knob 3's edit before it begins knob 0's and keeps the capture; neither
    // press performs, as no move followed.
    EXPECT_EQ(handler.trace(), "b3 e3 b0 e0");
}

TEST_F(EditorInteractionTest, TabCyclesTheFocusMarkOverKnobsAndMix)
{
    ASSERT_NE(open(), nullptr);
    SetFocus(hwnd);
    const char* const marks[] = {"knob 0 focus mark + knob 1 focus mark", "knob 1 focus mark + knob 2 focus mark",
                                 "knob 2 focus mark + knob 3 focus mark", "knob 3 focus mark", "knob 0 focus mark"};
    // Tab runs 1, 2, 3, 4 (the mix) and back to 0; marks[(expected + 4) % 5] is the step just
    // taken, so expected 1 reads marks[0]. Onto the mix only knob 3's mark repaints, off it only
    // knob 0's.
    for (int32_t expected : {1, 2, 3, 4, 0}) {
        repaint();
        EXPECT_EQ(key(VK_TAB), 0);
        EXPECT_EQ(window->focusControl, expected);
        EXPECT_EQ(paintPending(), marks[(expected + 4) % 5]) << "the mark leaves one knob for the next";
    }
    // Shift+Tab walks backwards: from 0 to 4, then 3.
    setShift(true);
    key(VK_TAB);
    EXPECT_EQ(window->focusControl, 4);
    key(VK_TAB);
    EXPECT_EQ(window->focusControl, 3);
    setShift(false);
    // Other keys do nothing here.
    key(VK_SPACE);
    key('A');
    EXPECT_EQ(window->focusControl, 3);
    EXPECT_EQ(handler.trace(), "");
}

TEST_F(EditorInteractionTest, EveryWayOfEndingADragClosesItsEditOnce)
{
    ASSERT_NE(open(), nullptr);
    // A second child of the parent, there to take the capture from the editor's window.
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    enum Ender { kEscape, kButtonUp, kCaptureTaken, kCaptureChangedMessage, kFocusLost };
    struct Case {
        Ender ender;
        POINT press;
        uint32 param;
        HWND captureAfter;
    };
    const Case cases[] = {
        {kEscape, kKnob[3], vk::kOutput, nullptr},
        {kEscape, kMixSlider, vk::kMix, nullptr},
        {kButtonUp, kKnob[1], vk::kSecondHarmonic, nullptr},
        {kCaptureTaken, kKnob[3], vk::kOutput, other},
        {kCaptureTaken, kMixSlider, vk::kMix, other},
        {kCaptureChangedMessage, kKnob[0], vk::kInput, nullptr},
        {kFocusLost, kMixSlider, vk::kMix, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ender " << c.ender << " param " << c.param);
        SetFocus(hwnd);
        handler.calls.clear();
        // From the minimum, the move 10 right and 10 up raises the value, so the drag has
        // something to keep.
        setPlain(c.param, vk::kParamMin[c.param]);
        click(WM_LBUTTONDOWN, c.press);
        mouse(WM_MOUSEMOVE, c.press.x + 10, c.press.y - 10);
        const float dragged = plain(c.param);
        switch (c.ender) {
        case kEscape:
            EXPECT_EQ(key(VK_ESCAPE), 0);
            break;
        case kButtonUp:
            click(WM_LBUTTONUP, c.press);
            break;
        case kCaptureTaken:
            // Taking the capture for another window ends the drag; that window keeps it, as
            // captureAfter says.
            SetCapture(other);
            break;
        case kCaptureChangedMessage:
            // Sends the message alone without moving the capture; the checks below still want the
            // drag ended and no capture left.
            SendMessageW(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(other));
            break;
        case kFocusLost:
            SetFocus(parent);
            break;
        }
        EXPECT_EQ(window->dragControl, -1);
        EXPECT_EQ(GetCapture(), c.captureAfter);
        // What follows the end of the drag does nothing.
        mouse(WM_MOUSEMOVE, c.press.x + 60, c.press.y - 60);
        click(WM_LBUTTONUP, c.press);
        EXPECT_EQ(key(VK_ESCAPE), 0);
        EXPECT_EQ(plain(c.param), dragged) << "the value stays where the drag put it";
        // The mix press sets a value of its own.
        EXPECT_EQ(handler.trace(), c.param == vk::kMix ? "b8 p8 p8 e8" : "b" + std::to_string(c.param) + " p" +
                                                                               std::to_string(c.param) + " e" +
                                                                               std::to_string(c.param));
        // Clears any capture the other window holds, so the next case starts without it.
        ReleaseCapture();
    }
    DestroyWindow(other);
}

TEST_F(EditorInteractionTest, DoubleClicksOnEachKindOfControl)
{
    setPlain(vk::kOutput, 12.0f); // the value the editor opens with
    ASSERT_NE(open(), nullptr);
    // The system's order: press, release, double click, release.
    auto doubleClick = [this](POINT at) {
        handler.calls.clear();
        click(WM_LBUTTONDOWN, at);
        click(WM_LBUTTONUP, at);
        click(WM_LBUTTONDBLCLK, at);
    };

    doubleClick(kKnob[3]);
    EXPECT_EQ(plain(vk::kOutput), 0.0f) << "a knob returns to its default";
    EXPECT_EQ(window->dragControl, -1);
    EXPECT_EQ(GetCapture(), nullptr);
    click(WM_LBUTTONUP, kKnob[3]);
    // The press and release make an empty edit; the double click makes a whole one that sets the
    // default and starts no drag, so the last release finds nothing to end.
    EXPECT_EQ(handler.trace(), "b3 e3 b3 p3 e3");

    doubleClick(kInvertToggle);
    EXPECT_EQ(plain(vk::kInvertPolarity), 0.0f) << "toggled twice";
    EXPECT_EQ(handler.trace(), "b7 p7 e7 b7 p7 e7");
    // The first toggle sets 1, the double click sets 0 back.
    EXPECT_EQ(handler.performed(), (std::vector<double>{1.0, 0.0}));

    setPlain(vk::kOutput, -6.0f);
    // The first swap stores -6 and brings back the settings the editor opened with, Output 12; the
    // second stores those and brings -6 back.
    doubleClick(kCompare);
    EXPECT_EQ(window->abSlot, 0) << "swapped twice";
    EXPECT_EQ(plain(vk::kOutput), -6.0f);
    EXPECT_EQ(handler.trace(), exchangeTrace() + " " + exchangeTrace());

    doubleClick({445, 460});
    EXPECT_EQ(window->dragControl, vk::kMixControl) << "a double click on the mix starts a drag";
    EXPECT_EQ(GetCapture(), hwnd);
    // The press set 9000 / 181 at logical x 445 and its edit ended on release; the double click
    // performs again at the same place and holds the drag, which the move to 536 takes to 100.
    EXPECT_NEAR(plain(vk::kMix), 9000.0f / 181.0f, 1e-4);
    mouse(WM_MOUSEMOVE, 536, 460);
    EXPECT_EQ(plain(vk::kMix), 100.0f);
    click(WM_LBUTTONUP, kMixSlider);
    EXPECT_EQ(handler.trace(), "b8 p8 e8 b8 p8 p8 e8");
}

TEST_F(EditorInteractionTest, TogglePressSwitchesAtTheHalfwayMark)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        POINT at;
        uint32 param;
        float start, expected;
        const char* repainted;
    };
    // A toggle reads as on at 0.5 and above: 0.5 switches off, 0.49 on. The HARMONICS toggle also
    // repaints the output captions.
    const Case cases[] = {
        {{150, 367}, vk::kInvertPolarity, 0.0f, 1.0f, "INVERT toggle"},
        {{340, 367}, vk::kSecondEnabled, 1.0f, 0.0f, "2ND ON toggle"},
        {{530, 367}, vk::kThirdEnabled, 0.5f, 0.0f, "3RD ON toggle"},
        {{720, 367}, vk::kOutputAffectsHarmonicsOnly, 0.49f, 1.0f, "output captions + HARMONICS toggle"},
        {{150, 407}, vk::kSoloHarmonics, 0.0f, 1.0f, "SOLO toggle"},
        {{770, 407}, vk::kEffectEnabled, 1.0f, 0.0f, "POWER toggle"},
    };
    // The window's own repaint on gaining the focus is not the toggle's.
    SetFocus(hwnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        setPlain(c.param, c.start);
        handler.calls.clear();
        // A full paint before each press, so paintPending holds only what the toggle dirties.
        repaint();
        click(WM_LBUTTONDOWN, c.at);
        EXPECT_EQ(plain(c.param), c.expected);
        const std::string n = std::to_string(c.param);
        EXPECT_EQ(handler.trace(), "b" + n + " p" + n + " e" + n);
        EXPECT_EQ(paintPending(), c.repainted);
        EXPECT_EQ(window->dragControl, -1);
        EXPECT_EQ(window->focusControl, 0) << "a toggle takes no focus mark";
        click(WM_LBUTTONUP, c.at);
    }
}

TEST_F(EditorInteractionTest, CompareStoresTheActiveSlotAndBringsBackTheOther)
{
    setPlain(vk::kOutput, 12.0f);
    // Bypass is set in normalized form and must come through both swaps unchanged.
    controller->setParamNormalized(vk::kBypass, 0.7);
    ASSERT_NE(open(), nullptr);
    // Changed by the host after the editor opened.
    setPlain(vk::kOutput, -6.0f);
    setPlain(vk::kMix, 30.0f);

    click(WM_LBUTTONDOWN, kCompare);
    EXPECT_EQ(window->abSlot, 1);
    // The first press stores what the panel shows now in slot 0, the host's later changes
    // included, then applies slot 1: the settings at opening, Output 12 and Mix 100.
    EXPECT_EQ(window->snapshots[0][vk::kOutput], -6.0f);
    EXPECT_FLOAT_EQ(window->snapshots[0][vk::kMix], 30.0f);
    EXPECT_EQ(window->snapshots[0][vk::kSerialRouting], 1.0f);
    EXPECT_EQ(plain(vk::kOutput), 12.0f) << "the settings the editor opened with";
    EXPECT_EQ(plain(vk::kMix), 100.0f);
    EXPECT_EQ(handler.trace(), exchangeTrace());
    EXPECT_EQ(controller->getParamNormalized(vk::kBypass), 0.7) << "the bypass is never touched";
    click(WM_LBUTTONUP, kCompare);

    handler.calls.clear();
    setPlain(vk::kInput, 2.0f);
    click(WM_LBUTTONDOWN, kCompare);
    EXPECT_EQ(window->abSlot, 0);
    EXPECT_FLOAT_EQ(window->snapshots[1][vk::kInput], 2.0f);
    EXPECT_EQ(plain(vk::kOutput), -6.0f);
    EXPECT_FLOAT_EQ(plain(vk::kMix), 30.0f);
    // Input was 0 when slot 0 was stored, so the 2 set since goes into slot 1 and the return
    // brings 0.
    EXPECT_EQ(plain(vk::kInput), 0.0f);
    EXPECT_EQ(handler.trace(), exchangeTrace());
    EXPECT_EQ(window->focusControl, 0);
}

TEST_F(EditorInteractionTest, FirstCompareWithNothingChangedKeepsEveryValue)
{
    ASSERT_NE(open(), nullptr);
    click(WM_LBUTTONDOWN, kCompare);
    EXPECT_EQ(window->abSlot, 1);
    EXPECT_EQ(handler.trace(), exchangeTrace());
    // The index follows kPublishedParams, the order in which exchangeTrace expects the performs.
    size_t index = 0;
    for (vk::ParamId id : vk::kPublishedParams) {
        SCOPED_TRACE(id);
        EXPECT_EQ(plain(id), vk::kParamDefault[id]);
        // Each perform sends the default's normalized value, as nothing moved from it.
        EXPECT_EQ(handler.performed()[index++], vk::plainToNormalized(id, vk::kParamDefault[id]));
    }
}

TEST_F(EditorInteractionTest, PressOutsideEveryControlOnlyFocuses)
{
    ASSERT_NE(open(), nullptr);
    focusOn(2);
    // Between knobs 0 and 1, on the plate, near the left edge and at the top and bottom, each
    // outside every control.
    const POINT places[] = {{248, 270}, {440, 407}, {20, 100}, {440, 30}, {440, 500}};
    for (const POINT& at : places) {
        SCOPED_TRACE(::testing::Message() << at.x << ',' << at.y);
        // The focus goes to the parent first, so each first press gains it anew.
        SetFocus(parent);
        repaint();
        EXPECT_EQ(mouse(WM_LBUTTONDOWN, at.x, at.y), 0);
        EXPECT_EQ(GetFocus(), hwnd);
        mouse(WM_LBUTTONUP, at.x, at.y);
        EXPECT_EQ(paintPending(), "whole") << "the focus gained shows";
        // With the focus held already, nothing looks different.
        EXPECT_EQ(mouse(WM_LBUTTONDOWN, at.x, at.y), 0);
        EXPECT_EQ(paintPending(), "nothing");
        EXPECT_EQ(window->focusControl, 2);
        EXPECT_EQ(window->dragControl, -1);
        EXPECT_EQ(GetCapture(), nullptr);
        mouse(WM_LBUTTONUP, at.x, at.y);
    }
    EXPECT_EQ(handler.trace(), "");
}

} // namespace
