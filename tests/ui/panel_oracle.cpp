// The panel as the editor painted it before it kept any layer: every layer
// drawn afresh, in order, into a new bitmap copied to the device context with
// GDI+. The tests hold every faster paint to these pixels.
#include "panel_oracle.h"

#include <gdiplus.h>

#include <cmath>
#include <cwchar>

#include "painter.h"
#include "parameters.h"

namespace oracle {

using namespace vk;
using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Ink colours the meter's lower ticks, arc, lettering and plain readout; red colours the upper
// ticks, the red arc and a readout flagged red.
constexpr Argb kInkColour = 0xFF31261C;
constexpr Argb kRedColour = 0xFFCC6E47;

// One labelled tick: p is its position along the scale, turned into an angle by meterAngle, and
// colour applies to both the tick and its label.
struct MeterTick {
    float p;
    const wchar_t* label;
    Argb colour;
};

// The labelled decibel values' positions, rounded to two decimals.
constexpr MeterTick kMeterTicks[] = {
    {0.0f, L"\u221224", kInkColour}, {0.44f, L"\u221212", kInkColour}, {0.67f, L"\u22126", kInkColour},
    {0.78f, L"\u22123", kInkColour}, {0.89f, L"0", kRedColour},         {1.0f, L"+3", kRedColour},
};

// A brush is created and deleted within each call, so callers keep no GDI+ objects afterward.
void fillEllipse(const Painter& painter, Argb colour, float x, float y, float w, float h)
{
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    GdipFillEllipse(painter.graphics, brush, x, y, w, h);
    GdipDeleteBrush(brush);
}

// Unpacks two points into one line; the pen stays owned by the caller.
void drawLine(const Painter& painter, GpPen* pen, const PointF& from, const PointF& to)
{
    GdipDrawLine(painter.graphics, pen, from.X, from.Y, to.X, to.Y);
}

// Draws one meter face whose left edge is x0; coordinates are either relative to x0 or fixed in
// the 880x520 layout, so both meters share this code, and the pivot (cx, cy) centres both arcs,
// the needle and the hub.
void drawMeter(const Painter& painter, float level, float x0, const wchar_t* label)
{
    // For the input meter at 426 the pivot lies at (516, 121).
    const float cx = x0 + 90.0f;
    const float cy = 121.0f;

    drawPanel(painter, RectF(x0 - 4.0f, 25.0f, 189.0f, 116.0f), 21, 75);

    // The ramp runs from 29 to 137 down, while the fill covers 32 to 134, so the fill shows only
    // the inner part of the ramp.
    const PointF faceTop(x0, 29.0f);
    const PointF faceBottom(x0, 137.0f);
    GpLineGradient* face = nullptr;
    GdipCreateLineBrush(&faceTop, &faceBottom, 0xFFBD9E6B, 0xFFF0D99E, WrapModeTile, &face);
    GdipFillRectangle(painter.graphics, face, x0 + 3.0f, 32.0f, 175.0f, 102.0f);
    GdipDeleteBrush(face);

    GpPen* arcPen = nullptr;
    GdipCreatePen1(kInkColour, 0.8f, UnitWorld, &arcPen);
    // The box is 138 square from (cx-69, 52), so the arc is centred on the pivot with radius 69;
    // it sweeps 110 degrees from 215, symmetric about 270, which is straight up in GDI+'s
    // clockwise, y-down angles.
    GdipDrawArc(painter.graphics, arcPen, cx - 69.0f, 52.0f, 138.0f, 138.0f, 215.0f, 110.0f);
    GdipDeletePen(arcPen);

    // Each tick runs from radius 64 to 73 about the pivot, either side of the arc's 69, and its
    // label is centred in a 26 by 12 box at radius 82.
    for (const MeterTick& tick : kMeterTicks) {
        const float angle = meterAngle(tick.p);
        GpPen* tickPen = nullptr;
        GdipCreatePen1(tick.colour, 1.3f, UnitWorld, &tickPen);
        drawLine(painter, tickPen, polarPoint(cx, cy, 64.0f, angle), polarPoint(cx, cy, 73.0f, angle));
        GdipDeletePen(tickPen);
        const PointF at = polarPoint(cx, cy, 82.0f, angle);
        drawText(painter, tick.label, RectF(at.X - 13.0f, at.Y - 6.0f, 26.0f, 12.0f), 8.0f, tick.colour, false);
    }

    GpPen* redPen = nullptr;
    GdipCreatePen1(kRedColour, 2.5f, UnitWorld, &redPen);
    // The red arc is the last 12 degrees of the scale, 313 to 325, drawn thicker over the thin
    // arc.
    GdipDrawArc(painter.graphics, redPen, cx - 69.0f, 52.0f, 138.0f, 138.0f, 313.0f, 12.0f);
    GdipDeletePen(redPen);

    drawText(painter, L"VU", RectF(x0 + 68.0f, 73.0f, 45.0f, 24.0f), 19.0f, kInkColour, false);
    drawText(painter, label, RectF(x0 + 10.0f, 116.0f, 77.0f, 13.0f), 9.0f, kInkColour, true);

    // meterFace turns the level into the readout text, whether it shows red, and the needle's
    // scale position, which goes through meterAngle as the ticks do.
    const MeterFace shown = meterFace(level);
    drawText(painter, shown.readout, RectF(x0 + 92.0f, 116.0f, 77.0f, 13.0f), 9.0f,
             shown.red ? kRedColour : kInkColour, false);

    GpPen* needlePen = nullptr;
    GdipCreatePen1(0xFF3D1F14, 1.4f, UnitWorld, &needlePen);
    const PointF pivot(cx, cy);
    // The needle reaches radius 75, just past the tick ends at 73.
    drawLine(painter, needlePen, pivot, polarPoint(cx, cy, 75.0f, meterAngle(shown.needle)));
    GdipDeletePen(needlePen);

    // The 6 by 6 hub at (cx-3, 118) is centred on the pivot (cx, 121) and covers the needle's
    // root.
    fillEllipse(painter, 0xFF242424, cx - 3.0f, 118.0f, 6.0f, 6.0f);
}

constexpr Argb kLabelColour = 0xFFE6D9BA;
constexpr Argb kDimColour = 0xFFA69E8C;
constexpr Argb kRailColour = 0xFF121212;

// The left edges of the two meter faces, input then output.
constexpr float kMeterFaceX[2] = {426.0f, 634.0f};
// Reads through the bridge's function and context pointers, so the oracle shows whatever value the
// bridge reports at paint time.
float plainValue(const EditorWindow& window, uint32_t id)
{
    return window.bridge.getPlainValue(window.bridge.context, id);
}

// Any value of 0.5 or more counts as on: 1.0 and 0.5 are on, 0.49 is off.
bool switchOn(const EditorWindow& window, uint32_t id) { return plainValue(window, id) >= 0.5f; }

void fillRect(const Painter& painter, Argb colour, float x, float y, float w, float h)
{
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    GdipFillRectangle(painter.graphics, brush, x, y, w, h);
    GdipDeleteBrush(brush);
}

// The pen width is in world units, so it scales with the panel transform like every coordinate.
void line(const Painter& painter, Argb colour, float width, float x1, float y1, float x2, float y2)
{
    GpPen* pen = nullptr;
    GdipCreatePen1(colour, width, UnitWorld, &pen);
    GdipDrawLine(painter.graphics, pen, x1, y1, x2, y2);
    GdipDeletePen(pen);
}

// An ellipse filled with a gradient from its top to its bottom.
void fillGradientEllipse(const Painter& painter, Argb top, Argb bottom, float x, float y, float w, float h)
{
    // The ramp runs down the ellipse's vertical middle, so the colour changes with y only.
    const PointF from(x + w * 0.5f, y);
    const PointF to(from.X, y + h);
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrush(&from, &to, top, bottom, WrapModeTile, &brush);
    GdipFillEllipse(painter.graphics, brush, x, y, w, h);
    GdipDeleteBrush(brush);
}

// Fills the whole 880x520 layout; the transform set in paintPanelOracle scales it to the client.
void drawBackground(const Painter& painter)
{
    const PointF from(0.0f, 0.0f);
    const PointF to(0.0f, 520.0f);
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrush(&from, &to, 0xFF222422, 0xFF40403B, WrapModeTile, &brush);
    GdipFillRectangle(painter.graphics, brush, 0.0f, 0.0f, 880.0f, 520.0f);
    GdipDeleteBrush(brush);
    // One hairline per layout row, from 36 to 844, the gap between the side frames; rows whose
    // index divides by three take the first colour and the rest the second, a pattern repeating
    // every three rows.
    for (int y = 0; y < 520; ++y) {
        const float fy = static_cast<float>(y);
        line(painter, y % 3 == 0 ? 0x06FFFFFF : 0x09000000, 0.5f, 36.0f, fy, 844.0f, fy);
    }
}

// The screw's top is y0: a tall recess, a 10 by 10 head centred on (x, y0+11), and a slot from
// (x-3, y0+12.5) to (x+3, y0+9.5), which passes through that centre.
void drawScrew(const Painter& painter, float x, float y0)
{
    GpSolidFill* recess = nullptr;
    GdipCreateSolidFill(0xFF0B0B0B, &recess);
    GdipFillEllipse(painter.graphics, recess, x - 6.0f, y0, 12.0f, 22.0f);
    GdipDeleteBrush(recess);
    fillGradientEllipse(painter, 0xFF767676, 0xFF1E1E1E, x - 5.0f, y0 + 6.0f, 10.0f, 10.0f);
    line(painter, 0xFF000000, 2.0f, x - 3.0f, y0 + 12.5f, x + 3.0f, y0 + 9.5f);
}

void drawFrameAndTitles(const Painter& painter)
{
    // The side frames span 0 to 35 and 845 to 880 across; the screws at 17 and 863 sit near their
    // middles, at 19 and 479 down.
    drawPanel(painter, RectF(0.0f, 0.0f, 35.0f, 520.0f), 49, 20);
    drawPanel(painter, RectF(845.0f, 0.0f, 35.0f, 520.0f), 49, 20);

    drawScrew(painter, 17.0f, 19.0f);
    drawScrew(painter, 17.0f, 479.0f);
    drawScrew(painter, 863.0f, 19.0f);
    drawScrew(painter, 863.0f, 479.0f);

    GpPen* outline = nullptr;
    GdipCreatePen1(0x647A7A7A, 1.0f, UnitWorld, &outline);
    // The outline runs 38 to 842 across and 3 to 517 down, just inside the side frames.
    GdipDrawRectangle(painter.graphics, outline, 38.0f, 3.0f, 804.0f, 514.0f);
    GdipDeletePen(outline);

    // Rules at 156 and 436 down; the band between them holds the knobs and both toggle rows.
    line(painter, 0xFF101010, 1.0f, 59.0f, 156.0f, 821.0f, 156.0f);
    line(painter, 0xFF101010, 1.0f, 59.0f, 436.0f, 821.0f, 436.0f);

    drawPanel(painter, RectF(65.0f, 25.0f, 185.0f, 24.0f), 41, 23);
    drawText(painter, L"M O R V A N E", RectF(70.0f, 25.0f, 175.0f, 24.0f), 10.0f, kLabelColour, false);

    drawText(painter, L"VRESKEL", RectF(64.0f, 82.0f, 340.0f, 35.0f), 32.0f, kLabelColour, true);
    drawText(painter, L"SECOND & THIRD HARMONIC PROCESSOR", RectF(66.0f, 121.0f, 330.0f, 15.0f), 9.0f, kDimColour,
             true);
}

void drawToggleRows(const Painter& painter, const EditorWindow& window)
{
    // Four 112-wide toggles 190 apart from 97, each centred under a knob: 97 + 56 = 153, the first
    // knob's centre.
    drawToggle(painter, RectF(97.0f, 353.0f, 112.0f, 28.0f), L"INVERT \u00D8", switchOn(window, kInvertPolarity));
    drawToggle(painter, RectF(287.0f, 353.0f, 112.0f, 28.0f), L"2ND ON", switchOn(window, kSecondEnabled));
    drawToggle(painter, RectF(477.0f, 353.0f, 112.0f, 28.0f), L"3RD ON", switchOn(window, kThirdEnabled));
    const bool harmonicsOnly = switchOn(window, kOutputAffectsHarmonicsOnly);
    // The fourth toggle's caption names the state it shows, so its text changes with the switch as
    // well as its lit state.
    drawToggle(painter, RectF(667.0f, 353.0f, 112.0f, 28.0f), harmonicsOnly ? L"HARMONICS" : L"MASTER",
               harmonicsOnly);

    drawToggle(painter, RectF(65.0f, 393.0f, 171.0f, 28.0f), L"SOLO HARMONICS", switchOn(window, kSoloHarmonics));
    // A fixed plate: the free edition has the serial generator only.
    const RectF plate(270.0f, 393.0f, 326.0f, 28.0f);
    drawPanel(painter, plate, 49, 28);
    drawText(painter, L"SERIAL PROCESSING", plate, 10.0f, kLabelColour, false);
    // Only abSlot 1 counts as slot B; any other value shows A / B, unlit.
    const bool slotB = window.abSlot == 1;
    drawToggle(painter, RectF(629.0f, 393.0f, 73.0f, 28.0f), slotB ? L"B / A" : L"A / B", slotB);
    drawToggle(painter, RectF(724.0f, 393.0f, 91.0f, 28.0f), L"POWER", switchOn(window, kEffectEnabled));
}

void drawMixRow(const Painter& painter, const EditorWindow& window)
{
    drawText(painter, L"CLASSIC HARMONICS", RectF(65.0f, 450.0f, 200.0f, 30.0f), 10.0f, kDimColour, true);
    drawText(painter, L"MIX", RectF(304.0f, 457.0f, 42.0f, 16.0f), 10.0f, kLabelColour, false);
    fillRect(painter, kRailColour, 355.0f, 460.0f, 181.0f, 4.0f);

    // Maps the mix value from 0 to 100 onto the 181-wide rail from 355: 0 gives 355, 100 gives
    // 536, 42 gives about 431.
    const float px = plainValue(window, kMix) * 181.0f / 100.0f + 355.0f;
    // The handle is 20 wide, centred on px, with a 2-wide rail-coloured line at px.
    drawPanel(painter, RectF(px - 10.0f, 452.0f, 20.0f, 27.0f), 173, 82);
    fillRect(painter, kRailColour, px - 1.0f, 456.0f, 2.0f, 19.0f);

    wchar_t valueText[16];
    // Rounds to a whole number followed by a percent sign, so 42.0 gives "42 %".
    swprintf(valueText, 16, L"%.0f %%", static_cast<double>(plainValue(window, kMix)));
    drawText(painter, valueText, RectF(549.0f, 456.0f, 49.0f, 18.0f), 11.0f, kLabelColour, false);
    drawText(painter, L"FREE EDITION", RectF(644.0f, 452.0f, 171.0f, 26.0f), 10.0f, kDimColour, false);
}

void drawFooter(const Painter& painter)
{
    drawText(painter, L"VK\u2013Q1  \u2022  FREE EDITION", RectF(64.0f, 491.0f, 160.0f, 12.0f), 8.0f, kDimColour,
             true);
    drawText(painter, L"8\u00D7 OVERSAMPLING", RectF(301.0f, 491.0f, 284.0f, 12.0f), 8.0f, kDimColour, false);
    drawText(painter, L"1.0.0", RectF(740.0f, 491.0f, 74.0f, 12.0f), 8.0f, kDimColour, false);
}

constexpr double kPi = 3.14159265358979323846;
constexpr float kKnobY = 265.0f;


// printf-style formats, each given one double: the scale's minimum, its maximum and the current
// value.
struct KnobStyle {
    const wchar_t* title;
    const wchar_t* subtitle;
    const wchar_t* minFormat;
    const wchar_t* maxFormat;
    const wchar_t* valueFormat;
};

// Indexed by knob and parameter id alike; "%+.1f dB" always prints a sign, so 3.5 reads "+3.5 dB"
// and -12.5 reads "-12.5 dB"; the fourth entry's captions are replaced in drawKnobRow.
constexpr KnobStyle kKnobStyles[4] = {
    {L"INPUT", L"INPUT LEVEL", L"%.0f", L"+%.0f", L"%+.1f dB"},
    {L"SECOND", L"EVEN HARMONICS", L"%.0f", L"%.0f", L"%.0f %%"},
    {L"THIRD", L"ODD HARMONICS", L"%.0f", L"%.0f", L"%.0f %%"},
    {L"OUTPUT", L"MASTER LEVEL", L"%.0f", L"+%.0f", L"%+.1f dB"},
};

// Knobs 0 to 3 centre at 153, 343, 533 and 723 across.
float knobCentreX(int k) { return 153.0f + 190.0f * static_cast<float>(k); }

// The grip's spokes are laid out in radians, not degrees.
PointF spokePoint(float cx, float r, int i)
{
    // Thirty-two spokes at steps of pi/16 make one full turn; spoke 8 is at pi/2, straight above
    // the centre at (cx, 265 - r), since y grows downward.
    const double radians = static_cast<double>(i) * kPi / 16.0;
    return PointF(static_cast<float>(cx + r * std::cos(radians)), static_cast<float>(kKnobY - r * std::sin(radians)));
}

void drawKnob(const Painter& painter, const EditorWindow& window, int k, const wchar_t* title,
              const wchar_t* subtitle)
{
    const KnobStyle& style = kKnobStyles[k];
    const float cx = knobCentreX(k);
    // The knob index doubles as the parameter id, so knob k reads parameter k and its bounds from
    // kParamMin and kParamMax.
    const uint32_t id = static_cast<uint32_t>(k);

    drawText(painter, title, RectF(cx - 80.0f, 169.0f, 160.0f, 21.0f), 13.0f, kLabelColour, false);
    drawText(painter, subtitle, RectF(cx - 80.0f, 193.0f, 160.0f, 14.0f), 8.0f, kDimColour, false);

    const float min = kParamMin[id];
    const float max = kParamMax[id];
    const float value = window.bridge.getPlainValue(window.bridge.context, id);
    const float angle = knobAngle(value, min, max);

    GpPen* tickPen = nullptr;
    GdipCreatePen1(kLabelColour, 1.0f, UnitWorld, &tickPen);
    for (int j = 0; j <= 10; ++j) {
        // Eleven ticks 27 degrees apart run from 225 down to -45, 270 degrees in all.
        const float tickAngle = 225.0f - 27.0f * static_cast<float>(j);
        // Ticks 0, 5 and 10, the two ends and the middle at 90, reach out to 54 instead of 50.
        const float outer = (j == 0 || j == 5 || j == 10) ? 54.0f : 50.0f;
        drawLine(painter, tickPen, polarPoint(cx, kKnobY, 46.0f, tickAngle), polarPoint(cx, kKnobY, outer, tickAngle));
    }

    GpSolidFill* shadow = nullptr;
    GdipCreateSolidFill(0xD2040404, &shadow);
    // The shadow is 78 across, centred at (cx, 269): one unit larger in radius than the body and
    // four units lower, so it shows mostly below the body.
    GdipFillEllipse(painter.graphics, shadow, cx - 39.0f, 230.0f, 78.0f, 78.0f);

    const PointF bodyTop(cx, 227.0f);
    const PointF bodyBottom(cx, 303.0f);
    GpLineGradient* body = nullptr;
    GdipCreateLineBrush(&bodyTop, &bodyBottom, 0xFF3D3D3D, 0xFF0E0E0E, WrapModeTile, &body);
    // The body is 76 across, centred on (cx, 265), the knob row.
    GdipFillEllipse(painter.graphics, body, cx - 38.0f, 227.0f, 76.0f, 76.0f);

    GpPen* gripPen = nullptr;
    GdipCreatePen1(0xFF060606, 2.0f, UnitWorld, &gripPen);
    for (int i = 0; i < 32; ++i)
        drawLine(painter, gripPen, spokePoint(cx, 32.0f, i), spokePoint(cx, 37.0f, i));

    const PointF capFrom(cx - 20.0f, 238.0f);
    const PointF capTo(cx + 20.0f, 292.0f);
    GpLineGradient* cap = nullptr;
    GdipCreateLineBrush(&capFrom, &capTo, 0xFFB0A896, 0xFF4A4740, WrapModeTile, &cap);
    // The cap is 54 across, also centred on (cx, 265), with its ramp running diagonally across it.
    GdipFillEllipse(painter.graphics, cap, cx - 27.0f, 238.0f, 54.0f, 54.0f);

    GpPen* ringPen = nullptr;
    GdipCreatePen1(0x1ECCCCCC, 0.5f, UnitWorld, &ringPen);
    static const float kRingDiameters[] = {48.0f, 41.0f, 34.0f, 27.0f, 20.0f};
    for (const float diameter : kRingDiameters) {
        const float radius = diameter * 0.5f;
        // Five faint rings centred on (cx, 265), their diameters 7 apart.
        GdipDrawEllipse(painter.graphics, ringPen, cx - radius, kKnobY - radius, diameter, diameter);
    }

    GpPen* pointerPen = nullptr;
    GdipCreatePen1(kLabelColour, 3.0f, UnitWorld, &pointerPen);
    // The pointer spans radius 28 to 36, from just outside the cap's 27 into the grip spokes at 32
    // to 37.
    drawLine(painter, pointerPen, polarPoint(cx, kKnobY, 28.0f, angle), polarPoint(cx, kKnobY, 36.0f, angle));

    wchar_t minText[16];
    wchar_t maxText[16];
    wchar_t valueText[32];
    swprintf(minText, 16, style.minFormat, static_cast<double>(min));
    swprintf(maxText, 16, style.maxFormat, static_cast<double>(max));
    swprintf(valueText, 32, style.valueFormat, static_cast<double>(value));
    drawText(painter, minText, RectF(cx - 62.0f, 304.0f, 28.0f, 14.0f), 9.0f, kDimColour, false);
    drawText(painter, maxText, RectF(cx + 34.0f, 304.0f, 29.0f, 14.0f), 9.0f, kDimColour, false);

    drawPanel(painter, RectF(cx - 42.0f, 317.0f, 84.0f, 25.0f), 36, 20);
    drawText(painter, valueText, RectF(cx - 42.0f, 319.0f, 84.0f, 21.0f), 13.0f, kLabelColour, false);

    GpPen* focusPen = nullptr;
    // The mark needs both keyboard focus on the editor and focusControl equal to this knob;
    // focusControl 4 matches none of knobs 0 to 3, so it gets no mark.
    if (GetFocus() == window.hwnd && window.focusControl == k) {
        GdipCreatePen1(0xFFE8A64A, 1.0f, UnitWorld, &focusPen);
        GdipDrawRectangle(painter.graphics, focusPen, cx - 63.0f, 207.0f, 126.0f, 137.0f);
    }

    // focusPen exists only when the mark was drawn, so it is deleted only then; the other pens and
    // brushes are released together after the last draw that uses them.
    if (focusPen)
        GdipDeletePen(focusPen);
    GdipDeletePen(pointerPen);
    GdipDeletePen(ringPen);
    GdipDeleteBrush(cap);
    GdipDeletePen(gripPen);
    GdipDeleteBrush(body);
    GdipDeleteBrush(shadow);
    GdipDeletePen(tickPen);

    // A divider at cx + 95 falls halfway to the next knob, 190 away, so only the first three knobs
    // draw one.
    if (k < 3) {
        GpPen* dividerPen = nullptr;
        GdipCreatePen1(0x21848484, 1.0f, UnitWorld, &dividerPen);
        GdipDrawLine(painter.graphics, dividerPen, cx + 95.0f, 178.0f, cx + 95.0f, 335.0f);
        GdipDeletePen(dividerPen);
    }
}

void drawKnobRow(const Painter& painter, const EditorWindow& window)
{
    // The fourth knob's captions follow what the output acts on.
    const bool harmonicsTitle =
        window.bridge.getPlainValue(window.bridge.context, kOutputAffectsHarmonicsOnly) >= 0.5f;
    // Both captions follow the same switch as the fourth toggle, with the same 0.5 threshold as
    // switchOn.
    const bool harmonicsSubtitle =
        window.bridge.getPlainValue(window.bridge.context, kOutputAffectsHarmonicsOnly) >= 0.5f;
    for (int k = 0; k < 4; ++k) {
        const wchar_t* title = kKnobStyles[k].title;
        const wchar_t* subtitle = kKnobStyles[k].subtitle;
        if (k == 3) {
            title = harmonicsTitle ? L"HARMONICS" : L"OUTPUT";
            subtitle = harmonicsSubtitle ? L"HARMONIC LEVEL" : L"MASTER LEVEL";
        }
        drawKnob(painter, window, k, title, subtitle);
    }
}

} // namespace

// Paints into an offscreen bitmap, then copies it to dc in one draw, so dc receives only finished
// pixels.
void paintPanelOracle(const vk::EditorWindow& window, HDC dc, LONG width, LONG height)
{
    // A bitmap cannot have zero or negative size, so such a request paints nothing and leaves dc
    // untouched.
    if (width <= 0 || height <= 0)
        return;
    GpBitmap* bitmap = nullptr;
    // Stride 0 with no scan buffer lets GDI+ allocate the pixels; on failure bitmap stays null and
    // nothing is painted.
    GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap);
    if (!bitmap)
        return;
    // Only the graphics member is filled here; the drawing helpers reach the bitmap through
    // painter.graphics.
    Painter painter = {nullptr, nullptr, nullptr};
    GdipGetImageGraphicsContext(bitmap, &painter.graphics);
    // The tests compare these pixels exactly, so changing either mode changes what every faster
    // paint must match.
    GdipSetSmoothingMode(painter.graphics, SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(painter.graphics, TextRenderingHintAntiAliasGridFit);
    // panelScale gives per-axis factors for the client size; prepended to the world transform,
    // every 880x520 layout coordinate below lands scaled on the client.
    const vk::PanelScale scale = vk::panelScale(width, height);
    GdipScaleWorldTransform(painter.graphics, scale.x, scale.y, MatrixOrderPrepend);

    // The call order sets depth: each call draws over those before it, so the background goes
    // first and the footer last.
    drawBackground(painter);
    drawFrameAndTitles(painter);
    drawMeter(painter, window.inputMeter, kMeterFaceX[0], L"INPUT");
    drawMeter(painter, window.outputMeter, kMeterFaceX[1], L"OUTPUT");
    drawKnobRow(painter, window);
    drawToggleRows(painter, window);
    drawMixRow(painter, window);
    drawFooter(painter);

    GpGraphics* target = nullptr;
    GdipCreateFromHDC(dc, &target);
    // target keeps the default transform, so the finished bitmap lands at the origin of dc.
    GdipDrawImageI(target, bitmap, 0, 0);
    GdipDeleteGraphics(target);
    // The bitmap's graphics is deleted before the bitmap is disposed.
    GdipDeleteGraphics(painter.graphics);
    GdipDisposeImage(bitmap);
}

} // namespace oracle
