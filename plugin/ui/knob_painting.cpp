/*
 * Registers the four knobs of the row as panel elements and holds the functions that draw them.
 * addKnobRow places knob k at x = 153 + 190k, with every knob centred at y 265. For each knob it
 * adds draw functions together with rectangles that bound their pixels. Each element is tagged as
 * still or as one of the knob's moving parts: pointer, value, focus mark, and the fourth knob's
 * captions. Each draw function gets the panel state and the knob index as its arg, and uses that
 * index into kKnobStyles and the parameter ranges, so k must be 0 to 3. Every GDI+ status that
 * bears on pixels passes through Painter::check.
 */
#include "knob_painting.h"

#include <cmath>
#include <cwchar>

#include "parameters.h"

namespace vk {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The vertical centre shared by every knob's scale, grip, rings and pointer: the body from 227 to
// 303 and the cap from 238 to 292 are both centred on it.
constexpr float kKnobY = 265.0f;

constexpr Argb kLabelColour = 0xFFE6D9BA;
constexpr Argb kDimColour = 0xFFA69E8C;

// Per-knob texts: the two captions, and swprintf formats for the range labels and the value
// readout, each taking one double.
struct KnobStyle {
    const wchar_t* title;
    const wchar_t* subtitle;
    const wchar_t* minFormat;
    const wchar_t* maxFormat;
    const wchar_t* valueFormat;
};

// Indexed by knob number; drawCaptions replaces the fourth entry's captions at draw time. Example:
// a value of 6 on the first knob reads "+6.0 dB", and 40 on the second reads "40 %".
constexpr KnobStyle kKnobStyles[4] = {
    {L"INPUT", L"INPUT LEVEL", L"%.0f", L"+%.0f", L"%+.1f dB"},
    {L"SECOND", L"EVEN HARMONICS", L"%.0f", L"%.0f", L"%.0f %%"},
    {L"THIRD", L"ODD HARMONICS", L"%.0f", L"%.0f", L"%.0f %%"},
    {L"OUTPUT", L"MASTER LEVEL", L"%.0f", L"+%.0f", L"%+.1f dB"},
};

// Knobs sit 190 units apart, so k from 0 to 3 gives centres at 153, 343, 533 and 723.
float knobCentreX(int k) { return 153.0f + 190.0f * static_cast<float>(k); }

// The grip's spokes are laid out in radians, not degrees.
PointF spokePoint(float cx, float r, int i)
{
    // Steps of pi/16 space 32 spokes evenly round the full circle; y is subtracted so that angles
    // turn counter-clockwise on screen, as in polarPoint.
    const double radians = static_cast<double>(i) * kPi / 16.0;
    return PointF(static_cast<float>(cx + r * std::cos(radians)), static_cast<float>(kKnobY - r * std::sin(radians)));
}

void line(const Painter& painter, GpPen* pen, const PointF& from, const PointF& to)
{
    painter.check(GdipDrawLine(painter.graphics, pen, from.X, from.Y, to.X, to.Y));
}

// The fourth knob's captions follow what the output acts on.
void drawCaptions(const Painter& painter, const PanelState& state, int k)
{
    const float cx = knobCentreX(k);
    const wchar_t* title = kKnobStyles[k].title;
    const wchar_t* subtitle = kKnobStyles[k].subtitle;
    // harmonicsCaptions decides the text, and addKnobRow registers this knob's captions under
    // kOutputCaptionsPart, so they are redrawn when that part changes.
    if (k == 3) {
        title = harmonicsCaptions(state) ? L"HARMONICS" : L"OUTPUT";
        subtitle = harmonicsCaptions(state) ? L"HARMONIC LEVEL" : L"MASTER LEVEL";
    }
    drawText(painter, title, RectF(cx - 80.0f, 169.0f, 160.0f, 21.0f), 13.0f, kLabelColour, false);
    drawText(painter, subtitle, RectF(cx - 80.0f, 193.0f, 160.0f, 14.0f), 8.0f, kDimColour, false);
}

void drawTicks(const Painter& painter, const PanelState&, int k)
{
    const float cx = knobCentreX(k);
    GpPen* tickPen = nullptr;
    painter.check(GdipCreatePen1(kLabelColour, 1.0f, UnitWorld, &tickPen));
    // Eleven ticks 27 degrees apart, from 225 down to -45, the same 270-degree sweep that
    // knobAngle gives the pointer; the two ends and the middle (j 0, 5 and 10) reach out to 54
    // instead of 50.
    for (int j = 0; j <= 10; ++j) {
        const float tickAngle = 225.0f - 27.0f * static_cast<float>(j);
        const float outer = (j == 0 || j == 5 || j == 10) ? 54.0f : 50.0f;
        line(painter, tickPen, polarPoint(cx, kKnobY, 46.0f, tickAngle), polarPoint(cx, kKnobY, outer, tickAngle));
    }
    GdipDeletePen(tickPen);
}

// Shadow, body, grip, cap and rings.
void drawBody(const Painter& painter, const PanelState&, int k)
{
    const float cx = knobCentreX(k);
    GpSolidFill* shadow = nullptr;
    // A translucent dark disc, 3 units lower and 2 wider than the body, so it shows below and
    // around it.
    painter.check(GdipCreateSolidFill(0xD2040404, &shadow));
    painter.check(GdipFillEllipse(painter.graphics, shadow, cx - 39.0f, 230.0f, 78.0f, 78.0f));
    GdipDeleteBrush(shadow);

    const PointF bodyTop(cx, 227.0f);
    const PointF bodyBottom(cx, 303.0f);
    GpLineGradient* body = nullptr;
    // The gradient runs from lighter at the body's top edge to darker at its bottom.
    painter.check(GdipCreateLineBrush(&bodyTop, &bodyBottom, 0xFF3D3D3D, 0xFF0E0E0E, WrapModeTile, &body));
    painter.check(GdipFillEllipse(painter.graphics, body, cx - 38.0f, 227.0f, 76.0f, 76.0f));
    GdipDeleteBrush(body);

    GpPen* gripPen = nullptr;
    painter.check(GdipCreatePen1(0xFF060606, 2.0f, UnitWorld, &gripPen));
    // Thirty-two 2-unit notches between radii 32 and 37, just inside the body's radius of 38.
    for (int i = 0; i < 32; ++i)
        line(painter, gripPen, spokePoint(cx, 32.0f, i), spokePoint(cx, 37.0f, i));
    GdipDeletePen(gripPen);

    const PointF capFrom(cx - 20.0f, 238.0f);
    const PointF capTo(cx + 20.0f, 292.0f);
    GpLineGradient* cap = nullptr;
    // A diagonal gradient from the cap's upper left to its lower right.
    painter.check(GdipCreateLineBrush(&capFrom, &capTo, 0xFFB0A896, 0xFF4A4740, WrapModeTile, &cap));
    painter.check(GdipFillEllipse(painter.graphics, cap, cx - 27.0f, 238.0f, 54.0f, 54.0f));
    GdipDeleteBrush(cap);

    GpPen* ringPen = nullptr;
    // Faint concentric circles on the cap, all centred on the knob.
    painter.check(GdipCreatePen1(0x1ECCCCCC, 0.5f, UnitWorld, &ringPen));
    static const float kRingDiameters[] = {48.0f, 41.0f, 34.0f, 27.0f, 20.0f};
    for (const float diameter : kRingDiameters) {
        const float radius = diameter * 0.5f;
        painter.check(GdipDrawEllipse(painter.graphics, ringPen, cx - radius, kKnobY - radius, diameter, diameter));
    }
    GdipDeletePen(ringPen);
}

void drawPointer(const Painter& painter, const PanelState& state, int k)
{
    const float cx = knobCentreX(k);
    // The value maps linearly onto the ticks' sweep, from 225 to -45 degrees, and the pointer is a
    // short thick stroke between radii 28 and 36.
    const float angle = knobAngle(state.values[k], kParamMin[k], kParamMax[k]);
    GpPen* pointerPen = nullptr;
    painter.check(GdipCreatePen1(kLabelColour, 3.0f, UnitWorld, &pointerPen));
    line(painter, pointerPen, polarPoint(cx, kKnobY, 28.0f, angle), polarPoint(cx, kKnobY, 36.0f, angle));
    GdipDeletePen(pointerPen);
}

void drawRangeLabels(const Painter& painter, const PanelState&, int k)
{
    const float cx = knobCentreX(k);
    wchar_t minText[16];
    wchar_t maxText[16];
    // The bounds print with the knob's formats into 16-character buffers; the level knobs' maxima
    // carry a literal plus sign.
    swprintf(minText, 16, kKnobStyles[k].minFormat, static_cast<double>(kParamMin[k]));
    swprintf(maxText, 16, kKnobStyles[k].maxFormat, static_cast<double>(kParamMax[k]));
    drawText(painter, minText, RectF(cx - 62.0f, 304.0f, 28.0f, 14.0f), 9.0f, kDimColour, false);
    drawText(painter, maxText, RectF(cx + 34.0f, 304.0f, 29.0f, 14.0f), 9.0f, kDimColour, false);
}

void drawValueBox(const Painter& painter, const PanelState&, int k)
{
    // A recessed box, grey 36 at the top shading to 20 at the bottom.
    drawPanel(painter, RectF(knobCentreX(k) - 42.0f, 317.0f, 84.0f, 25.0f), 36, 20);
}

void drawValue(const Painter& painter, const PanelState& state, int k)
{
    wchar_t valueText[32];
    swprintf(valueText, 32, kKnobStyles[k].valueFormat, static_cast<double>(state.values[k]));
    drawText(painter, valueText, RectF(knobCentreX(k) - 42.0f, 319.0f, 84.0f, 21.0f), 13.0f, kLabelColour, false);
}

void drawFocusMark(const Painter& painter, const PanelState& state, int k)
{
    // When focusMarkOn says no, nothing is drawn, so a redraw of this part leaves only the still
    // layer beneath it.
    if (!focusMarkOn(state, k))
        return;
    GpPen* focusPen = nullptr;
    painter.check(GdipCreatePen1(0xFFE8A64A, 1.0f, UnitWorld, &focusPen));
    // A 1-unit outline round the knob's captions, scale, range labels and value box, from y 207 to
    // 344.
    painter.check(GdipDrawRectangle(painter.graphics, focusPen, knobCentreX(k) - 63.0f, 207.0f, 126.0f, 137.0f));
    GdipDeletePen(focusPen);
}

void drawDivider(const Painter& painter, const PanelState&, int k)
{
    // Halfway to the next knob centre: 190 / 2 = 95.
    const float x = knobCentreX(k) + 95.0f;
    GpPen* dividerPen = nullptr;
    painter.check(GdipCreatePen1(0x21848484, 1.0f, UnitWorld, &dividerPen));
    painter.check(GdipDrawLine(painter.graphics, dividerPen, x, 178.0f, x, 335.0f));
    GdipDeletePen(dividerPen);
}

} // namespace

void addKnobRow(PanelElementList& list)
{
    // Elements are added in drawing order, so the pointer lies over the body, the value over its
    // box, and the focus mark over both.
    for (int k = 0; k < 4; ++k) {
        const float cx = knobCentreX(k);
        list.add(drawCaptions, k, k == 3 ? kOutputCaptionsPart : kStillPart, {{cx - 80.0f, 169.0f, 160.0f, 38.0f}});
        // The square's half-width, 54.5, is the long ticks' outer radius of 54 plus half the
        // 1-unit pen.
        list.add(drawTicks, k, kStillPart, {{cx - 54.5f, 210.5f, 109.0f, 109.0f}});
        // The body's rectangle reaches down to 308 so that it also holds the shadow, which runs
        // from 230 to 308.
        list.add(drawBody, k, kStillPart, {{cx - 39.0f, 227.0f, 78.0f, 81.0f}});
        // The pointer's square ends reach just past radius 36.
        list.add(drawPointer, k, kKnobPointerPart + k, {{cx - 37.0f, 228.0f, 74.0f, 74.0f}});
        list.add(drawRangeLabels, k, kStillPart, {{cx - 62.0f, 304.0f, 28.0f, 14.0f}, {cx + 34.0f, 304.0f, 29.0f, 14.0f}});
        // Half a unit larger on every side than the box, for its 1-unit outline.
        list.add(drawValueBox, k, kStillPart, {{cx - 42.5f, 316.5f, 85.0f, 26.0f}});
        // Pointer, value and focus mark use part numbers offset by k, so a change to one knob
        // redraws only that knob's elements.
        list.add(drawValue, k, kKnobValuePart + k, {{cx - 42.0f, 319.0f, 84.0f, 21.0f}});
        // The mark's four sides, not what they enclose.
        list.add(drawFocusMark, k, kFocusMarkPart + k,
                 {{cx - 63.5f, 206.5f, 127.0f, 1.0f},
                  {cx - 63.5f, 343.5f, 127.0f, 1.0f},
                  {cx - 63.5f, 206.5f, 1.0f, 138.0f},
                  {cx + 62.5f, 206.5f, 1.0f, 138.0f}});
        // Dividers go only between knobs: three of them, to the right of knobs 0 to 2.
        if (k < 3)
            list.add(drawDivider, k, kStillPart, {{cx + 94.5f, 178.0f, 1.0f, 157.0f}});
    }
}

} // namespace vk
