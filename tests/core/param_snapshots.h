// Parameter snapshots for the engine tests: the defaults, and one value changed.
#pragma once

#include <cstdint>

#include "parameters.h"

namespace vk_test {

inline vk::ParamSnapshot defaults()
{
    vk::ParamSnapshot p;
    for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
        p.values[id] = vk::kParamDefault[id];
    return p;
}

inline vk::ParamSnapshot with(vk::ParamSnapshot p, uint32_t id, float value)
{
    p.values[id] = value;
    return p;
}

} // namespace vk_test
