// The interface IDs of the view interfaces. Debian's copy of the SDK defines
// those of pluginterfaces/base and vst only, although its edit controller
// refers to IPlugView's.
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg {

DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)

} // namespace Steinberg
