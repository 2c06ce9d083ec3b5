// The plug-in's whole persistent state: one 64-byte record of the fourteen
// parameter values, and the one reader and writer that the processor and the
// controller share. Nothing here knows either component.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parameters.h"
#include "pluginterfaces/base/ibstream.h"

namespace vk {

// "VKQ1": this edition's records only.
constexpr char kStateMagic[4] = {'V', 'K', 'Q', '1'};
constexpr uint32_t kStateRecordSize = 64;

// The record's layout; on the stream every field is little-endian, with no gap.
// values: plain values of IDs 0 to 12, then the normalized bypass (ID 13).
struct StateRecord {
    char magic[4];
    uint32_t count; // always kNumParams
    float values[kNumParams];
};
static_assert(sizeof(StateRecord) == kStateRecordSize, "the record is 64 bytes");
static_assert(offsetof(StateRecord, count) == 4 && offsetof(StateRecord, values) == 8,
              "the values start at offset 8");

// Reads one record from wherever the stream stands, in exactly 15 reads, and
// stores its constrained values. False on a null stream, a short or failed
// read, a wrong magic or count, or any non-finite value; the array then may
// hold some leading values and must not be used.
bool readState(Steinberg::IBStream* stream, float values[kNumParams]);

// Writes the record of these values in one 64-byte write: kResultOk,
// kInvalidArgument for a null stream, kResultFalse when the stream did not take
// all 64 bytes (nothing is retried or undone).
Steinberg::tresult writeState(Steinberg::IBStream* stream, const float values[kNumParams]);

} // namespace vk
