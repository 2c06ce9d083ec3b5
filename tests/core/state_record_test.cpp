/*
 * Tests the fixed 64-byte state record from both sides: the processor's getState and setState, and
 * the library's readState and writeState. The record is an 8-byte header followed by one 4-byte
 * float per parameter at offset 8 + 4 * id. Valid records are built from kDefaultRecord, and
 * single fields are then overwritten with putFloat or putWord. TestStream logs every read size and
 * the cursor, so the tests can check how many bytes the reader took before it stopped.
 * expectSameBits compares stored values by their raw bits rather than with ==.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "processor_harness.h"
#include "public.sdk/source/common/memorystream.h"
#include "state_record.h"
#include "test_doubles.h"

namespace {

using namespace vk_test;
using Bytes = std::vector<uint8_t>;

// The record a fresh processor writes: the 8-byte header followed by fourteen little-endian
// floats. recordOf and every refusal case start from a copy of it.
const Bytes kDefaultRecord = {
    0x56, 0x4B, 0x51, 0x31, 0x0E, 0x00, 0x00, 0x00, // "VKQ1", 14
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, // 1, 1
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // 1, 0
    0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x80, 0x3F, // 100, 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, // 0, 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, bypass 0
};

// Copies the float's bytes in host order. The expected records are therefore only right on a
// little-endian host, which is the order the reader and writer use.
void putFloat(Bytes& b, size_t offset, float v) { std::memcpy(b.data() + offset, &v, 4); }

// Writes the word least significant byte first, whatever the host order, so raw bit patterns land
// exactly. For example, 0x7F800001 becomes the bytes 01 00 80 7F.
void putWord(Bytes& b, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A valid record of values that differ from the defaults wherever they can.
Values movedValues()
{
    // Every value stays inside what setState accepts, so the record survives a load unchanged.
    // Each changed value differs from the default, so a refused load, which leaves these values in
    // place, can be told apart from a reset to defaults.
    Values v = defaultValues();
    v[vk::kInput] = -2.5f;
    v[vk::kThirdHarmonic] = 12.0f;
    v[vk::kOutput] = 7.0f;
    v[vk::kThirdEnabled] = 0.25f;
    v[vk::kMix] = 33.0f;
    v[vk::kSoloHarmonics] = 1.0f;
    v[vk::kBypass] = 0.75f;
    return v;
}

// Only the values are replaced. The header stays as in kDefaultRecord, so the result is valid
// whenever the values are.
Bytes recordOf(const Values& v)
{
    Bytes b = kDefaultRecord;
    for (uint32_t id = 0; id < vk::kNumParams; ++id)
        putFloat(b, 8 + 4 * id, v[id]);
    return b;
}

TestStream streamOf(const Bytes& bytes)
{
    TestStream s;
    s.bytes = bytes;
    return s;
}

// Uses memcmp rather than == so that -0 and 0 count as different and a NaN matches only its own
// bit pattern. A NaN would otherwise never compare equal, even to itself.
void expectSameBits(const Values& actual, const Values& expected)
{
    for (uint32_t id = 0; id < vk::kNumParams; ++id)
        EXPECT_EQ(std::memcmp(&actual[id], &expected[id], 4), 0)
            << "id " << id << ": " << actual[id] << " instead of " << expected[id];
}

TEST(GetState, FreshProcessorWritesTheDefaultRecordInOneWrite)
{
    // A fresh processor holds the defaults, so its record must equal kDefaultRecord byte for byte.
    // The empty readSizes shows that getState never reads from the stream.
    auto p = makeProcessor();
    TestStream s;
    ASSERT_EQ(p->getState(&s), kResultOk);
    EXPECT_EQ(s.written, kDefaultRecord);
    EXPECT_TRUE(s.readSizes.empty());

    // Loading the default record back must reproduce the defaults bit for bit, which closes the
    // round trip.
    TestStream again = streamOf(kDefaultRecord);
    EXPECT_EQ(p->setState(&again), kResultOk);
    expectSameBits(valuesOf(*p), defaultValues());
}

// Exactly 15 reads: the header, then one per value.
TEST(ReadState, ReadsAValidRecordInFifteenReads)
{
    TestStream s = streamOf(recordOf(movedValues()));
    float values[vk::kNumParams] = {};
    ASSERT_TRUE(vk::readState(&s, values));
    // The header is read in one 8-byte read, then each of the fourteen values in its own 4-byte
    // read. A reader that took the record in one read would fail this test.
    EXPECT_EQ(s.readSizes, std::vector<int32>({8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    Values read;
    std::copy(std::begin(values), std::end(values), read.begin());
    expectSameBits(read, movedValues());
}

// Each case writes one value into an otherwise valid moved record and states what setState stores
// for it. The offset gives the parameter through 8 + 4 * id; for example, offset 20 is id 3
// (kOutput), where 50 comes back as 24.
TEST(SetState, ConstrainsWhatItAccepts)
{
    struct Case {
        size_t offset;
        float inRecord;
        uint32_t id;
        float stored;
    };
    const Case cases[] = {
        {20, 50.0f, vk::kOutput, 24.0f},
        {8, -100.0f, vk::kInput, -6.0f},
        {8, 6.0f, vk::kInput, 6.0f}, // a bound passes unchanged
        {12, -0.0f, vk::kSecondHarmonic, -0.0f}, // so does -0 against a bound of 0
        {60, 2.0f, vk::kBypass, 1.0f},
        {60, -1.0f, vk::kBypass, 0.0f},
        {60, 0.3f, vk::kBypass, 0.3f},
        {32, 0.3f, vk::kThirdEnabled, 0.3f}, // switches are not rounded
        {24, 0.0f, vk::kSerialRouting, 1.0f},
        {24, 1e30f, vk::kSerialRouting, 1.0f},
        {48, 1.0f, vk::kBoldMode, 0.0f},
        {48, -7.0f, vk::kBoldMode, 0.0f},
    };
    // Each case starts from a fresh processor, so no case can see what an earlier case stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " value " << c.inRecord);
        auto p = makeProcessor();
        Bytes record = recordOf(movedValues());
        putFloat(record, c.offset, c.inRecord);
        TestStream in = streamOf(record);
        ASSERT_EQ(p->setState(&in), kResultOk);
        Values expected = movedValues();
        expected[c.id] = c.stored;
        expectSameBits(valuesOf(*p), expected);

        // What was stored is what the next record carries.
        TestStream out;
        ASSERT_EQ(p->getState(&out), kResultOk);
        // getState must write out the constrained values, not the raw values from the record.
        EXPECT_EQ(out.written, recordOf(expected));
    }
}

// One record that setState must refuse. consumed is the cursor position the failing read leaves
// behind, which shows where reading stopped.
struct Refusal {
    std::string name;
    Bytes bytes;
    size_t consumed; // where the failing read leaves the stream
};

std::vector<Refusal> refusals()
{
    const Bytes valid = recordOf(movedValues());
    std::vector<Refusal> r;
    r.push_back({"empty", {}, 0});
    // A record one byte short fails only at its last 4-byte read, which delivers 3 bytes. The
    // cursor therefore ends at 63, not at the header.
    r.push_back({"63 bytes", Bytes(valid.begin(), valid.end() - 1), 63});
    r.push_back({"7 bytes", Bytes(valid.begin(), valid.begin() + 7), 7});
    Bytes other = valid;
    std::memcpy(other.data(), "VK12", 4);
    // A bad magic or count is found after the 8-byte header read, so these cases stop at cursor 8.
    r.push_back({"other edition", other, 8});
    r.push_back({"8 zero bytes", Bytes(8, 0), 8});
    Bytes zeroMagic = valid;
    std::memset(zeroMagic.data(), 0, 4);
    r.push_back({"zero magic", zeroMagic, 8});
    // 13 and 15 sit on either side of the value count. The third word lays out the count bytes in
    // the opposite order from the one putWord writes.
    for (uint32_t count : {13u, 15u, 0x0E000000u}) {
        Bytes b = valid;
        putWord(b, 4, count);
        r.push_back({"count " + std::to_string(count), b, 8});
    }
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (uint32_t id = 0; id < vk::kNumParams; ++id) {
        for (float v : bad) {
            Bytes b = valid;
            putFloat(b, 8 + 4 * id, v);
            // A non-finite value at id stops reading right after that value's own read, so
            // consumed is 12 + 4 * id. For example, id 0 stops at 12 and id 13 at 64.
            r.push_back({"offset " + std::to_string(8 + 4 * id) + " " + std::to_string(v), b, 12 + 4 * id});
        }
    }
    Bytes signalingNaN = valid;
    // Written with putWord so its exact bit pattern reaches offset 24, the kSerialRouting value.
    // Reading stops at 28 even though that field is otherwise forced to 1.
    putWord(signalingNaN, 24, 0x7F800001u);
    r.push_back({"signalling NaN at 24", signalingNaN, 28});
    return r;
}

// Every refusal leaves all fourteen values as they were, and the stream where
// the failing read left it.
TEST(SetState, RefusesTheWholeRecordOnAnyFault)
{
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        // Loading the moved record first makes a partial load visible: any value taken from the
        // bad record would differ from movedValues.
        TestStream first = streamOf(recordOf(movedValues()));
        ASSERT_EQ(p->setState(&first), kResultOk);

        TestStream s = streamOf(c.bytes);
        EXPECT_EQ(p->setState(&s), kResultFalse);
        expectSameBits(valuesOf(*p), movedValues());
        EXPECT_EQ(s.cursor, c.consumed);
    }
    auto p = makeProcessor();
    // A null stream is refused, both by setState and by readState directly.
    EXPECT_EQ(p->setState(nullptr), kResultFalse);
    float values[vk::kNumParams];
    EXPECT_FALSE(vk::readState(nullptr, values));
}

// A stream that delivers every byte of a valid record but misreports one read
// is refused all the same: the reader trusts the result code and the count.
TEST(SetState, RefusesAReadThatReportsAnErrorOrAShortCount)
{
    for (TestStream::ReadFault fault : {TestStream::kReportsError, TestStream::kReportsShortCount}) {
        // The fault is placed on each of the 15 reads in turn (the header, then the fourteen
        // values). This covers both an error result and a short count, while every byte is still
        // delivered.
        for (int read = 0; read < 15; ++read) {
            SCOPED_TRACE(::testing::Message() << (fault == TestStream::kReportsError ? "error" : "short count")
                                              << " at read " << read);
            auto p = makeProcessor();
            TestStream s = streamOf(recordOf(movedValues()));
            s.faultyRead = read;
            s.fault = fault;
            EXPECT_EQ(p->setState(&s), kResultFalse);
            // A fresh processor holds the defaults, so unchanged defaults show that nothing was
            // applied from the bytes read before the fault.
            expectSameBits(valuesOf(*p), defaultValues());
            // Exactly read + 1 reads means the reader stopped at the misreported read itself.
            EXPECT_EQ(s.readSizes.size(), static_cast<size_t>(read + 1)) << "reading went on after the fault";
        }
    }
}

// The reader reads from wherever the stream stands and stops after the
// record's 64th byte, leaving what follows for others.
TEST(SetState, LeavesTheStreamRightAfterTheRecord)
{
    MemoryStream stream;
    const Bytes prefix = {1, 2, 3, 4, 5};
    Bytes bytes = prefix;
    const Bytes record = recordOf(movedValues());
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});
    int32 written = 0;
    ASSERT_EQ(stream.write(bytes.data(), static_cast<int32>(bytes.size()), &written), kResultOk);
    // The record begins at offset 5, so a reader that seeks to 0 or reads past the record would be
    // caught.
    ASSERT_EQ(stream.seek(5, IBStream::kIBSeekSet, nullptr), kResultOk);

    auto p = makeProcessor();
    ASSERT_EQ(p->setState(&stream), kResultOk);
    int64 pos = -1;
    ASSERT_EQ(stream.tell(&pos), kResultOk);
    // 5 bytes of prefix plus the 64-byte record leave the position at 69, with the three trailing
    // bytes unread.
    EXPECT_EQ(pos, 5 + 64);
    expectSameBits(valuesOf(*p), movedValues());
}

TEST(GetState, ResultsForStreamsThatDoNotTakeTheRecord)
{
    struct Case {
        const char* name;
        size_t capacity;
        tresult answer;
        tresult expected;
    };
    // A write that takes fewer than 64 bytes, or that answers anything but kResultOk, makes
    // getState answer kResultFalse.
    const Case cases[] = {
        {"takes all", 64, kResultOk, kResultOk},
        {"takes 32", 32, kResultOk, kResultFalse},
        {"takes none", 0, kResultOk, kResultFalse},
        {"write fails", 64, kResultFalse, kResultFalse},
        {"out of memory", 64, kOutOfMemory, kResultFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        TestStream in = streamOf(recordOf(movedValues()));
        ASSERT_EQ(p->setState(&in), kResultOk);
        TestStream s;
        s.writeCapacity = c.capacity;
        s.writeResult = c.answer;
        EXPECT_EQ(p->getState(&s), c.expected);
        // One write of the whole record; nothing retried.
        const Bytes record = recordOf(movedValues());
        // TestStream appends up to writeCapacity bytes on every write call. If getState retried or
        // wrote in pieces, more than c.capacity bytes would build up here.
        EXPECT_EQ(s.written, Bytes(record.begin(), record.begin() + c.capacity));
        expectSameBits(valuesOf(*p), movedValues());
    }
    auto p = makeProcessor();
    // A null stream is kInvalidArgument for getState, whereas setState answers kResultFalse.
    EXPECT_EQ(p->getState(nullptr), kInvalidArgument);
}

// The reader and the writer are one format: what the writer writes, the
// reader gives back bit for bit.
TEST(StateRecord, WriterAndReaderAgree)
{
    const Values v = movedValues();
    MemoryStream stream;
    ASSERT_EQ(vk::writeState(&stream, v.data()), kResultOk);
    // MemoryStream leaves its position after the written bytes, so it must be rewound before
    // reading.
    ASSERT_EQ(stream.seek(0, IBStream::kIBSeekSet, nullptr), kResultOk);
    float back[vk::kNumParams] = {};
    ASSERT_TRUE(vk::readState(&stream, back));
    Values read;
    std::copy(std::begin(back), std::end(back), read.begin());
    expectSameBits(read, v);
    // writeState refuses a null stream with kInvalidArgument, as getState does.
    EXPECT_EQ(vk::writeState(nullptr, v.data()), kInvalidArgument);
}

} // namespace
