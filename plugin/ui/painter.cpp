/*
 * Implements the panel's drawing primitives and the arithmetic behind the knobs and VU meters.
 * Every GDI+ object except the kept fonts is created and deleted within one call, and each status
 * that bears on pixels passes through Painter::check. Text gets its font from keptFont, which
 * fills the caller's PanelFonts cache on first use; without a cache, drawText finds a family and
 * makes a font for each string. The meter functions form a chain: meterReading turns a level into
 * dB and text, needlePosition maps dB onto 0 to 1, meterAngle maps that onto 145 to 35 degrees,
 * and polarPoint turns an angle into a point.
 */
#include "painter.h"

#include <cmath>
#include <cwchar>

namespace vk {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr Argb kOutlineColour = 0xFF101010;
constexpr Argb kInkColour = 0xFF31261C;
constexpr Argb kRedColour = 0xFFCC6E47;
// A minus sign, infinity, then the unit; it fits the 32-character readout buffers it is copied
// into.
constexpr wchar_t kMinusInfinity[] = L"\u2212\u221E dB";

// The panel's font, then sans-serif families for where it is missing: Wine
// has no "Segoe UI", and its prefixes differ in what they offer instead
// (Wine's own Tahoma, or the system's Liberation Sans or DejaVu Sans).
constexpr const wchar_t* kFontFamilies[] = {L"Segoe UI", L"Tahoma", L"Liberation Sans", L"DejaVu Sans"};

// Silence and anything quieter than this reads minus infinity.
constexpr double kSilentLevel = 1e-8;
// Readings below this keep their true dB but show minus infinity as text; the needle clamps such
// values to 0 anyway.
constexpr float kLowestShownDb = -90.0f;
// The dB recorded for silence; 20 log10(1e-8) is also -160, so both branches of meterReading meet
// at the threshold.
constexpr float kSilenceDb = -160.0f;

void fillEllipse(const Painter& painter, Argb colour, float x, float y, float w, float h)
{
    GpSolidFill* brush = nullptr;
    painter.check(GdipCreateSolidFill(colour, &brush));
    painter.check(GdipFillEllipse(painter.graphics, brush, x, y, w, h));
    GdipDeleteBrush(brush);
}

void drawLine(const Painter& painter, GpPen* pen, const PointF& from, const PointF& to)
{
    painter.check(GdipDrawLine(painter.graphics, pen, from.X, from.Y, to.X, to.Y));
}

// p is the tick's scale position from 0 to 1, as needlePosition gives it.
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

// The first of the families that the system has, or null. A lookup that
// fails for another reason than a missing family is noted: a later family
// would draw other pixels.
GpFontFamily* findFamily(const Painter& painter)
{
    // Families are tried in order, and the caller owns the family returned and must delete it.
    for (const wchar_t* name : kFontFamilies) {
        GpFontFamily* family = nullptr;
        const GpStatus status = GdipCreateFontFamilyFromName(name, nullptr, &family);
        if (status == Ok && family)
            return family;
        if (status != FontFamilyNotFound) {
            // A call that reports Ok but yields no family is noted as a generic error.
            painter.check(status == Ok ? GenericError : status);
            return nullptr;
        }
    }
    return nullptr;
}

// The kept font of the size, made at its first use; null when there is no
// family or no room.
GpFont* keptFont(const Painter& painter, PanelFonts& fonts, float size)
{
    // The lookup runs once per cache even when it finds nothing, so the families are not searched
    // again until releasePanelFonts resets the cache.
    if (!fonts.lookedUp) {
        fonts.family = findFamily(painter);
        fonts.lookedUp = true;
    }
    if (!fonts.family)
        return nullptr;
    // Sizes are compared exactly, and each distinct size takes one slot.
    for (int i = 0; i < fonts.count; ++i)
        if (fonts.sizes[i] == size)
            return fonts.fonts[i];
    // A full cache yields null, and drawText then makes and deletes a font of its own.
    if (fonts.count == PanelFonts::kCapacity)
        return nullptr;
    GpFont* font = nullptr;
    // A failed creation is neither cached nor reported here: the next text of this size tries
    // again, and drawText's own attempt reports the failure.
    if (GdipCreateFont(fonts.family, size, FontStyleRegular, UnitPixel, &font) != Ok || !font)
        return nullptr;
    fonts.sizes[fonts.count] = size;
    fonts.fonts[fonts.count++] = font;
    return font;
}

} // namespace

void releasePanelFonts(PanelFonts& fonts)
{
    for (int i = 0; i < fonts.count; ++i)
        GdipDeleteFont(fonts.fonts[i]);
    if (fonts.family)
        GdipDeleteFontFamily(fonts.family);
    // Resetting to the zero state clears lookedUp and count, so the next keptFont searches the
    // families again.
    fonts = PanelFonts{};
}

PointF polarPoint(float cx, float cy, float r, float degrees)
{
    // Example: 90 degrees with r 10 gives (cx, cy - 10), straight above the centre, because screen
    // y grows downward.
    const double radians = static_cast<double>(degrees) * kPi / 180.0;
    const double x = static_cast<double>(cx) + static_cast<double>(r) * std::cos(radians);
    const double y = static_cast<double>(cy) - static_cast<double>(r) * std::sin(radians);
    return PointF(static_cast<float>(x), static_cast<float>(y));
}

// Example: a value three quarters of the way up its range gives 225 - 202.5 = 22.5 degrees.
float knobAngle(float value, float min, float max) { return 225.0f + ((value - min) * -270.0f) / (max - min); }

MeterReading meterReading(float level)
{
    MeterReading reading;
    // Negative levels fail this test and, like NaN, take the silent branch.
    if (static_cast<double>(level) > kSilentLevel) {
        // Example: a level of 0.5 gives about -6.02 dB and the text "-6.0 dB"; a level of 1e-5
        // gives -100 dB, below -90, so the text reads minus infinity.
        reading.dB = 20.0f * log10f(level);
        if (reading.dB < kLowestShownDb)
            wcscpy(reading.text, kMinusInfinity);
        else
            swprintf(reading.text, 32, L"%+.1f dB", static_cast<double>(reading.dB));
    } else {
        // Also a level that is not a number.
        reading.dB = kSilenceDb;
        wcscpy(reading.text, kMinusInfinity);
    }
    return reading;
}

float needlePosition(float dB)
{
    // Example: -24 dB gives 0 and +3 dB gives 1; -6 dB gives 18/27, about 0.67, and silence's -160
    // clamps to 0.
    float t = (dB + 24.0f) / 27.0f;
    if (t > 1.0f)
        t = 1.0f;
    if (t < 0.0f)
        t = 0.0f;
    return t;
}

// Example: p 0.5 gives 90 degrees, straight up from the pivot.
float meterAngle(float p) { return 145.0f - 110.0f * p; }

MeterFace meterFace(float level)
{
    const MeterReading reading = meterReading(level);
    MeterFace face;
    face.needle = needlePosition(reading.dB);
    // The warning colour starts at exactly 0 dB, the scale's first red tick.
    face.red = reading.dB >= 0.0f;
    wcscpy(face.readout, reading.text);
    return face;
}

void drawPanel(const Painter& painter, const RectF& rect, uint8_t topGrey, uint8_t bottomGrey)
{
    const PointF top(rect.X, rect.Y);
    const PointF bottom(rect.X, rect.Y + rect.Height);
    GpLineGradient* brush = nullptr;
    // A vertical gradient from the rectangle's top edge to its bottom; the 1-unit outline is then
    // drawn over the fill's edge and reaches half a unit outside the rectangle.
    painter.check(GdipCreateLineBrush(&top, &bottom, greyLevel(topGrey), greyLevel(bottomGrey), WrapModeTile, &brush));
    painter.check(GdipFillRectangle(painter.graphics, brush, rect.X, rect.Y, rect.Width, rect.Height));
    GpPen* pen = nullptr;
    painter.check(GdipCreatePen1(kOutlineColour, 1.0f, UnitWorld, &pen));
    painter.check(GdipDrawRectangle(painter.graphics, pen, rect.X, rect.Y, rect.Width, rect.Height));
    GdipDeletePen(pen);
    GdipDeleteBrush(brush);
}

void drawText(const Painter& painter, const wchar_t* text, const RectF& layout, float size, Argb colour,
              bool leftAligned)
{
    // ownFont marks a font made here, which must be deleted after drawing; a kept font belongs to
    // PanelFonts and is left alone.
    GpFont* font = painter.fonts ? keptFont(painter, *painter.fonts, size) : nullptr;
    const bool ownFont = !font;
    if (ownFont) {
        if (GpFontFamily* family = findFamily(painter)) {
            painter.check(GdipCreateFont(family, size, FontStyleRegular, UnitPixel, &font));
            GdipDeleteFontFamily(family);
        }
    }
    // Without any of the families there is no font, and the string draws nothing.
    if (!font)
        return;
    GpSolidFill* brush = nullptr;
    painter.check(GdipCreateSolidFill(colour, &brush));
    GpStringFormat* format = nullptr;
    // Text is centred unless leftAligned, centred vertically, and kept on one line; the length -1
    // means the text is null-terminated.
    painter.check(GdipCreateStringFormat(0, 0, &format));
    painter.check(GdipSetStringFormatAlign(format, leftAligned ? StringAlignmentNear : StringAlignmentCenter));
    painter.check(GdipSetStringFormatLineAlign(format, StringAlignmentCenter));
    painter.check(GdipSetStringFormatFlags(format, StringFormatFlagsNoWrap));
    painter.check(GdipDrawString(painter.graphics, text, -1, font, &layout, format, brush));
    GdipDeleteStringFormat(format);
    GdipDeleteBrush(brush);
    if (ownFont)
        GdipDeleteFont(font);
}

void drawToggle(const Painter& painter, const RectF& rect, const wchar_t* label, bool lit)
{
    // A lit button has the darker top, as if pressed in.
    drawPanel(painter, rect, lit ? 49 : 71, 29);
    // The indicator dot is 6 units across, 10 units in from the left and centred vertically; the
    // label starts 23 units in and stops 5 short of the right edge.
    fillEllipse(painter, lit ? 0xFFE8A64A : 0xFF40331E, rect.X + 10.0f, rect.Y + rect.Height * 0.5f - 3.0f, 6.0f,
                6.0f);
    drawText(painter, label, RectF(rect.X + 23.0f, rect.Y, rect.Width - 28.0f, rect.Height), 10.0f,
             lit ? 0xFFE6D9BA : 0xFFA69E8C, false);
}

void drawMeterFace(const Painter& painter, float x0, const wchar_t* label)
{
    // The needle's pivot lies 90 units right of x0 at y 121, near the face's lower edge, so the
    // scale is an arc above it.
    const float cx = x0 + 90.0f;
    const float cy = 121.0f;

    drawPanel(painter, RectF(x0 - 4.0f, 25.0f, 189.0f, 116.0f), 21, 75);

    const PointF faceTop(x0, 29.0f);
    const PointF faceBottom(x0, 137.0f);
    GpLineGradient* face = nullptr;
    painter.check(GdipCreateLineBrush(&faceTop, &faceBottom, 0xFFBD9E6B, 0xFFF0D99E, WrapModeTile, &face));
    painter.check(GdipFillRectangle(painter.graphics, face, x0 + 3.0f, 32.0f, 175.0f, 102.0f));
    GdipDeleteBrush(face);

    GpPen* arcPen = nullptr;
    painter.check(GdipCreatePen1(kInkColour, 0.8f, UnitWorld, &arcPen));
    // A circle of radius 69 round the pivot. GDI+ sweeps clockwise, so 215 to 325 degrees here is
    // 145 down to 35 degrees in meterAngle's counter-clockwise terms.
    painter.check(GdipDrawArc(painter.graphics, arcPen, cx - 69.0f, 52.0f, 138.0f, 138.0f, 215.0f, 110.0f));
    GdipDeletePen(arcPen);

    for (const MeterTick& tick : kMeterTicks) {
        const float angle = meterAngle(tick.p);
        GpPen* tickPen = nullptr;
        painter.check(GdipCreatePen1(tick.colour, 1.3f, UnitWorld, &tickPen));
        // Each tick crosses the arc, running from radius 64 to 73, and its label is centred at
        // radius 82 in a 26 by 12 box.
        drawLine(painter, tickPen, polarPoint(cx, cy, 64.0f, angle), polarPoint(cx, cy, 73.0f, angle));
        GdipDeletePen(tickPen);
        const PointF at = polarPoint(cx, cy, 82.0f, angle);
        drawText(painter, tick.label, RectF(at.X - 13.0f, at.Y - 6.0f, 26.0f, 12.0f), 8.0f, tick.colour, false);
    }

    GpPen* redPen = nullptr;
    painter.check(GdipCreatePen1(kRedColour, 2.5f, UnitWorld, &redPen));
    // The thick red arc covers 313 to 325 degrees clockwise, which is 47 down to 35 degrees
    // counter-clockwise. That is p from about 0.89 (0 dB) to 1 (+3 dB).
    painter.check(GdipDrawArc(painter.graphics, redPen, cx - 69.0f, 52.0f, 138.0f, 138.0f, 313.0f, 12.0f));
    GdipDeletePen(redPen);

    drawText(painter, L"VU", RectF(x0 + 68.0f, 73.0f, 45.0f, 24.0f), 19.0f, kInkColour, false);
    // The label is left-aligned at the face's lower left; drawMeterReadout fills the matching box
    // at the lower right.
    drawText(painter, label, RectF(x0 + 10.0f, 116.0f, 77.0f, 13.0f), 9.0f, kInkColour, true);
}

void drawMeterReadout(const Painter& painter, const MeterFace& face, float x0)
{
    drawText(painter, face.readout, RectF(x0 + 92.0f, 116.0f, 77.0f, 13.0f), 9.0f, face.red ? kRedColour : kInkColour,
             false);
}

void drawMeterNeedle(const Painter& painter, const MeterFace& face, float x0)
{
    const float cx = x0 + 90.0f;
    const float cy = 121.0f;
    GpPen* needlePen = nullptr;
    painter.check(GdipCreatePen1(0xFF3D1F14, 1.4f, UnitWorld, &needlePen));
    const PointF pivot(cx, cy);
    // The needle reaches radius 75, past the arc at 69 and the ticks' outer ends at 73.
    drawLine(painter, needlePen, pivot, polarPoint(cx, cy, 75.0f, meterAngle(face.needle)));
    GdipDeletePen(needlePen);
}

void drawMeterPivot(const Painter& painter, float x0)
{
    const float cx = x0 + 90.0f;
    // A 6-unit disc centred on the pivot at (cx, 121), drawn after the needle so that it covers
    // the needle's root.
    fillEllipse(painter, 0xFF242424, cx - 3.0f, 118.0f, 6.0f, 6.0f);
}

} // namespace vk
