#include "class_ids.h"

namespace vk {

// Four words each: the GUID's 32 digits in the order written, cut into groups
// of eight. FUID keeps them in COM GUID byte order on Windows.
const Steinberg::FUID kProcessorUID(0x3F6B2E90, 0x81C44D7A, 0x9E256B0D, 0x4C1A7F38);
const Steinberg::FUID kControllerUID(0xA94E07D2, 0x5C314B8E, 0x86F02D7C, 0x9B4E1A65);

} // namespace vk
