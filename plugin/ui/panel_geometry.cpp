#include "panel_geometry.h"

#include <algorithm>

namespace vk {

namespace {

// An edge of one grid mapped onto another of `to` pixels over `from`, rounded
// down or up; in 64 bits, for any client size.
LONG mapEdge(LONG edge, LONG to, LONG from, bool up)
{
    const int64_t scaled = static_cast<int64_t>(edge) * to;
    return static_cast<LONG>(up ? (scaled + from - 1) / from : scaled / from);
}

} // namespace

PanelScale panelScale(LONG width, LONG height)
{
    return {static_cast<float>(width) / static_cast<float>(kEditorWidth),
            static_cast<float>(height) / static_cast<float>(kEditorHeight)};
}

PictureSize pictureSize(LONG width, LONG height)
{
    return {std::clamp(width, kMinPictureWidth, kMaxPictureWidth),
            std::clamp(height, kMinPictureHeight, kMaxPictureHeight)};
}

RECT mapArea(const RECT& rect, LONG toWidth, LONG toHeight, LONG fromWidth, LONG fromHeight)
{
    RECT mapped = {mapEdge(rect.left, toWidth, fromWidth, false) - 1,
                   mapEdge(rect.top, toHeight, fromHeight, false) - 1,
                   mapEdge(rect.right, toWidth, fromWidth, true) + 1,
                   mapEdge(rect.bottom, toHeight, fromHeight, true) + 1};
    const RECT all = {0, 0, toWidth, toHeight};
    IntersectRect(&mapped, &mapped, &all);
    return mapped;
}

} // namespace vk
