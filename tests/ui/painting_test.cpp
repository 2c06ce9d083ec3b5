// The painted panel, read back from a real window: shapes, colours and text at
// known logical positions. Under Wine the text is in the fallback family.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dib_surface.h"
#include "editor_fixture.h"
#include "painter.h"
#include "panel_layers.h"
#include "panel_painting.h"
#include "parameters.h"

using editor_test::EditorFixture;

namespace {

struct Rgb {
    // Channels are plain ints, so pixel() can return a marker far out of range and differences can
    // go through std::abs.
    int r, g, b;
};

std::string describe(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Drops the alpha byte: 0xFFC03010 gives (192, 48, 16).
Rgb rgbOf(uint32_t argb) { return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                                   static_cast<int>(argb & 0xFF)}; }

Rgb grey(double level)
{
    // Rounds half away from zero: 49 + (20 - 49) * 0.5 is 34.5, which gives grey 35.
    const int g = static_cast<int>(std::lround(level));
    return {g, g, g};
}

bool closeTo(const Rgb& a, const Rgb& b, int tolerance)
{
    // Each channel is held to the tolerance on its own, so a miss in any one channel fails the
    // whole colour.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The window's client area as it is on screen, 32-bit pixels, top row first.
class Capture {
public:
    Capture(HWND hwnd, bool repaint = true)
    {
        if (repaint) {
            // FALSE keeps the background from being erased first. UpdateWindow then sends WM_PAINT
            // straight away, so the copy below sees the finished paint.
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
        }
        RECT client = {};
        GetClientRect(hwnd, &client);
        width = client.right;
        height = client.bottom;
        // The pixels start zeroed and stay so if nothing can be copied; a non-positive height
        // gives no pixels.
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height > 0 ? height : 0), 0);
        if (width <= 0 || height <= 0)
            return;
        const vk::ScopedDibSurface surface(width, height);
        const HDC windowDc = GetDC(hwnd);
        // The copy comes from the window's DC, so only the part of the client that is on the
        // screen holds the panel.
        BitBlt(surface.dc(), 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, windowDc);
        // A surface without bits leaves the zeroed pixels in place.
        if (const uint32_t* bits = surface.pixels())
            memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    }

    // The pixel at a logical panel position, stretched like the paint.
    Rgb at(float x, float y) const
    {
        // The panel is 880 by 520 logical units. At a client of 1760 by 1040, x 153 maps to pixel
        // 306.
        const long px = std::lround(x * static_cast<float>(width) / 880.0f);
        const long py = std::lround(y * static_cast<float>(height) / 520.0f);
        return pixel(px, py);
    }

    Rgb pixel(long px, long py) const
    {
        // Off the picture every channel reads -1000, which matches no colour within any tolerance
        // below 1000.
        if (px < 0 || py < 0 || px >= width || py >= height)
            return {-1000, -1000, -1000};
        return rgbOf(pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)]);
    }

    // Whether any pixel within one pixel of the logical position is near the colour.
    bool anyNear(float x, float y, const Rgb& colour, int tolerance) const
    {
        const long px = std::lround(x * static_cast<float>(width) / 880.0f);
        const long py = std::lround(y * static_cast<float>(height) / 520.0f);
        // Tries the pixel and its eight neighbours, so a thin line that rounds one pixel off still
        // counts.
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx)
                if (closeTo(pixel(px + dx, py + dy), colour, tolerance))
                    return true;
        return false;
    }

    // The darkest red channel within one pixel of the logical position.
    int darkestRed(float x, float y) const
    {
        const long px = std::lround(x * static_cast<float>(width) / 880.0f);
        const long py = std::lround(y * static_cast<float>(height) / 520.0f);
        // Starts above any channel; a neighbour off the picture reads -1000 and wins.
        int darkest = 1000;
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, pixel(px + dx, py + dy).r);
        return darkest;
    }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

constexpr Rgb kLedLit = {0xE8, 0xA6, 0x4A};
constexpr Rgb kLedUnlit = {0x40, 0x33, 0x1E};
constexpr Rgb kCream = {0xE6, 0xD9, 0xBA};
constexpr Rgb kFocusOrange = {0xE8, 0xA6, 0x4A};

// The background gradient, 0xFF222422 at the top to 0xFF40403B at the bottom.
Rgb backgroundAt(float y)
{
    // Linear in y. At y 260 the colour is (49, 50, 47): 0x22 + 30 * 0.5 gives 49, and the blue's
    // 46.5 rounds to 47.
    const double t = y / 520.0;
    return {static_cast<int>(std::lround(0x22 + (0x40 - 0x22) * t)),
            static_cast<int>(std::lround(0x24 + (0x40 - 0x24) * t)),
            static_cast<int>(std::lround(0x22 + (0x3B - 0x22) * t))};
}

class PaintingTest : public EditorFixture {
protected:
    void TearDown() override
    {
        // Only after growParent is the parent moved, to 40, 40 at 900 by 560, before the fixture's
        // own teardown runs.
        if (parentMoved)
            SetWindowPos(parent, nullptr, 40, 40, 900, 560, SWP_NOZORDER | SWP_NOACTIVATE);
        EditorFixture::TearDown();
    }

    // A parent big enough for a client of the size, at the screen's corner.
    void growParent(int width, int height)
    {
        SetWindowPos(parent, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        // Tells TearDown to move the parent back.
        parentMoved = true;
    }

    bool parentMoved = false;
};

// ---- arithmetic, no window -------------------------------------------------

struct ReadingCase {
    float level;
    const wchar_t* text;
    float dB;           // NAN: only the sign matters
    float needle;       // scale position 0..1
    bool red;           // readout in the warning colour
};

TEST(MeterReadingTest, ReadoutAndNeedleFollowTheLevel)
{
    // The needle position is (dB + 24) / 27 held to 0..1. So 0 dB gives 24/27, +6 dB gives 30/27
    // and is held to 1, and -60 dB is held to 0. 1e-5 is -100 dB: its text reads minus infinity
    // while dB keeps the value. NaN and zero give -160.
    const ReadingCase cases[] = {
        {0.0f, L"\u2212\u221E dB", -160.0f, 0.0f, false},
        {1e-8f, L"\u2212\u221E dB", -160.0f, 0.0f, false}, // the silence test is strict
        {1e-5f, L"\u2212\u221E dB", 20.0f * log10f(1e-5f), 0.0f, false},
        {0.001f, L"-60.0 dB", 20.0f * log10f(0.001f), 0.0f, false},
        {1.0f, L"+0.0 dB", 0.0f, 24.0f / 27.0f, true},
        {2.0f, L"+6.0 dB", 20.0f * log10f(2.0f), 1.0f, true},
        {0.5f, L"-6.0 dB", 20.0f * log10f(0.5f), (20.0f * log10f(0.5f) + 24.0f) / 27.0f, false},
        {NAN, L"\u2212\u221E dB", -160.0f, 0.0f, false},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.level);
        const vk::MeterReading reading = vk::meterReading(c.level);
        EXPECT_EQ(std::wstring(reading.text), std::wstring(c.text));
        EXPECT_EQ(reading.dB, c.dB);
        EXPECT_FLOAT_EQ(vk::needlePosition(reading.dB), c.needle);
        // The warning colour starts at exactly 0 dB.
        EXPECT_EQ(reading.dB >= 0.0f, c.red);
    }
}

TEST(MeterReadingTest, ScaleRunsFromOneHundredFortyFiveToThirtyFiveDegrees)
{
    // meterAngle(p) is 145 - 110 * p: the scale's left end is at 145 degrees and its right end at
    // 35.
    EXPECT_EQ(vk::meterAngle(0.0f), 145.0f);
    EXPECT_EQ(vk::meterAngle(1.0f), 35.0f);
    EXPECT_FLOAT_EQ(vk::meterAngle(24.0f / 27.0f), 145.0f - 110.0f * (24.0f / 27.0f));
    // The position is held to 0..1 at both ends: -24 dB and below give 0, and +3 dB and above give
    // 1.
    EXPECT_EQ(vk::needlePosition(-24.0f), 0.0f);
    EXPECT_EQ(vk::needlePosition(3.0f), 1.0f);
    EXPECT_EQ(vk::needlePosition(40.0f), 1.0f);
    EXPECT_EQ(vk::needlePosition(-90.0f), 0.0f);
}

TEST(KnobAngleTest, MinimumMiddleAndMaximum)
{
    struct Case {
        uint32_t id;
        float value, angle;
    };
    // The cases fit 225 - 270 * (value - min) / (max - min). Output +12 on -24..24 gives 225 - 270
    // * 0.75 = 22.5.
    const Case cases[] = {
        {vk::kInput, -6.0f, 225.0f},  {vk::kInput, 0.0f, 90.0f},         {vk::kInput, 6.0f, -45.0f},
        {vk::kSecondHarmonic, 0.0f, 225.0f}, {vk::kSecondHarmonic, 100.0f, -45.0f},
        {vk::kOutput, -24.0f, 225.0f}, {vk::kOutput, 24.0f, -45.0f},     {vk::kOutput, 12.0f, 22.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each parameter's range comes from kParamMin and kParamMax, indexed by its id.
        EXPECT_FLOAT_EQ(vk::knobAngle(c.value, vk::kParamMin[c.id], vk::kParamMax[c.id]), c.angle);
    }
}

TEST(PolarPointTest, NinetyDegreesPointsUp)
{
    // Angles count counter-clockwise from the right with y growing downward. So 90 degrees at
    // radius 10 from (100, 50) lands at y 40.
    const Gdiplus::PointF up = vk::polarPoint(100.0f, 50.0f, 10.0f, 90.0f);
    EXPECT_NEAR(up.X, 100.0f, 1e-5);
    EXPECT_FLOAT_EQ(up.Y, 40.0f);
    const Gdiplus::PointF left = vk::polarPoint(100.0f, 50.0f, 10.0f, 180.0f);
    EXPECT_FLOAT_EQ(left.X, 90.0f);
    EXPECT_NEAR(left.Y, 50.0f, 1e-5);
    // greyLevel puts the level in all three channels, fully opaque.
    EXPECT_EQ(vk::greyLevel(0x31), 0xFF313131u);
}

// ---- the painted panel -----------------------------------------------------

TEST_F(PaintingTest, BackgroundGradientDarkAtTheTopLightAtTheBottom)
{
    ASSERT_NE(open(), nullptr);
    const Capture shot(hwnd);
    ASSERT_EQ(shot.width, 880);
    ASSERT_EQ(shot.height, 520);
    // Both samples sit at x 300, 10 units in from the top and from the bottom edge.
    const Rgb top = shot.at(300, 10);
    const Rgb bottom = shot.at(300, 510);
    EXPECT_TRUE(closeTo(top, backgroundAt(10), 4)) << describe(top);
    EXPECT_TRUE(closeTo(bottom, backgroundAt(510), 4)) << describe(bottom);
    // The side panels: grey 49 at the top to 20 at the bottom.
    EXPECT_TRUE(closeTo(shot.at(17, 260), grey(49 + (20 - 49) * 0.5), 4)) << describe(shot.at(17, 260));
}

struct ToggleCase {
    uint32_t id;
    float value;
    float x, y, w;
    bool lit;
};

TEST_F(PaintingTest, TogglesShowTheirSwitches)
{
    // Default on: 2ND ON, 3RD ON, HARMONICS and POWER; off: INVERT and SOLO.
    const ToggleCase cases[] = {
        {vk::kInvertPolarity, 0.0f, 97, 353, 112, false},
        {vk::kInvertPolarity, 1.0f, 97, 353, 112, true},
        {vk::kSecondEnabled, 1.0f, 287, 353, 112, true},
        {vk::kSecondEnabled, 0.0f, 287, 353, 112, false},
        {vk::kThirdEnabled, 0.0f, 477, 353, 112, false},
        {vk::kOutputAffectsHarmonicsOnly, 1.0f, 667, 353, 112, true},
        {vk::kOutputAffectsHarmonicsOnly, 0.0f, 667, 353, 112, false},
        {vk::kSoloHarmonics, 1.0f, 65, 393, 171, true},
        {vk::kEffectEnabled, 0.0f, 724, 393, 91, false},
        {vk::kEffectEnabled, 1.0f, 724, 393, 91, true},
    };
    ASSERT_NE(open(), nullptr);
    // The cases run in order on one window, and each leaves its parameter at its value; each
    // Capture repaints first.
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id << " at " << c.value);
        setPlain(c.id, c.value);
        const Capture shot(hwnd);
        // The LED sits 13 units right of the switch's left edge and 14 units below its top.
        const Rgb led = shot.at(c.x + 13, c.y + 14);
        EXPECT_TRUE(closeTo(led, c.lit ? kLedLit : kLedUnlit, 8)) << describe(led);
        // The panel's top, just inside the outline, away from the label.
        const int topGrey = c.lit ? 49 : 71;
        const Rgb top = shot.at(c.x + c.w - 3, c.y + 2);
        // The switch face shades over 28 units from topGrey down to 29. Two units down, an unlit
        // switch gives 71 - 42 * 2/28 = 68 and a lit one 49 - 20 * 2/28 = 47.6, read as 48.
        EXPECT_TRUE(closeTo(top, grey(topGrey + (29 - topGrey) * (2.0 / 28.0)), 4)) << describe(top);
        // The bottom grey is the same in both states.
        const Rgb bottom = shot.at(c.x + c.w - 3, c.y + 26);
        EXPECT_TRUE(closeTo(bottom, grey(topGrey + (29 - topGrey) * (26.0 / 28.0)), 4)) << describe(bottom);
    }
}

TEST_F(PaintingTest, DefaultPanelLightsTheDefaultSwitchesOnly)
{
    ASSERT_NE(open(), nullptr);
    const Capture shot(hwnd);
    const struct {
        float x, y;
        bool lit;
    } leds[] = {
        {110, 367, false}, {300, 367, true}, {490, 367, true}, {680, 367, true}, // first row
        {78, 407, false},  {642, 407, false}, {737, 407, true},                  // Solo, A/B, Power
    };
    for (const auto& led : leds) {
        SCOPED_TRACE(led.x);
        EXPECT_TRUE(closeTo(shot.at(led.x, led.y), led.lit ? kLedLit : kLedUnlit, 8)) << describe(shot.at(led.x, led.y));
    }
    // The fixed SERIAL PROCESSING plate has no LED.
    EXPECT_TRUE(closeTo(shot.at(283, 407), grey(49 + (28 - 49) * 0.5), 4)) << describe(shot.at(283, 407));
}

TEST_F(PaintingTest, CompareButtonLightsAfterOneSwapAndGoesOutAfterTheSecond)
{
    ASSERT_NE(open(), nullptr);
    // The A/B switch's LED, 13 units right of its plate's edge at x 629.
    const float ledX = 629 + 13, ledY = 407;
    EXPECT_TRUE(closeTo(Capture(hwnd).at(ledX, ledY), kLedUnlit, 8));
    // A press and release at client point 650, 400, at scale 1, makes one swap, to slot 1.
    mouse(WM_LBUTTONDOWN, 650, 400);
    mouse(WM_LBUTTONUP, 650, 400);
    ASSERT_EQ(window->abSlot, 1);
    EXPECT_TRUE(closeTo(Capture(hwnd).at(ledX, ledY), kLedLit, 8)) << describe(Capture(hwnd).at(ledX, ledY));
    mouse(WM_LBUTTONDOWN, 650, 400);
    mouse(WM_LBUTTONUP, 650, 400);
    EXPECT_TRUE(closeTo(Capture(hwnd).at(ledX, ledY), kLedUnlit, 8));
}

TEST_F(PaintingTest, MixThumbCentresOnItsValue)
{
    const float values[] = {0.0f, 50.0f, 100.0f};
    ASSERT_NE(open(), nullptr);
    for (const float v : values) {
        SCOPED_TRACE(v);
        setPlain(vk::kMix, v);
        const Capture shot(hwnd);
        for (const float other : values) {
            // The thumb's centre for a value: 0 % at 355, 50 % at 445.5, 100 % at 536.
            const float px = other * 181.0f / 100.0f + 355.0f;
            // Six units left and right of the centre, near the thumb's top.
            const Rgb left = shot.at(px - 5, 455);
            const Rgb right = shot.at(px + 5, 455);
            if (other == v) {
                // Three units down the thumb's 27-unit shading from 173 to 82: 173 - 91 * 3/27 =
                // 162.9, read as 163.
                const Rgb thumb = grey(173 + (82 - 173) * (3.0 / 27.0));
                EXPECT_TRUE(closeTo(left, thumb, 8)) << describe(left);
                EXPECT_TRUE(closeTo(right, thumb, 8)) << describe(right);
                // The dark grip line runs down the centre.
                EXPECT_LT(shot.darkestRed(px, 470), 0x12 + 8);
            } else {
                // Where there is no thumb, red must stay below 90.
                EXPECT_LT(left.r, 90) << "no thumb at " << other << ": " << describe(left);
                EXPECT_LT(right.r, 90) << "no thumb at " << other << ": " << describe(right);
            }
        }
    }
}

TEST_F(PaintingTest, KnobPointersPointAtTheirValues)
{
    // The minimum points down and left, the middle up, the maximum down and right.
    struct Case {
        uint32_t id;
        float value;
        float direction;
    };
    const Case cases[] = {
        {vk::kSecondHarmonic, 0.0f, 225.0f}, {vk::kSecondHarmonic, 50.0f, 90.0f}, {vk::kSecondHarmonic, 100.0f, -45.0f},
        {vk::kOutput, -24.0f, 225.0f},       {vk::kOutput, 0.0f, 90.0f},          {vk::kOutput, 24.0f, -45.0f},
        {vk::kInput, -6.0f, 225.0f},
    };
    const float directions[] = {225.0f, 90.0f, -45.0f};
    ASSERT_NE(open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id << " at " << c.value);
        setPlain(c.id, c.value);
        const Capture shot(hwnd);
        // The four knobs stand 190 units apart from x 153, in the order of their ids, so a knob's
        // id is its column.
        const float cx = 153.0f + 190.0f * static_cast<float>(c.id);
        for (const float direction : directions) {
            // A point 32 units from the knob's centre at y 265. The Input knob pointing up gives
            // (153, 233), the point in defaultPanelSamples.
            const Gdiplus::PointF at = vk::polarPoint(cx, 265.0f, 32.0f, direction);
            const Rgb seen = shot.at(at.X, at.Y);
            // Only the expected direction holds the cream pointer; the other two must read red
            // below 90.
            if (direction == c.direction)
                EXPECT_TRUE(closeTo(seen, kCream, 24)) << direction << ": " << describe(seen);
            else
                EXPECT_LT(seen.r, 90) << direction << ": " << describe(seen);
        }
    }
}

TEST_F(PaintingTest, VuNeedlesFollowTheDisplayedLevels)
{
    struct Case {
        float input, output;
        float inputAngle, outputAngle;
    };
    // 145 - 110 * 24/27, about 47.2 degrees.
    const float atZeroDb = 145.0f - 110.0f * (24.0f / 27.0f);
    // The last case's 1e-5 is -100 dB, held at the scale's left end.
    const Case cases[] = {
        {0.0f, 0.0f, 145.0f, 145.0f},
        {1.0f, 0.0f, atZeroDb, 145.0f},
        {2.0f, 1.0f, 35.0f, atZeroDb},
        {1e-5f, 2.0f, 145.0f, 35.0f},
    };
    const float angles[] = {145.0f, atZeroDb, 35.0f};
    ASSERT_NE(open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " and " << c.output);
        window->inputMeter = c.input;
        window->outputMeter = c.output;
        const Capture shot(hwnd);
        // The input meter's box starts at x 426 and the output's at 634. Each needle turns about a
        // point 90 units right of that, at y 121.
        for (const float x0 : {426.0f, 634.0f}) {
            const float needle = x0 == 426.0f ? c.inputAngle : c.outputAngle;
            for (const float angle : angles) {
                const Gdiplus::PointF at = vk::polarPoint(x0 + 90.0f, 121.0f, 50.0f, angle);
                // On the light face the needle is dark: darkest red below 120 where it lies, above
                // 170 on the bare face 50 units out.
                const int darkest = shot.darkestRed(at.X, at.Y);
                if (angle == needle)
                    EXPECT_LT(darkest, 120) << x0 << " at " << angle;
                else
                    EXPECT_GT(darkest, 170) << x0 << " at " << angle;
            }
        }
    }
}

TEST_F(PaintingTest, FocusMarkOnlyOnTheFocusedKnobOfTheFocusedWindow)
{
    ASSERT_NE(open(), nullptr);
    for (const bool focused : {true, false}) {
        // Focus on the parent takes it from the editor window, which must then mark no knob.
        SetFocus(focused ? hwnd : parent);
        ASSERT_EQ(GetFocus() == hwnd, focused);
        // Control 4 lies past the four knobs, so it marks none of them even with focus.
        for (int32_t control = 0; control < 5; ++control) {
            SCOPED_TRACE(testing::Message() << (focused ? "focused, " : "not focused, ") << control);
            window->focusControl = control;
            const Capture shot(hwnd);
            for (int k = 0; k < 4; ++k) {
                const float cx = 153.0f + 190.0f * static_cast<float>(k);
                const bool marked = focused && control == k;
                // The mark's top and left edges.
                EXPECT_EQ(shot.anyNear(cx + 40, 207, kFocusOrange, 40), marked) << "knob " << k;
                EXPECT_EQ(shot.anyNear(cx - 63, 290, kFocusOrange, 40), marked) << "knob " << k;
            }
        }
    }
}

// Logical points whose colour does not depend on the panel's size.
struct Sample {
    float x, y;
    Rgb colour;
    int tolerance;
};

void expectSamples(const Capture& shot, const std::vector<Sample>& samples)
{
    for (const Sample& s : samples)
        EXPECT_TRUE(closeTo(shot.at(s.x, s.y), s.colour, s.tolerance))
            << "at " << s.x << ", " << s.y << ": " << describe(shot.at(s.x, s.y)) << " for " << describe(s.colour);
}

std::vector<Sample> defaultPanelSamples()
{
    // The meter face shades over 108 units from y 29. At y 60 it is 31/108 of the way from (0xBD,
    // 0x9E, 0x6B) to (0xF0, 0xD9, 0x9E), and each channel is truncated by the cast.
    const double faceT = (60.0 - 29.0) / 108.0;
    return {
        {300, 12, backgroundAt(12), 4},
        {300, 508, backgroundAt(508), 4},
        {17, 260, grey(49 + (20 - 49) * 0.5), 4},
        {110, 367, kLedUnlit, 10},
        {300, 367, kLedLit, 10},
        {153, 233, kCream, 30}, // the Input knob's pointer, straight up
        {470, 60,
         {static_cast<int>(0xBD + (0xF0 - 0xBD) * faceT), static_cast<int>(0x9E + (0xD9 - 0x9E) * faceT),
          static_cast<int>(0x6B + (0x9E - 0x6B) * faceT)},
         6},
        {400, 462, grey(0x12), 6},
        {530, 466, grey(173 + (82 - 173) * (14.0 / 27.0)), 8}, // the mix thumb at 100 %
    };
}

TEST_F(PaintingTest, PanelStretchesOverTheClientArea)
{
    ASSERT_NE(open(), nullptr);
    const std::vector<Sample> samples = defaultPanelSamples();
    {
        SCOPED_TRACE("880 by 520");
        // Capture::at scales the logical points to the client, so one list serves both sizes.
        expectSamples(Capture(hwnd), samples);
    }
    {
        SCOPED_TRACE("880 by 260");
        // At half the height each sample is read at half its pixel row.
        vk::EditorWindow::resize(window, 880, 260, 1.0f);
        const Capture shot(hwnd);
        ASSERT_EQ(shot.height, 260);
        expectSamples(shot, samples);
    }
}

TEST_F(PaintingTest, TwiceTheScaleIsTheSamePictureAtTwiceTheSize)
{
    growParent(1760, 1040);
    ASSERT_NE(open(2.0f), nullptr);
    const Capture shot(hwnd);
    ASSERT_EQ(shot.width, 1760);
    ASSERT_EQ(shot.height, 1040);
    // Only what the screen shows can be read back: sample within it.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    std::vector<Sample> samples;
    for (const Sample& s : defaultPanelSamples())
        if (s.x * 2 + 2 < screenWidth && s.y * 2 + 2 < screenHeight)
            samples.push_back(s);
    // At least six samples must stay, even on a small screen.
    ASSERT_GE(samples.size(), 6u);
    expectSamples(shot, samples);
    // Twice the size, not the small picture in a corner: the Input knob's
    // pointer is at twice its place and the panel's middle is no background.
    EXPECT_TRUE(closeTo(shot.pixel(306, 466), kCream, 30)) << describe(shot.pixel(306, 466));
    // Where the Input pointer would sit if the picture were drawn at scale 1 in the corner, the
    // panel must not be cream.
    EXPECT_LT(shot.pixel(153, 233).r, 90) << describe(shot.pixel(153, 233));
}

// A logical rectangle's pixels in a picture of width by height.
RECT pixelsOf(float x, float y, float w, float h, int width, int height)
{
    // Maps logical units to pixels. At 880 by 520, the rectangle (493, 321, 80, 17) gives pixels
    // 493..572 across and 321..337 down, right and bottom excluded.
    const float sx = static_cast<float>(width) / 880.0f;
    const float sy = static_cast<float>(height) / 520.0f;
    return {std::lround(x * sx), std::lround(y * sy), std::lround((x + w) * sx), std::lround((y + h) * sy)};
}

// The brightest and the darkest red channel within a logical rectangle.
struct RedRange {
    // Both start past either end, so an empty rectangle fails the check in
    // LabelsDrawOnTheirPlates.
    int darkest = 1000;
    int brightest = -1;
};

RedRange redRange(const Capture& shot, float x, float y, float w, float h)
{
    const RECT r = pixelsOf(x, y, w, h, shot.width, shot.height);
    RedRange range;
    for (long py = r.top; py < r.bottom; ++py)
        for (long px = r.left; px < r.right; ++px) {
            range.darkest = std::min(range.darkest, shot.pixel(px, py).r);
            range.brightest = std::max(range.brightest, shot.pixel(px, py).r);
        }
    return range;
}

// How many pixels of a logical rectangle differ between two pictures.
int differingPixels(const Capture& a, const Capture& b, float x, float y, float w, float h)
{
    // Both pictures are read at a's size. A pixel off the picture reads -1000 in both and counts
    // as the same.
    const RECT r = pixelsOf(x, y, w, h, a.width, a.height);
    int differing = 0;
    for (long py = r.top; py < r.bottom; ++py)
        for (long px = r.left; px < r.right; ++px) {
            const Rgb p = a.pixel(px, py);
            const Rgb q = b.pixel(px, py);
            differing += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return differing;
}

TEST_F(PaintingTest, ReadoutsShowTheirValues)
{
    // Each rectangle holds the readout's text and nothing that moves with it.
    struct Case {
        const char* what;
        std::function<void(float)> show;
        float first, second;
        float x, y, w, h;
    };
    const Case cases[] = {
        {"third harmonic, 0 % and 50 %", [this](float v) { setPlain(vk::kThirdHarmonic, v); }, 0.0f, 50.0f, 493,
         321, 80, 17},
        {"output, +0.0 dB and -12.5 dB", [this](float v) { setPlain(vk::kOutput, v); }, 0.0f, -12.5f, 683, 321, 80,
         17},
        {"mix, 100 % and 0 %", [this](float v) { setPlain(vk::kMix, v); }, 100.0f, 0.0f, 551, 458, 45, 14},
        {"input meter, -6.0 dB and -12.0 dB", [this](float v) { window->inputMeter = v; }, 0.5f, 0.25f, 526, 117,
         60, 11},
    };
    ASSERT_NE(open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show(c.first);
        const Capture first(hwnd);
        // A second capture at the same value must match the first, so any difference below comes
        // from the value alone.
        const Capture again(hwnd);
        c.show(c.second);
        const Capture second(hwnd);
        EXPECT_EQ(differingPixels(first, again, c.x, c.y, c.w, c.h), 0) << "the same value draws the same";
        // More than 20 differing pixels show that the text itself changed.
        EXPECT_GT(differingPixels(first, second, c.x, c.y, c.w, c.h), 20) << "another value draws other text";
    }
}

TEST_F(PaintingTest, LabelsDrawOnTheirPlates)
{
    // Light text on a dark plate, and the meter's dark ink on its light face.
    struct Case {
        const char* what;
        float x, y, w, h;
        bool light;
        int plate; // the brightest (or darkest) red the plate has without text
    };
    const Case cases[] = {
        {"M O R V A N E", 70, 27, 175, 20, true, 41},
        {"SERIAL PROCESSING", 272, 395, 322, 24, true, 49},
        {"POWER, lit", 748, 395, 62, 24, true, 49},
        {"INVERT, unlit", 121, 355, 83, 24, true, 71},
        {"the Input knob's title", 73, 169, 160, 21, true, 0x40},
        {"VRESKEL", 64, 82, 340, 35, true, 0x40},
        {"the footer's version", 740, 491, 74, 12, true, 0x40},
        {"VU", 494, 73, 45, 24, false, 0xBD},
        {"OUTPUT under its meter", 644, 116, 77, 13, false, 0xBD},
    };
    ASSERT_NE(open(), nullptr);
    const Capture shot(hwnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RedRange seen = redRange(shot, c.x, c.y, c.w, c.h);
        // Light text must lift the brightest red more than 60 above the plate. Dark ink must drop
        // the darkest more than 80 below it, so VU on its 0xBD face must go below 109.
        if (c.light)
            EXPECT_GT(seen.brightest, c.plate + 60);
        else
            EXPECT_LT(seen.darkest, c.plate - 80);
    }
}

TEST_F(PaintingTest, EmptyClientAreaDrawsNothing)
{
    ASSERT_NE(open(), nullptr);
    // A marker in a memory device context survives a paint of an empty area.
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 880;
    // A negative height makes the DIB top-down, so row 10 starts at pixels[10 * 880].
    info.bmiHeader.biHeight = -520;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    const HGDIOBJ old = SelectObject(memory, dib);
    auto* pixels = static_cast<uint32_t*>(bits);
    const struct {
        LONG width, height;
    } sizes[] = {{0, 520}, {880, 0}, {0, 0}, {-5, 520}, {880, 520}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " by " << size.height);
        vk::PanelState state = vk::panelState(*window);
        state.width = size.width;
        state.height = size.height;
        const RECT area = {0, 0, size.width, size.height};
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(kept ? "from kept layers" : "direct");
            // The marker's colour survives only where nothing is painted. The test reads (300,
            // 10), which lies in the panel's background.
            std::fill(pixels, pixels + 880 * 520, 0x00ABCDEFu);
            // Direct writes to the bits must not overlap GDI's batched drawing. The flushes finish
            // GDI's work before the paint and before the bits are read.
            GdiFlush();
            // Fresh layers each time, so layers kept at one size cannot stand in for another.
            vk::PanelLayers layers = {};
            if (kept) {
                // A paint through the layers answers true even for an empty area.
                EXPECT_TRUE(vk::paintPanelLayers(layers, state, memory, area));
            } else {
                vk::paintPanelDirect(state, memory, area);
            }
            GdiFlush();
            // Only the low 24 bits are compared; the marker's alpha is 0.
            const bool drawn = (pixels[10 * 880 + 300] & 0xFFFFFF) != 0xABCDEF;
            EXPECT_EQ(drawn, size.width > 0 && size.height > 0);
            if (kept) {
                EXPECT_EQ(layers.still != nullptr, drawn) << "layers are kept for a client area only";
            }
            // Frees whatever the paint kept before the next try.
            vk::releasePanelLayers(layers);
        }
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // And the window's own paint of a 0 by 520 client still answers 0.
    vk::EditorWindow::resize(window, 0, 520, 1.0f);
    InvalidateRect(hwnd, nullptr, FALSE);
    // Even with an empty client, the window's WM_PAINT must answer 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_PAINT, 0, 0), 0);
}

} // namespace
