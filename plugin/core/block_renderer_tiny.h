// Float arithmetic for tiny values without its slow cases. Many CPUs take a
// microcode assist, some forty times a normal operation, for a float multiply
// with a subnormal operand or result, and for a sum of two normal numbers that
// is subnormal; conversions, and sums with a subnormal operand, take none. The
// CPU's floating-point modes stay as they are: these operations give every bit
// of the float operation they stand for, formed where no assist occurs.
//
// For + and x, float(double(a) op double(b)) is a op b for all floats: a float
// product is exact in double, and double has more than 2 x 24 + 2 bits, so the
// second rounding of a sum changes nothing. The values are normal in double.

namespace vk {
namespace {

VK_LANE_INLINE float tinyMul(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}
VK_LANE_INLINE float tinyAdd(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}
VK_LANE_INLINE float tinySub(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
}

template <int W>
struct TinyOps : LaneOps<W> {
    using O = LaneOps<W>;
    using typename O::V;

    VK_LANE_INLINE static V mul(V a, V b) { return O::narrow(O::wide(a) * O::wide(b)); }
    VK_LANE_INLINE static V add(V a, V b) { return O::narrow(O::wide(a) + O::wide(b)); }
    VK_LANE_INLINE static V sub(V a, V b) { return O::narrow(O::wide(a) - O::wide(b)); }
};

} // namespace
} // namespace vk
