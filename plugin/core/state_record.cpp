/*
 * Converts the fourteen parameter values to and from the 64-byte state record. readState takes the
 * header in one 8-byte read and checks its magic and count. It then reads each value separately,
 * refusing a non-finite one and constraining the rest. writeState builds the whole record in a
 * local buffer and hands it to the stream in one write. Explicit shifts fix the byte order to
 * little-endian whatever the machine's own order.
 */
#include "state_record.h"

#include <cmath>
#include <cstring>

namespace vk {

using Steinberg::int32;
using Steinberg::tresult;

namespace {

uint32_t loadLE32(const uint8_t* b)
{
    // Byte 0 is the least significant: bytes 01 00 00 00 give 1.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void storeLE32(uint8_t* b, uint32_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}

float floatFromBits(uint32_t bits)
{
    float f;
    // memcpy reinterprets the bits without breaking aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t bitsFromFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// One read that must deliver exactly numBytes.
bool readExactly(Steinberg::IBStream* stream, uint8_t* buffer, int32 numBytes)
{
    int32 numBytesRead = 0;
    // A short read fails even when the stream reports kResultOk.
    return stream->read(buffer, numBytes, &numBytesRead) == Steinberg::kResultOk && numBytesRead == numBytes;
}

float constrainStored(uint32_t id, float v)
{
    // Bypass is stored normalized, so it is clamped to 0..1 instead of going through
    // constrainPlain; 1.7 becomes 1.
    if (id == kBypass)
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return constrainPlain(id, v);
}

} // namespace

bool readState(Steinberg::IBStream* stream, float values[kNumParams])
{
    if (!stream)
        return false;

    uint8_t header[8] = {};
    if (!readExactly(stream, header, 8))
        return false;
    // A record with another count is refused before any value is read.
    if (std::memcmp(header, kStateMagic, 4) != 0 || loadLE32(header + 4) != kNumParams)
        return false;

    // One read per value; a value is judged before the next one is read.
    for (uint32_t id = 0; id < kNumParams; ++id) {
        uint8_t word[4] = {};
        if (!readExactly(stream, word, 4))
            return false;
        // Tested first, so a bad value refuses the record even in the slots
        // whose value is replaced by the default.
        const float v = floatFromBits(loadLE32(word));
        if (!std::isfinite(v))
            return false;
        values[id] = constrainStored(id, v);
    }
    return true;
}

tresult writeState(Steinberg::IBStream* stream, const float values[kNumParams])
{
    if (!stream)
        return Steinberg::kInvalidArgument;

    uint8_t bytes[kStateRecordSize] = {};
    std::memcpy(bytes + offsetof(StateRecord, magic), kStateMagic, 4);
    storeLE32(bytes + offsetof(StateRecord, count), kNumParams);
    for (uint32_t id = 0; id < kNumParams; ++id)
        storeLE32(bytes + offsetof(StateRecord, values) + 4 * id, bitsFromFloat(values[id]));

    int32 numBytesWritten = 0;
    const tresult result = stream->write(bytes, kStateRecordSize, &numBytesWritten);
    // A partial write still reports kResultFalse.
    return result == Steinberg::kResultOk && numBytesWritten == static_cast<int32>(kStateRecordSize)
               ? Steinberg::kResultOk
               : Steinberg::kResultFalse;
}

} // namespace vk
