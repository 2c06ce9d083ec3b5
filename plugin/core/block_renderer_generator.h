// The harmonic generator of the block renderer, W 8x samples at a time.

namespace vk {
namespace {

template <int W>
struct Generator {
    using O = LaneOps<W>;
    using T = TinyOps<W>;
    using L = typename O::L;
    using V = typename O::V;
    using Vi = typename O::Vi;

    // The polynomial: h = e - ((u a3) u) u with e = (c a2) c and u = c + e, c
    // the sample clamped to +-1. A quiet signal, a fading tail or a coefficient
    // gliding to 0 can make a product subnormal. With both coefficients 0 or at
    // least 2^-28 (Coefficients), the size of c tells which products stay 0 or
    // normal and run in float; the others multiply in double. With a2 within
    // its range |u| is at least 0.35 |c|, so these bounds on c hold u too:
    // - from 2^-30 on, every product is normal;
    // - from 2^-47 on, all but the cube's last one, u^3 a3 falling below 2^-126;
    // - below that, e and the cube multiply in double throughout.
    // Neither sum can be subnormal where its operands are normal: e >= 0 makes
    // u at least 0.35 |c|, and e and o3 are far apart in size unless both are
    // large.
    static constexpr float kNormalCube = 0x1p-30f;
    static constexpr float kNormalSquare = 0x1p-47f;

    VK_LANE_INLINE static V generate(V s, V a2, V a3, const Coefficients& k)
    {
        const V c = s < -1.0f ? L::splat(-1.0f) : (s > 1.0f ? L::splat(1.0f) : s);
        const V magnitude = O::abs(c);
        const Vi nonZero = magnitude != 0.0f;
        const bool cubeNormal = !L::any((magnitude < kNormalCube) & nonZero);
        const bool squareNormal = cubeNormal || !L::any((magnitude < kNormalSquare) & nonZero);

        const V e = squareNormal && k.secondNormal ? (c * a2) * c : T::mul(T::mul(c, a2), c);
        const V u = c + e;
        V o3;
        if (k.thirdNormal && cubeNormal)
            o3 = ((u * a3) * u) * u;
        else if (k.thirdNormal && squareNormal)
            o3 = T::mul((u * a3) * u, u);
        else
            o3 = T::mul(T::mul(T::mul(u, a3), u), u);
        return e - o3;
    }

    // h for count samples s, W at a time; returns the largest |h| (lanes past
    // count included).
    static float run(const float* s, const float* a2, const float* a3, const Coefficients& k, int32_t count,
                     float* h)
    {
        V largest = V{};
        for (int32_t i = 0; i < count; i += W) {
            const V v = generate(O::load(s + i), O::load(a2 + i), O::load(a3 + i), k);
            O::store(h + i, v);
            largest = O::max(O::abs(v), largest);
        }
        return O::largestLane(largest);
    }
};

} // namespace
} // namespace vk
