#include "panel_painting.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "knob_painting.h"
#include "painter.h"
#include "panel_state.h"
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
// A meter's housing reaches 4 units left of its face and 185 right, from y 25
// to 141; its outline half a unit beyond.
constexpr float kMeterLeft = -4.5f;
constexpr float kMeterRight = 185.5f;
constexpr float kMeterTop = 24.5f;
constexpr float kMeterBottom = 141.5f;

float plainValue(const EditorWindow& window, uint32_t id)
{
    return window.bridge.getPlainValue(window.bridge.context, id);
}

bool switchOn(const EditorWindow& window, uint32_t id) { return plainValue(window, id) >= 0.5f; }

void fillRect(const Painter& painter, Argb colour, float x, float y, float w, float h)
{
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(colour, &brush);
    GdipFillRectangle(painter.graphics, brush, x, y, w, h);
    GdipDeleteBrush(brush);
}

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
    const PointF from(x + w * 0.5f, y);
    const PointF to(from.X, y + h);
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrush(&from, &to, top, bottom, WrapModeTile, &brush);
    GdipFillEllipse(painter.graphics, brush, x, y, w, h);
    GdipDeleteBrush(brush);
}

// The background wherever it reaches the part `reach` of the panel; all of it
// for (0, 0, 880, 520). The gradient's line stays at x 0, its fill starts at
// the panel's top and each scan line is drawn whole: GDI+ rounds the colours
// it steps through from where these start.
void drawBackground(const Painter& painter, const RectF& reach)
{
    const PointF from(0.0f, 0.0f);
    const PointF to(0.0f, 520.0f);
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrush(&from, &to, 0xFF222422, 0xFF40403B, WrapModeTile, &brush);
    GdipFillRectangle(painter.graphics, brush, reach.X, 0.0f, reach.Width, reach.GetBottom());
    GdipDeleteBrush(brush);
    // Faint scan lines: every third one light, the others dark.
    for (int y = static_cast<int>(std::ceil(reach.Y)); y < 520 && static_cast<float>(y) <= reach.GetBottom(); ++y) {
        const float fy = static_cast<float>(y);
        line(painter, y % 3 == 0 ? 0x06FFFFFF : 0x09000000, 0.5f, 36.0f, fy, 844.0f, fy);
    }
}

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
    drawPanel(painter, RectF(0.0f, 0.0f, 35.0f, 520.0f), 49, 20);
    drawPanel(painter, RectF(845.0f, 0.0f, 35.0f, 520.0f), 49, 20);

    drawScrew(painter, 17.0f, 19.0f);
    drawScrew(painter, 17.0f, 479.0f);
    drawScrew(painter, 863.0f, 19.0f);
    drawScrew(painter, 863.0f, 479.0f);

    GpPen* outline = nullptr;
    GdipCreatePen1(0x647A7A7A, 1.0f, UnitWorld, &outline);
    GdipDrawRectangle(painter.graphics, outline, 38.0f, 3.0f, 804.0f, 514.0f);
    GdipDeletePen(outline);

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
    drawToggle(painter, RectF(97.0f, 353.0f, 112.0f, 28.0f), L"INVERT \u00D8", switchOn(window, kInvertPolarity));
    drawToggle(painter, RectF(287.0f, 353.0f, 112.0f, 28.0f), L"2ND ON", switchOn(window, kSecondEnabled));
    drawToggle(painter, RectF(477.0f, 353.0f, 112.0f, 28.0f), L"3RD ON", switchOn(window, kThirdEnabled));
    const bool harmonicsOnly = switchOn(window, kOutputAffectsHarmonicsOnly);
    drawToggle(painter, RectF(667.0f, 353.0f, 112.0f, 28.0f), harmonicsOnly ? L"HARMONICS" : L"MASTER",
               harmonicsOnly);

    drawToggle(painter, RectF(65.0f, 393.0f, 171.0f, 28.0f), L"SOLO HARMONICS", switchOn(window, kSoloHarmonics));
    // A fixed plate: the free edition has the serial generator only.
    const RectF plate(270.0f, 393.0f, 326.0f, 28.0f);
    drawPanel(painter, plate, 49, 28);
    drawText(painter, L"SERIAL PROCESSING", plate, 10.0f, kLabelColour, false);
    const bool slotB = window.abSlot == 1;
    drawToggle(painter, RectF(629.0f, 393.0f, 73.0f, 28.0f), slotB ? L"B / A" : L"A / B", slotB);
    drawToggle(painter, RectF(724.0f, 393.0f, 91.0f, 28.0f), L"POWER", switchOn(window, kEffectEnabled));
}

void drawMixRow(const Painter& painter, const EditorWindow& window)
{
    drawText(painter, L"CLASSIC HARMONICS", RectF(65.0f, 450.0f, 200.0f, 30.0f), 10.0f, kDimColour, true);
    drawText(painter, L"MIX", RectF(304.0f, 457.0f, 42.0f, 16.0f), 10.0f, kLabelColour, false);
    fillRect(painter, kRailColour, 355.0f, 460.0f, 181.0f, 4.0f);

    const float px = plainValue(window, kMix) * 181.0f / 100.0f + 355.0f;
    drawPanel(painter, RectF(px - 10.0f, 452.0f, 20.0f, 27.0f), 173, 82);
    fillRect(painter, kRailColour, px - 1.0f, 456.0f, 2.0f, 19.0f);

    wchar_t valueText[16];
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

// Whether the rectangle lies within both meters' box, where a paint draws
// nothing but the background and the meters.
bool withinMeters(const RECT& rect, LONG width, LONG height)
{
    const RECT box = metersBox(width, height);
    return !IsRectEmpty(&box) && rect.left >= box.left && rect.top >= box.top && rect.right <= box.right &&
           rect.bottom <= box.bottom;
}

} // namespace

RECT meterArea(int meter, LONG width, LONG height)
{
    const PanelScale scale = panelScale(width, height);
    if (!(scale.x >= kMinContentScale && scale.y >= kMinContentScale))
        return {0, 0, 0, 0};
    // One pixel more on every side for the antialiased edges.
    const float x0 = kMeterFaceX[meter];
    return {static_cast<LONG>(std::floor((x0 + kMeterLeft) * scale.x)) - 1,
            static_cast<LONG>(std::floor(kMeterTop * scale.y)) - 1,
            static_cast<LONG>(std::ceil((x0 + kMeterRight) * scale.x)) + 1,
            static_cast<LONG>(std::ceil(kMeterBottom * scale.y)) + 1};
}

RECT metersBox(LONG width, LONG height)
{
    const RECT input = meterArea(0, width, height);
    const RECT output = meterArea(1, width, height);
    RECT box = {0, 0, 0, 0};
    UnionRect(&box, &input, &output);
    return box;
}

void paintPanel(const EditorWindow& window, HDC dc, LONG width, LONG height, const RECT& area)
{
    if (width <= 0 || height <= 0)
        return;
    const RECT client = {0, 0, width, height};
    RECT drawn;
    if (!IntersectRect(&drawn, &area, &client))
        return;
    const INT drawnWidth = drawn.right - drawn.left;
    const INT drawnHeight = drawn.bottom - drawn.top;
    GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap);
    if (!bitmap)
        return;
    Painter painter = {nullptr};
    GdipGetImageGraphicsContext(bitmap, &painter.graphics);
    GdipSetSmoothingMode(painter.graphics, SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(painter.graphics, TextRenderingHintAntiAliasGridFit);
    // In pixels, before the world scale: GDI+ leaves every pixel outside alone
    // and draws those inside as it would without the clip.
    GdipSetClipRectI(painter.graphics, drawn.left, drawn.top, drawnWidth, drawnHeight, CombineModeReplace);
    // The logical panel fills the whole client area, whatever its proportions.
    const PanelScale scale = panelScale(width, height);
    GdipScaleWorldTransform(painter.graphics, scale.x, scale.y, MatrixOrderPrepend);

    // What reaches the drawn pixels, with two pixels to spare for the
    // antialiased edges of the background's fill and scan lines.
    const float left = std::max(0.0f, (static_cast<float>(drawn.left) - 2.0f) / scale.x);
    const float top = std::max(0.0f, (static_cast<float>(drawn.top) - 2.0f) / scale.y);
    const float right = std::min(880.0f, (static_cast<float>(drawn.right) + 2.0f) / scale.x);
    const float bottom = std::min(520.0f, (static_cast<float>(drawn.bottom) + 2.0f) / scale.y);
    drawBackground(painter, RectF(left, top, right - left, bottom - top));
    // Within the meters' box nothing but the background reaches the meters.
    const bool metersOnly = withinMeters(drawn, width, height);
    if (!metersOnly)
        drawFrameAndTitles(painter);
    drawMeter(painter, window.inputMeter, kMeterFaceX[0], L"INPUT");
    drawMeter(painter, window.outputMeter, kMeterFaceX[1], L"OUTPUT");
    if (!metersOnly) {
        drawKnobRow(painter, window);
        drawToggleRows(painter, window);
        drawMixRow(painter, window);
        drawFooter(painter);
    }

    GpGraphics* target = nullptr;
    GdipCreateFromHDC(dc, &target);
    GdipDrawImageRectRectI(target, bitmap, drawn.left, drawn.top, drawnWidth, drawnHeight, drawn.left, drawn.top,
                           drawnWidth, drawnHeight, UnitPixel, nullptr, nullptr, nullptr);
    GdipDeleteGraphics(target);

    GdipDeleteGraphics(painter.graphics);
    GdipDisposeImage(bitmap);
}

void EditorWindow::invalidateMeters(LONG width, LONG height)
{
    for (int meter = 0; meter < 2; ++meter) {
        const RECT area = meterArea(meter, width, height);
        if (IsRectEmpty(&area)) {
            invalidate();
            return;
        }
        InvalidateRect(hwnd, &area, FALSE);
    }
}

void EditorWindow::invalidateChanges()
{
    const PanelState now = panelState(*this);
    if (!shownKnown || !sameControls(now, shown))
        invalidate();
    else if (!sameMeters(now, shown))
        invalidateMeters(now.width, now.height);
}

void EditorWindow::onPaint()
{
    const PanelState now = panelState(*this);
    // A paint covers both meters or the whole panel, so that the window shows
    // one known state afterwards: the meters alone only when nothing else
    // changed since the last paint and nothing else waits to be painted.
    RECT waiting = {0, 0, 0, 0};
    GetUpdateRect(hwnd, &waiting, FALSE);
    const bool metersOnly =
        shownKnown && sameControls(now, shown) && withinMeters(waiting, now.width, now.height);
    if (metersOnly)
        invalidateMeters(now.width, now.height);
    else
        invalidate();

    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    paintPanel(*this, dc, now.width, now.height, paint.rcPaint);
    EndPaint(hwnd, &paint);

    if (!metersOnly) {
        shown = now;
        shownKnown = true;
    } else {
        shown.meters[0] = now.meters[0];
        shown.meters[1] = now.meters[1];
    }
}

} // namespace vk
