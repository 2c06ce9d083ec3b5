#include "panel_layers.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vk {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

bool touches(const RECT& a, const RECT& b)
{
    RECT common;
    return IntersectRect(&common, &a, &b) != FALSE;
}

bool partsTouch(const PanelLayers& layers, int p, int q)
{
    for (int i = 0; i < layers.numPartRects[p]; ++i)
        for (int j = 0; j < layers.numPartRects[q]; ++j)
            if (touches(layers.partRects[p][i], layers.partRects[q][j]))
                return true;
    return false;
}

// Whether an element's pixels reach the area of a group's parts.
bool reachesGroup(const PanelLayers& layers, const PanelElement& element, int group)
{
    for (int p = 0; p < kNumPanelParts; ++p)
        if (layers.groupOf[p] == group)
            for (int i = 0; i < layers.numPartRects[p]; ++i)
                if (elementReaches(element, layers.partRects[p][i], layers.width, layers.height))
                    return true;
    return false;
}

// Whether every pixel an element may draw lies in one of the group's areas.
bool withinGroup(const PanelLayers& layers, const PanelElement& element, int group)
{
    for (int r = 0; r < element.numRects; ++r) {
        const RECT covered = pixelArea(element.rects[r], layers.width, layers.height);
        bool inside = IsRectEmpty(&covered) != FALSE;
        for (int p = 0; p < kNumPanelParts && !inside; ++p)
            if (layers.groupOf[p] == group)
                for (int i = 0; i < layers.numPartRects[p] && !inside; ++i) {
                    RECT joined;
                    UnionRect(&joined, &covered, &layers.partRects[p][i]);
                    inside = EqualRect(&joined, &layers.partRects[p][i]) != FALSE;
                }
        if (!inside)
            return false;
    }
    return true;
}

// The parts' areas at the layers' size, and which parts are drawn together.
void groupParts(PanelLayers& layers)
{
    for (int p = 0; p < kNumPanelParts; ++p) {
        layers.numPartRects[p] = partArea(p, layers.width, layers.height, layers.partRects[p], kMaxPartRects);
        layers.groupOf[p] = p;
    }
    // Parts that touch join the smaller group number, until none changes.
    for (bool merged = true; merged;) {
        merged = false;
        for (int p = 0; p < kNumPanelParts; ++p)
            for (int q = p + 1; q < kNumPanelParts; ++q)
                if (layers.groupOf[p] != layers.groupOf[q] && partsTouch(layers, p, q)) {
                    const int from = std::max(layers.groupOf[p], layers.groupOf[q]);
                    const int to = std::min(layers.groupOf[p], layers.groupOf[q]);
                    for (int r = 0; r < kNumPanelParts; ++r)
                        if (layers.groupOf[r] == from)
                            layers.groupOf[r] = to;
                    merged = true;
                }
    }
    const PanelElementList& list = panelElements();
    for (int g = 0; g < kNumPanelParts; ++g)
        layers.firstElement[g] = list.count;
    for (int e = list.count - 1; e >= 0; --e)
        if (list.items[e].part != kStillPart)
            layers.firstElement[layers.groupOf[list.items[e].part]] = e;
    // What a paint draws again of each group depends on the size alone. An
    // element that reaches beyond the group is clipped to it; the others need
    // no clip, which under Wine costs a trip to the server at every drawing call.
    for (int g = 0; g < kNumPanelParts; ++g) {
        layers.numRedraws[g] = 0;
        if (layers.groupOf[g] != g)
            continue;
        for (int e = layers.firstElement[g]; e < list.count; ++e)
            if (reachesGroup(layers, list.items[e], g))
                layers.redraws[g][layers.numRedraws[g]++] = {static_cast<uint8_t>(e),
                                                              !withinGroup(layers, list.items[e], g)};
    }
}

// Clips to pixels of the bitmap, whatever the world scale: the clip is kept
// in device units, set while the transform is the identity.
void setPixelClip(const Painter& painter, const RECT& rect, CombineMode mode)
{
    GpMatrix* world = nullptr;
    painter.check(GdipCreateMatrix(&world));
    painter.check(GdipGetWorldTransform(painter.graphics, world));
    painter.check(GdipResetWorldTransform(painter.graphics));
    painter.check(GdipSetClipRectI(painter.graphics, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top, mode));
    painter.check(GdipSetWorldTransform(painter.graphics, world));
    GdipDeleteMatrix(world);
}

// Every still element, each drawn where no moving part drawn before it lies:
// there the still layer holds only what lies under the moving part, and the
// elements above it are drawn with it. False when any call failed.
bool drawStill(PanelLayers& layers, const PanelState& state)
{
    GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromScan0(layers.width, layers.height, layers.width * 4, PixelFormat32bppPARGB,
                                  reinterpret_cast<BYTE*>(layers.still), &image) != Ok)
        return false;
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(image, &graphics) != Ok) {
        GdipDisposeImage(image);
        return false;
    }
    bool failed = false;
    const Painter painter = panelPainter(graphics, layers.width, layers.height, &layers.fonts, &failed);
    const RECT client = {0, 0, layers.width, layers.height};
    const PanelElementList& list = panelElements();
    // After a failure nothing drawn is kept: the rest need not be drawn.
    for (int e = 0; e < list.count && !failed; ++e) {
        const PanelElement& element = list.items[e];
        if (element.part != kStillPart)
            continue;
        // Most elements lie above no moving part and are drawn unclipped.
        painter.check(GdipResetClip(graphics));
        bool clipped = false;
        for (int p = 0; p < kNumPanelParts; ++p) {
            const int group = layers.groupOf[p];
            if (layers.firstElement[group] < e && reachesGroup(layers, element, group))
                for (int i = 0; i < layers.numPartRects[p]; ++i) {
                    if (!clipped)
                        setPixelClip(painter, client, CombineModeReplace);
                    setPixelClip(painter, layers.partRects[p][i], CombineModeExclude);
                    clipped = true;
                }
        }
        element.draw(painter, state, element.arg);
    }
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(image);
    return !failed;
}

bool createFrame(PanelLayers& layers)
{
    if (!createDibSurface(layers.frame, layers.width, layers.height) ||
        GdipCreateBitmapFromScan0(layers.width, layers.height, layers.width * 4, PixelFormat32bppPARGB,
                                  reinterpret_cast<BYTE*>(layers.frame.pixels), &layers.frameImage) != Ok ||
        GdipGetImageGraphicsContext(layers.frameImage, &layers.frameGraphics) != Ok)
        return false;
    bool failed = false;
    panelPainter(layers.frameGraphics, layers.width, layers.height, &layers.fonts, &failed);
    return !failed;
}

bool build(PanelLayers& layers, PictureSize size, const PanelState& state)
{
    releasePanelLayers(layers);
    layers.width = size.width;
    layers.height = size.height;
    const size_t pixels = static_cast<size_t>(layers.width) * static_cast<size_t>(layers.height);
    // Cleared: the still layer starts transparent, as a new GDI+ bitmap does.
    layers.still = new (std::nothrow) uint32_t[pixels]();
    groupParts(layers);
    if (!layers.still || !createFrame(layers) || !drawStill(layers, state)) {
        releasePanelLayers(layers);
        return false;
    }
    return true;
}

void copyStill(PanelLayers& layers, const RECT& rect)
{
    const size_t rowBytes = static_cast<size_t>(rect.right - rect.left) * sizeof(uint32_t);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(layers.width) + static_cast<size_t>(rect.left);
        std::memcpy(layers.frame.pixels + at, layers.still + at, rowBytes);
    }
}

void clipToGroup(const PanelLayers& layers, const Painter& painter, int group)
{
    bool first = true;
    for (int p = 0; p < kNumPanelParts; ++p)
        if (layers.groupOf[p] == group)
            for (int i = 0; i < layers.numPartRects[p]; ++i) {
                setPixelClip(painter, layers.partRects[p][i], first ? CombineModeReplace : CombineModeUnion);
                first = false;
            }
}

// The group drawn again in the frame: the still layer under it, then every
// element from the group's first one on that reaches it. False when any
// call failed.
bool drawGroup(PanelLayers& layers, int group, const PanelState& state)
{
    for (int p = 0; p < kNumPanelParts; ++p)
        if (layers.groupOf[p] == group)
            for (int i = 0; i < layers.numPartRects[p]; ++i)
                copyStill(layers, layers.partRects[p][i]);
    bool failed = false;
    const Painter painter = {layers.frameGraphics, &layers.fonts, &failed};
    const PanelElementList& list = panelElements();
    bool clipped = false;
    for (int r = 0; r < layers.numRedraws[group] && !failed; ++r) {
        const PanelLayers::Redraw& redraw = layers.redraws[group][r];
        if (redraw.clipped && !clipped)
            clipToGroup(layers, painter, group);
        else if (!redraw.clipped && clipped)
            painter.check(GdipResetClip(layers.frameGraphics));
        clipped = redraw.clipped;
        const PanelElement& element = list.items[redraw.element];
        element.draw(painter, state, element.arg);
    }
    if (clipped)
        painter.check(GdipResetClip(layers.frameGraphics));
    return !failed;
}

bool groupChanged(const PanelLayers& layers, int group, const PanelState& state)
{
    if (!layers.frameKnown)
        return true;
    for (int p = 0; p < kNumPanelParts; ++p)
        if (layers.groupOf[p] == group && !samePart(p, layers.frameState, state))
            return true;
    return false;
}

// After a failure at a picture size, the layers are not built again at that
// size for a while: a failure that lasts then costs the direct paint alone.
bool waitingAfterFailure(const PanelLayers& layers, PictureSize size, PaintClock clock)
{
    return layers.failed && layers.failedSize.width == size.width && layers.failedSize.height == size.height &&
           !waitHasPassed(clock, layers.failedAt);
}

void noteFailure(PanelLayers& layers, PictureSize size, PaintClock clock)
{
    layers.failed = true;
    layers.failedSize = size;
    layers.failedAt = clock();
}

} // namespace

bool paintPanelLayers(PanelLayers& layers, const PanelState& state, HDC dc, const RECT& area, PaintClock clock)
{
    if (state.width <= 0 || state.height <= 0)
        return true;
    const PictureSize size = pictureSize(state.width, state.height);
    if (size.width != layers.width || size.height != layers.height || !layers.still) {
        if (waitingAfterFailure(layers, size, clock))
            return false;
        if (!build(layers, size, state)) {
            noteFailure(layers, size, clock);
            return false;
        }
    }
    if (!layers.frameKnown)
        std::memcpy(layers.frame.pixels, layers.still,
                    static_cast<size_t>(layers.width) * static_cast<size_t>(layers.height) * sizeof(uint32_t));
    for (int g = 0; g < kNumPanelParts; ++g)
        if (layers.groupOf[g] == g && groupChanged(layers, g, state) && !drawGroup(layers, g, state)) {
            // A frame that may have holes is not kept, nor shown.
            releasePanelLayers(layers);
            noteFailure(layers, size, clock);
            return false;
        }
    layers.frameState = state;
    layers.frameKnown = true;
    // A copy that fails leaves the layers as right as they were.
    return showPicture(dc, area, layers.frame.dc, size, state.width, state.height);
}

void releasePanelLayers(PanelLayers& layers)
{
    if (layers.frameGraphics)
        GdipDeleteGraphics(layers.frameGraphics);
    if (layers.frameImage)
        GdipDisposeImage(layers.frameImage);
    releaseDibSurface(layers.frame);
    releasePanelFonts(layers.fonts);
    delete[] layers.still;
    layers = PanelLayers{};
}

} // namespace vk
