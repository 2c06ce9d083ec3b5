// The drawing context of one paint and the drawing operations the panel is
// built from: a bevel panel, a line of text, a toggle button and a VU meter.
// Everything is drawn in logical panel units; the paint's world transform maps
// them onto the client area, pens (world units) and fonts (pixels) included.
// Every GDI+ object but the kept fonts lives within one call.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>

namespace vk {

// The fonts of the panel's texts by size, looked up once and kept while the
// editor keeps its layers: a lookup of the family costs as much as a third
// of drawing a text.
struct PanelFonts {
    static constexpr int kCapacity = 8; // the panel's texts have seven sizes
    bool lookedUp;
    Gdiplus::GpFontFamily* family; // null where no family was found
    int count;
    float sizes[kCapacity];
    Gdiplus::GpFont* fonts[kCapacity];
};
void releasePanelFonts(PanelFonts& fonts);

// The graphics of the bitmap of the paint in progress, and the fonts kept for
// it, if any; without them every text looks its font up anew. Where what is
// drawn is kept, `failed` is set when any call that draws, or sets up a
// drawing, does not succeed, since its pixels may be missing.
struct Painter {
    Gdiplus::GpGraphics* graphics;
    PanelFonts* fonts;
    bool* failed;

    void check(Gdiplus::GpStatus status) const
    {
        if (status != Gdiplus::Ok && failed)
            *failed = true;
    }
};

using Argb = uint32_t;

// The opaque grey whose red, green and blue are all g.
constexpr Argb greyLevel(uint8_t g) { return 0xFF000000u | (static_cast<Argb>(g) * 0x010101u); }

// The point at radius r and angle degrees (counter-clockwise from the positive
// x axis, on screen) around (cx, cy), computed in double precision.
Gdiplus::PointF polarPoint(float cx, float cy, float r, float degrees);

// A knob's pointer angle in degrees: 225 at the minimum, 90 in the middle,
// -45 at the maximum; the value is not clamped.
float knobAngle(float value, float min, float max);

// The VU meter's readout: the level in dB (-160 for silence) and its text.
struct MeterReading {
    float dB;
    wchar_t text[32];
};
MeterReading meterReading(float level);
// The needle's place on the scale, 0 (-24 dB) to 1 (+3 dB).
float needlePosition(float dB);
// The angle of a scale position p: 145 degrees at 0, 35 at 1.
float meterAngle(float p);

// All that a VU meter shows of its level: the needle's place on the scale, the
// readout and whether the readout is in the warning colour (0 dB and above).
struct MeterFace {
    float needle;
    bool red;
    wchar_t readout[32];
};
MeterFace meterFace(float level);

void drawPanel(const Painter& painter, const Gdiplus::RectF& rect, uint8_t topGrey, uint8_t bottomGrey);
void drawText(const Painter& painter, const wchar_t* text, const Gdiplus::RectF& layout, float size, Argb colour,
              bool leftAligned);
void drawToggle(const Painter& painter, const Gdiplus::RectF& rect, const wchar_t* label, bool lit);
// A VU meter whose face starts at x0, in its drawing order: the face (housing,
// scale, "VU" and label), which no level changes, then the readout and the
// needle of a level, then the needle's pivot over them.
void drawMeterFace(const Painter& painter, float x0, const wchar_t* label);
void drawMeterReadout(const Painter& painter, const MeterFace& face, float x0);
void drawMeterNeedle(const Painter& painter, const MeterFace& face, float x0);
void drawMeterPivot(const Painter& painter, float x0);

} // namespace vk
