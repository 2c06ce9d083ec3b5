#include "panel_painting.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

#include "dib_surface.h"
#include "editor_window.h"
#include "knob_painting.h"
#include "painter.h"
#include "panel_layers.h"
#include "parameters.h"

namespace vk {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr Argb kLabelColour = 0xFFE6D9BA;
constexpr Argb kDimColour = 0xFFA69E8C;
constexpr Argb kRailColour = 0xFF121212;

// The left edges of the two meter faces, input then output.
constexpr float kMeterFaceX[2] = {426.0f, 634.0f};
const wchar_t* const kMeterLabels[2] = {L"INPUT", L"OUTPUT"};

void fillRect(const Painter& painter, Argb colour, float x, float y, float w, float h)
{
    GpSolidFill* brush = nullptr;
    painter.check(GdipCreateSolidFill(colour, &brush));
    painter.check(GdipFillRectangle(painter.graphics, brush, x, y, w, h));
    GdipDeleteBrush(brush);
}

void line(const Painter& painter, Argb colour, float width, float x1, float y1, float x2, float y2)
{
    GpPen* pen = nullptr;
    painter.check(GdipCreatePen1(colour, width, UnitWorld, &pen));
    painter.check(GdipDrawLine(painter.graphics, pen, x1, y1, x2, y2));
    GdipDeletePen(pen);
}

// An ellipse filled with a gradient from its top to its bottom.
void fillGradientEllipse(const Painter& painter, Argb top, Argb bottom, float x, float y, float w, float h)
{
    const PointF from(x + w * 0.5f, y);
    const PointF to(from.X, y + h);
    GpLineGradient* brush = nullptr;
    painter.check(GdipCreateLineBrush(&from, &to, top, bottom, WrapModeTile, &brush));
    painter.check(GdipFillEllipse(painter.graphics, brush, x, y, w, h));
    GdipDeleteBrush(brush);
}

void drawBackground(const Painter& painter, const PanelState&, int)
{
    const PointF from(0.0f, 0.0f);
    const PointF to(0.0f, 520.0f);
    GpLineGradient* brush = nullptr;
    painter.check(GdipCreateLineBrush(&from, &to, 0xFF222422, 0xFF40403B, WrapModeTile, &brush));
    painter.check(GdipFillRectangle(painter.graphics, brush, 0.0f, 0.0f, 880.0f, 520.0f));
    GdipDeleteBrush(brush);
}

// Faint scan lines: every third one light, the others dark.
void drawScanLines(const Painter& painter, const PanelState&, int)
{
    for (int y = 0; y < 520; ++y) {
        const float fy = static_cast<float>(y);
        line(painter, y % 3 == 0 ? 0x06FFFFFF : 0x09000000, 0.5f, 36.0f, fy, 844.0f, fy);
    }
}

void drawSidePanels(const Painter& painter, const PanelState&, int)
{
    drawPanel(painter, RectF(0.0f, 0.0f, 35.0f, 520.0f), 49, 20);
    drawPanel(painter, RectF(845.0f, 0.0f, 35.0f, 520.0f), 49, 20);
}

void drawScrew(const Painter& painter, float x, float y0)
{
    GpSolidFill* recess = nullptr;
    painter.check(GdipCreateSolidFill(0xFF0B0B0B, &recess));
    painter.check(GdipFillEllipse(painter.graphics, recess, x - 6.0f, y0, 12.0f, 22.0f));
    GdipDeleteBrush(recess);
    fillGradientEllipse(painter, 0xFF767676, 0xFF1E1E1E, x - 5.0f, y0 + 6.0f, 10.0f, 10.0f);
    line(painter, 0xFF000000, 2.0f, x - 3.0f, y0 + 12.5f, x + 3.0f, y0 + 9.5f);
}

void drawScrews(const Painter& painter, const PanelState&, int)
{
    drawScrew(painter, 17.0f, 19.0f);
    drawScrew(painter, 17.0f, 479.0f);
    drawScrew(painter, 863.0f, 19.0f);
    drawScrew(painter, 863.0f, 479.0f);
}

void drawFaceplateOutline(const Painter& painter, const PanelState&, int)
{
    GpPen* outline = nullptr;
    painter.check(GdipCreatePen1(0x647A7A7A, 1.0f, UnitWorld, &outline));
    painter.check(GdipDrawRectangle(painter.graphics, outline, 38.0f, 3.0f, 804.0f, 514.0f));
    GdipDeletePen(outline);
}

void drawRules(const Painter& painter, const PanelState&, int)
{
    line(painter, 0xFF101010, 1.0f, 59.0f, 156.0f, 821.0f, 156.0f);
    line(painter, 0xFF101010, 1.0f, 59.0f, 436.0f, 821.0f, 436.0f);
}

void drawMakerPlate(const Painter& painter, const PanelState&, int)
{
    drawPanel(painter, RectF(65.0f, 25.0f, 185.0f, 24.0f), 41, 23);
    drawText(painter, L"M O R V A N E", RectF(70.0f, 25.0f, 175.0f, 24.0f), 10.0f, kLabelColour, false);
}

void drawTitleBlock(const Painter& painter, const PanelState&, int)
{
    drawText(painter, L"VRESKEL", RectF(64.0f, 82.0f, 340.0f, 35.0f), 32.0f, kLabelColour, true);
    drawText(painter, L"SECOND & THIRD HARMONIC PROCESSOR", RectF(66.0f, 121.0f, 330.0f, 15.0f), 9.0f, kDimColour,
             true);
}

void drawMeterFaceElement(const Painter& painter, const PanelState&, int meter)
{
    drawMeterFace(painter, kMeterFaceX[meter], kMeterLabels[meter]);
}

void drawMeterReadoutElement(const Painter& painter, const PanelState& state, int meter)
{
    drawMeterReadout(painter, state.meters[meter], kMeterFaceX[meter]);
}

void drawMeterNeedleElement(const Painter& painter, const PanelState& state, int meter)
{
    drawMeterNeedle(painter, state.meters[meter], kMeterFaceX[meter]);
}

void drawMeterPivotElement(const Painter& painter, const PanelState&, int meter)
{
    drawMeterPivot(painter, kMeterFaceX[meter]);
}

struct ToggleLook {
    float x, y, w;
    const wchar_t* label;    // lit
    const wchar_t* unlitLabel;
};

// The two toggle rows; the fixed plate between SOLO and A/B is drawn apart.
constexpr ToggleLook kToggles[kNumToggles] = {
    {97.0f, 353.0f, 112.0f, L"INVERT \u00D8", L"INVERT \u00D8"},
    {287.0f, 353.0f, 112.0f, L"2ND ON", L"2ND ON"},
    {477.0f, 353.0f, 112.0f, L"3RD ON", L"3RD ON"},
    {667.0f, 353.0f, 112.0f, L"HARMONICS", L"MASTER"},
    {65.0f, 393.0f, 171.0f, L"SOLO HARMONICS", L"SOLO HARMONICS"},
    {629.0f, 393.0f, 73.0f, L"B / A", L"A / B"},
    {724.0f, 393.0f, 91.0f, L"POWER", L"POWER"},
};
constexpr float kToggleHeight = 28.0f;

void drawToggleElement(const Painter& painter, const PanelState& state, int t)
{
    const ToggleLook& look = kToggles[t];
    const bool lit = toggleLit(state, t);
    drawToggle(painter, RectF(look.x, look.y, look.w, kToggleHeight), lit ? look.label : look.unlitLabel, lit);
}

// A fixed plate: the free edition has the serial generator only.
void drawSerialPlate(const Painter& painter, const PanelState&, int)
{
    const RectF plate(270.0f, 393.0f, 326.0f, 28.0f);
    drawPanel(painter, plate, 49, 28);
    drawText(painter, L"SERIAL PROCESSING", plate, 10.0f, kLabelColour, false);
}

void drawMixCaptions(const Painter& painter, const PanelState&, int)
{
    drawText(painter, L"CLASSIC HARMONICS", RectF(65.0f, 450.0f, 200.0f, 30.0f), 10.0f, kDimColour, true);
    drawText(painter, L"MIX", RectF(304.0f, 457.0f, 42.0f, 16.0f), 10.0f, kLabelColour, false);
}

void drawMixRail(const Painter& painter, const PanelState&, int) { fillRect(painter, kRailColour, 355.0f, 460.0f, 181.0f, 4.0f); }

void drawMixThumb(const Painter& painter, const PanelState& state, int)
{
    const float px = state.values[kMix] * 181.0f / 100.0f + 355.0f;
    drawPanel(painter, RectF(px - 10.0f, 452.0f, 20.0f, 27.0f), 173, 82);
    fillRect(painter, kRailColour, px - 1.0f, 456.0f, 2.0f, 19.0f);
}

void drawMixValue(const Painter& painter, const PanelState& state, int)
{
    wchar_t valueText[16];
    swprintf(valueText, 16, L"%.0f %%", static_cast<double>(state.values[kMix]));
    drawText(painter, valueText, RectF(549.0f, 456.0f, 49.0f, 18.0f), 11.0f, kLabelColour, false);
}

void drawEditionCaption(const Painter& painter, const PanelState&, int)
{
    drawText(painter, L"FREE EDITION", RectF(644.0f, 452.0f, 171.0f, 26.0f), 10.0f, kDimColour, false);
}

void drawFooter(const Painter& painter, const PanelState&, int)
{
    drawText(painter, L"VK\u2013Q1  \u2022  FREE EDITION", RectF(64.0f, 491.0f, 160.0f, 12.0f), 8.0f, kDimColour,
             true);
    drawText(painter, L"8\u00D7 OVERSAMPLING", RectF(301.0f, 491.0f, 284.0f, 12.0f), 8.0f, kDimColour, false);
    drawText(painter, L"1.0.0", RectF(740.0f, 491.0f, 74.0f, 12.0f), 8.0f, kDimColour, false);
}

// A bevel panel's rectangle and its outline, half a unit beyond it.
LogicalRect outlined(float x, float y, float w, float h) { return {x - 0.5f, y - 0.5f, w + 1.0f, h + 1.0f}; }

PanelElementList buildPanelElements()
{
    PanelElementList list;
    list.add(drawBackground, 0, kStillPart, {{0.0f, 0.0f, 880.0f, 520.0f}});
    list.add(drawScanLines, 0, kStillPart, {{36.0f, -0.5f, 808.0f, 520.0f}});
    list.add(drawSidePanels, 0, kStillPart, {outlined(0.0f, 0.0f, 35.0f, 520.0f), outlined(845.0f, 0.0f, 35.0f, 520.0f)});
    list.add(drawScrews, 0, kStillPart,
             {{10.5f, 18.5f, 13.0f, 23.0f}, {10.5f, 478.5f, 13.0f, 23.0f}, {856.5f, 18.5f, 13.0f, 23.0f},
              {856.5f, 478.5f, 13.0f, 23.0f}});
    list.add(drawFaceplateOutline, 0, kStillPart, {outlined(38.0f, 3.0f, 804.0f, 514.0f)});
    list.add(drawRules, 0, kStillPart, {{59.0f, 155.5f, 762.0f, 1.0f}, {59.0f, 435.5f, 762.0f, 1.0f}});
    list.add(drawMakerPlate, 0, kStillPart, {outlined(65.0f, 25.0f, 185.0f, 24.0f)});
    list.add(drawTitleBlock, 0, kStillPart, {{64.0f, 82.0f, 340.0f, 35.0f}, {66.0f, 121.0f, 330.0f, 15.0f}});
    for (int meter = 0; meter < 2; ++meter) {
        const float x0 = kMeterFaceX[meter];
        const float cx = x0 + 90.0f;
        const int part = kInputMeterPart + meter;
        list.add(drawMeterFaceElement, meter, kStillPart, {outlined(x0 - 4.0f, 25.0f, 189.0f, 116.0f)});
        list.add(drawMeterReadoutElement, meter, part, {{x0 + 92.0f, 116.0f, 77.0f, 13.0f}});
        // The needle sweeps from 145 to 35 degrees at radius 75 around (cx, 121).
        list.add(drawMeterNeedleElement, meter, part, {{cx - 62.5f, 45.0f, 125.0f, 77.5f}});
        list.add(drawMeterPivotElement, meter, kStillPart, {{cx - 3.0f, 118.0f, 6.0f, 6.0f}});
    }
    addKnobRow(list);
    for (int t = 0; t < kNumToggles; ++t) {
        const ToggleLook& look = kToggles[t];
        list.add(drawToggleElement, t, kTogglePart + t, {outlined(look.x, look.y, look.w, kToggleHeight)});
        if (t == 4)
            list.add(drawSerialPlate, 0, kStillPart, {outlined(270.0f, 393.0f, 326.0f, 28.0f)});
    }
    list.add(drawMixCaptions, 0, kStillPart, {{65.0f, 450.0f, 200.0f, 30.0f}, {304.0f, 457.0f, 42.0f, 16.0f}});
    list.add(drawMixRail, 0, kStillPart, {{355.0f, 460.0f, 181.0f, 4.0f}});
    // The thumb anywhere on its travel, from 0 % at x 355 to 100 % at 536.
    list.add(drawMixThumb, 0, kMixPart, {outlined(345.0f, 452.0f, 201.0f, 27.0f)});
    list.add(drawMixValue, 0, kMixPart, {{549.0f, 456.0f, 49.0f, 18.0f}});
    list.add(drawEditionCaption, 0, kStillPart, {{644.0f, 452.0f, 171.0f, 26.0f}});
    list.add(drawFooter, 0, kStillPart,
             {{64.0f, 491.0f, 160.0f, 12.0f}, {301.0f, 491.0f, 284.0f, 12.0f}, {740.0f, 491.0f, 74.0f, 12.0f}});
    return list;
}

} // namespace

bool elementReaches(const PanelElement& element, const RECT& area, LONG width, LONG height)
{
    for (int i = 0; i < element.numRects; ++i) {
        const RECT covered = pixelArea(element.rects[i], width, height);
        RECT common;
        if (IntersectRect(&common, &covered, &area))
            return true;
    }
    return false;
}

const PanelElementList& panelElements()
{
    static const PanelElementList list = buildPanelElements();
    return list;
}

RECT pixelArea(const LogicalRect& rect, LONG width, LONG height)
{
    const PanelScale scale = panelScale(width, height);
    // One pixel more on every side for the antialiased edges.
    RECT area = {static_cast<LONG>(std::floor(rect.x * scale.x)) - 1,
                 static_cast<LONG>(std::floor(rect.y * scale.y)) - 1,
                 static_cast<LONG>(std::ceil((rect.x + rect.w) * scale.x)) + 1,
                 static_cast<LONG>(std::ceil((rect.y + rect.h) * scale.y)) + 1};
    const RECT client = {0, 0, width, height};
    if (!IntersectRect(&area, &area, &client))
        return {0, 0, 0, 0};
    return area;
}

int partArea(int part, LONG width, LONG height, RECT* out, int capacity)
{
    int count = 0;
    const PanelElementList& list = panelElements();
    for (int e = 0; e < list.count; ++e) {
        const PanelElement& element = list.items[e];
        if (element.part != part)
            continue;
        for (int i = 0; i < element.numRects && count < capacity; ++i) {
            const RECT area = pixelArea(element.rects[i], width, height);
            if (!IsRectEmpty(&area))
                out[count++] = area;
        }
    }
    return count;
}

namespace {

// The area within a client area of width by height; false where they do not meet.
bool shownArea(const RECT& area, LONG width, LONG height, RECT& shown)
{
    const RECT client = {0, 0, width, height};
    return IntersectRect(&shown, &area, &client) != FALSE;
}

// A picture stretched by one GDI call over the whole client area, drawn within
// `shown` only: GDI stretches only what the clip lets through, so the cost
// follows the area, however large the client. False when a call failed.
template <typename Stretch>
bool stretchWithin(HDC dc, const RECT& shown, Stretch stretch)
{
    const int saved = SaveDC(dc);
    if (!saved)
        return false;
    const bool stretched = IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom) != ERROR &&
                           SetStretchBltMode(dc, COLORONCOLOR) && stretch();
    RestoreDC(dc, saved);
    return stretched;
}

} // namespace

bool showPicture(HDC dc, const RECT& area, HDC picture, PictureSize size, LONG width, LONG height)
{
    RECT shown;
    if (!shownArea(area, width, height, shown))
        return true;
    if (size.width == width && size.height == height)
        return BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, picture,
                      shown.left, shown.top, SRCCOPY) != FALSE;
    return stretchWithin(dc, shown, [&] {
        return StretchBlt(dc, 0, 0, width, height, picture, 0, 0, size.width, size.height, SRCCOPY) != FALSE;
    });
}

bool showPixels(HDC dc, const RECT& area, const uint32_t* pixels, INT stride, PictureSize size, LONG width,
                LONG height)
{
    if (stride != size.width * 4)
        return false;
    RECT shown;
    if (!shownArea(area, width, height, shown))
        return true;
    const BITMAPINFO info = topDownDibInfo(size.width, size.height);
    // The lines copied; 0, or GDI_ERROR (-1), when none were.
    return stretchWithin(dc, shown, [&] {
        return StretchDIBits(dc, 0, 0, width, height, 0, 0, size.width, size.height, pixels, &info, DIB_RGB_COLORS,
                             SRCCOPY) > 0;
    });
}

int changedArea(const PanelState& now, const PanelState& before, RECT* out, int capacity)
{
    if (now.width != before.width || now.height != before.height)
        return kWholeArea;
    if (now.width <= 0 || now.height <= 0)
        return 0;
    int changed[kNumPanelParts];
    int numChanged = 0;
    for (int part = 0; part < kNumPanelParts; ++part)
        if (!samePart(part, now, before))
            changed[numChanged++] = part;
    // A change that reaches most of the panel: an A/B swap or a state load.
    if (numChanged * 2 > kNumPanelParts)
        return kWholeArea;
    const PictureSize size = pictureSize(now.width, now.height);
    // The parts' areas in the picture, then in the client area it is stretched over.
    int count = 0;
    for (int i = 0; i < numChanged; ++i)
        count += partArea(changed[i], size.width, size.height, out + count, capacity - count);
    if (size.width != now.width || size.height != now.height)
        for (int i = 0; i < count; ++i)
            out[i] = mapArea(out[i], now.width, now.height, size.width, size.height);
    return count;
}

Painter panelPainter(GpGraphics* graphics, LONG width, LONG height, PanelFonts* fonts, bool* failed)
{
    const Painter painter = {graphics, fonts, failed};
    painter.check(GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias));
    painter.check(GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAliasGridFit));
    // The logical panel fills the whole bitmap, whatever its proportions.
    const PanelScale scale = panelScale(width, height);
    painter.check(GdipScaleWorldTransform(graphics, scale.x, scale.y, MatrixOrderPrepend));
    return painter;
}

bool paintPanelDirect(const PanelState& state, HDC dc, const RECT& area)
{
    const LONG width = state.width;
    const LONG height = state.height;
    if (width <= 0 || height <= 0)
        return true;
    RECT shown;
    if (!shownArea(area, width, height, shown))
        return true;
    const PictureSize size = pictureSize(width, height);
    const RECT drawn = size.width == width && size.height == height
                           ? shown
                           : mapArea(shown, size.width, size.height, width, height);
    // Pixels of GDI+'s own: the paint that stands in when what the layers
    // need cannot be had needs no DIB section.
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(size.width, size.height, 0, PixelFormat32bppPARGB, nullptr, &bitmap) != Ok)
        return false;
    bool failed = false;
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(bitmap, &graphics) != Ok) {
        failed = true;
    } else {
        // In pixels, before the world scale: GDI+ leaves every pixel outside
        // alone and draws those inside as it would without the clip. Under
        // Wine a clip costs a trip to the server at every drawing call: the
        // whole picture is drawn without one.
        if (drawn.left > 0 || drawn.top > 0 || drawn.right < size.width || drawn.bottom < size.height)
            failed = GdipSetClipRectI(graphics, drawn.left, drawn.top, drawn.right - drawn.left,
                                      drawn.bottom - drawn.top, CombineModeReplace) != Ok;
        // The family is looked up once for the paint, not at every text.
        PanelFonts fonts = {};
        const Painter painter = panelPainter(graphics, size.width, size.height, &fonts, &failed);
        const PanelElementList& list = panelElements();
        for (int e = 0; e < list.count; ++e)
            if (elementReaches(list.items[e], drawn, size.width, size.height))
                list.items[e].draw(painter, state, list.items[e].arg);
        releasePanelFonts(fonts);
        GdipDeleteGraphics(graphics);
        GpRect whole(0, 0, size.width, size.height);
        BitmapData pixels;
        if (GdipBitmapLockBits(bitmap, &whole, ImageLockModeRead, PixelFormat32bppPARGB, &pixels) != Ok) {
            failed = true;
        } else {
            failed |= !showPixels(dc, shown, static_cast<const uint32_t*>(pixels.Scan0), pixels.Stride, size, width,
                                  height);
            GdipBitmapUnlockBits(bitmap, &pixels);
        }
    }
    GdipDisposeImage(bitmap);
    return !failed;
}

void EditorWindow::invalidateChanges() { invalidateChanges(panelState(*this)); }

void EditorWindow::invalidateChanges(const PanelState& now)
{
    RECT areas[kMaxChangedAreas];
    const int count = shownKnown ? changedArea(now, shown, areas, kMaxChangedAreas) : kWholeArea;
    if (count == kWholeArea) {
        invalidate();
        return;
    }
    // What a failed paint missed, once the wait after the failure has passed.
    if (!IsRectEmpty(&missed.area) && !missed.invalidated && waitHasPassed(clock, missed.at)) {
        InvalidateRect(hwnd, &missed.area, FALSE);
        missed.invalidated = true;
    }
    if (count == 0)
        return;
    // One region, one call: each invalidation is a trip to the window system.
    const HRGN changed = CreateRectRgnIndirect(&areas[0]);
    for (int i = 1; i < count; ++i) {
        const HRGN area = CreateRectRgnIndirect(&areas[i]);
        CombineRgn(changed, changed, area, RGN_OR);
        DeleteObject(area);
    }
    InvalidateRgn(hwnd, changed, FALSE);
    DeleteObject(changed);
}

void EditorWindow::onPaint()
{
    const PanelState now = panelState(*this);
    // Whatever asked for the paint, all that changed since the last one is
    // painted now, so that the window shows one state afterwards.
    invalidateChanges(now);
    // What an earlier paint missed lies in this one's update region, if asked for.
    const bool retrying = missed.invalidated;
    PAINTSTRUCT paint = {};
    const HDC dc = BeginPaint(hwnd, &paint);
    RECT area = paint.rcPaint;
    bool painted = false;
    if (dc) {
        painted = paintPanelLayers(layers, now, dc, area, clock) || paintPanelDirect(now, dc, area);
    } else {
        // Without a DC there is no telling what was asked for: the whole
        // client is painted again, and nothing is asked for again before.
        GetClientRect(hwnd, &area);
        ValidateRect(hwnd, nullptr);
    }
    EndPaint(hwnd, &paint);
    shown = now;
    shownKnown = true;
    if (!painted) {
        // The state shows everywhere but here, which a later paint draws again.
        UnionRect(&missed.area, &missed.area, &area);
        missed.invalidated = false;
        missed.at = clock();
    } else if (retrying) {
        missed = MissedPaint{};
    }
}

} // namespace vk
