// Vectors of W float lanes for the block renderer. Only the path files include
// the renderer's headers, each after block_renderer.h, then its own target
// pragma and its width VK_LANES, so that everything here is compiled for that
// file's instruction set and stays private to that file.
//
// Lanes run over independent outputs: consecutive outputs of one filter, or
// consecutive frames. Each lane adds its products in the order of the
// per-sample code, so every product and every sum rounds exactly as there.

// The double vectors of the narrower paths are wider than their registers;
// GCC notes that passing them would change the ABI. They are never passed:
// every helper here is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vk {
namespace {

#define VK_LANE_INLINE [[gnu::always_inline]] inline

template <int W> struct Lanes;

// Only the including file's width is defined: the wider vector types would
// not fit the instruction set it is compiled for.
#if VK_LANES == 4
template <> struct Lanes<4> {
    typedef float V __attribute__((vector_size(16)));
    typedef int32_t Vi __attribute__((vector_size(16)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3}; }
    VK_LANE_INLINE static V zipLow(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 4, 1, 5}); }
    VK_LANE_INLINE static V zipHigh(V a, V b) { return __builtin_shuffle(a, b, Vi{2, 6, 3, 7}); }
    VK_LANE_INLINE static V evens(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 2, 4, 6}); }
    VK_LANE_INLINE static V odds(V a, V b) { return __builtin_shuffle(a, b, Vi{1, 3, 5, 7}); }
    VK_LANE_INLINE static bool any(Vi m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0; }
};
#endif

#if VK_LANES == 8
template <> struct Lanes<8> {
    typedef float V __attribute__((vector_size(32)));
    typedef int32_t Vi __attribute__((vector_size(32)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x, x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3, 4, 5, 6, 7}; }
    VK_LANE_INLINE static V zipLow(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 8, 1, 9, 2, 10, 3, 11}); }
    VK_LANE_INLINE static V zipHigh(V a, V b) { return __builtin_shuffle(a, b, Vi{4, 12, 5, 13, 6, 14, 7, 15}); }
    VK_LANE_INLINE static V evens(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 2, 4, 6, 8, 10, 12, 14}); }
    VK_LANE_INLINE static V odds(V a, V b) { return __builtin_shuffle(a, b, Vi{1, 3, 5, 7, 9, 11, 13, 15}); }
    VK_LANE_INLINE static bool any(Vi m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0; }
};

#endif

#if VK_LANES == 16
template <> struct Lanes<16> {
    typedef float V __attribute__((vector_size(64)));
    typedef int32_t Vi __attribute__((vector_size(64)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    VK_LANE_INLINE static V zipLow(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
    }
    VK_LANE_INLINE static V zipHigh(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31});
    }
    VK_LANE_INLINE static V evens(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30});
    }
    VK_LANE_INLINE static V odds(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31});
    }
    VK_LANE_INLINE static bool any(Vi m)
    {
        const __m512i bits = reinterpret_cast<__m512i>(m);
        return _mm512_test_epi32_mask(bits, bits) != 0;
    }
};
#endif

// What every part of the renderer does with its lanes.
template <int W>
struct LaneOps : Lanes<W> {
    using L = Lanes<W>;
    using typename L::V;
    using typename L::Vi;
    typedef float Vu __attribute__((vector_size(4 * W), aligned(4), may_alias));
    typedef double Vd __attribute__((vector_size(8 * W)));
    typedef double Vdu __attribute__((vector_size(8 * W), aligned(8), may_alias));

    VK_LANE_INLINE static V load(const float* p) { return *reinterpret_cast<const Vu*>(p); }
    VK_LANE_INLINE static void store(float* p, V v) { *reinterpret_cast<Vu*>(p) = v; }
    VK_LANE_INLINE static Vd loadWide(const double* p) { return *reinterpret_cast<const Vdu*>(p); }
    VK_LANE_INLINE static void storeWide(double* p, Vd v) { *reinterpret_cast<Vdu*>(p) = v; }
    VK_LANE_INLINE static V abs(V v) { return reinterpret_cast<V>(reinterpret_cast<Vi>(v) & 0x7fffffff); }
    VK_LANE_INLINE static V max(V a, V b) { return a > b ? a : b; }
    VK_LANE_INLINE static Vi finite(V v) { return (reinterpret_cast<Vi>(v) & 0x7f800000) != 0x7f800000; }
    VK_LANE_INLINE static Vd wide(V v) { return __builtin_convertvector(v, Vd); }

    // The W samples at p, or the `left` of them that remain, the other lanes
    // 0: reads nothing past p[left - 1].
    VK_LANE_INLINE static V loadUpTo(const float* p, int64_t left)
    {
        if (left >= W)
            return load(p);
        V v = V{};
        for (int64_t lane = 0; lane < left; ++lane)
            v[lane] = p[lane];
        return v;
    }
    VK_LANE_INLINE static V narrow(Vd v) { return __builtin_convertvector(v, V); }

    // The largest of the lanes, which hold no NaN, in log2(W) steps.
    VK_LANE_INLINE static float largestLane(V v)
    {
#pragma GCC unroll 4
        for (int step = W / 2; step >= 1; step /= 2)
            v = max(v, __builtin_shuffle(v, L::iota() ^ step));
        return v[0];
    }

    // The largest magnitude of s[0 .. count); a NaN counts as 0. A last, partly
    // used group reads past count but leaves those lanes out.
    static float largestMagnitude(const float* s, int32_t count)
    {
        V largest = V{};
        int32_t i = 0;
        for (; i + W <= count; i += W)
            largest = max(abs(load(s + i)), largest);
        if (i < count)
            largest = max(L::iota() < (count - i) ? abs(load(s + i)) : V{}, largest);
        return largestLane(largest);
    }

    // Forward copy of n samples to a lower address, W at a time: each group is
    // read before it is written, so the two ranges may overlap. The last group
    // may copy up to W - 1 samples more.
    VK_LANE_INLINE static void moveDown(float* to, const float* from, int32_t n)
    {
        for (int32_t j = 0; j < n; j += W)
            store(to + j, load(from + j));
    }
};

} // namespace
} // namespace vk
