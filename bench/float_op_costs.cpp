#include "float_op_costs.h"

#include <cstdint>

#include "bench_clock.h"

// The vectors of the wider sets are wider than the baseline's registers; GCC
// notes that passing them would change the ABI. They are never passed: every
// helper below is inlined into a function compiled for its set.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Independent operations per pass, so that the timing counts throughput.
constexpr int kPerPass = 8;
constexpr long kPasses = 1000000;

#define VK_OP_INLINE [[gnu::always_inline]] inline

// The operands are opaque to the compiler at every pass, so that it can
// neither fold nor hoist the operation; each result is kept.
template <int W, class V>
VK_OP_INLINE void opaque(V& v)
{
    if constexpr (W == 16)
        __asm__ volatile("" : "+v"(v));
    else
        __asm__ volatile("" : "+x"(v));
}

template <int W, class V, class Op>
VK_OP_INLINE double nsPerOp(V a, V b, Op op)
{
    const double start = benchSeconds();
    for (long pass = 0; pass < kPasses; ++pass)
        for (int i = 0; i < kPerPass; ++i) {
            opaque<W>(a);
            opaque<W>(b);
            auto r = op(a, b);
            opaque<W>(r);
        }
    return (benchSeconds() - start) * 1e9 / (kPasses * kPerPass);
}

// One vector register of W floats and one of W / 2 doubles, and the floats
// that convert to or from such doubles: half a register, or for SSE2 the low
// two of four.
template <int W> struct Vectors;
template <> struct Vectors<4> {
    typedef float V __attribute__((vector_size(16)));
    typedef V Half;
    typedef double Vd __attribute__((vector_size(16)));
};
template <> struct Vectors<8> {
    typedef float V __attribute__((vector_size(32)));
    typedef float Half __attribute__((vector_size(16)));
    typedef double Vd __attribute__((vector_size(32)));
};
template <> struct Vectors<16> {
    typedef float V __attribute__((vector_size(64)));
    typedef float Half __attribute__((vector_size(32)));
    typedef double Vd __attribute__((vector_size(64)));
};

// Each operation on one vector register.
template <int W>
struct Ops : Vectors<W> {
    using typename Vectors<W>::V;
    using typename Vectors<W>::Half;
    using typename Vectors<W>::Vd;

    struct Add {
        template <class T>
        VK_OP_INLINE T operator()(T a, T b) const { return a + b; }
    };
    struct Mul {
        template <class T>
        VK_OP_INLINE T operator()(T a, T b) const { return a * b; }
    };
    struct Widen {
        VK_OP_INLINE Vd operator()(Half a, Half) const
        {
            if constexpr (W == 4)
                return __builtin_ia32_cvtps2pd(a);
            else
                return __builtin_convertvector(a, Vd);
        }
    };
    struct Narrow {
        VK_OP_INLINE Half operator()(Vd a, Vd) const
        {
            if constexpr (W == 4)
                return __builtin_ia32_cvtpd2ps(a);
            else
                return __builtin_convertvector(a, Half);
        }
    };

    VK_OP_INLINE static std::vector<FloatOpCost> measure()
    {
        const V one = V{} + 1.0f, two = V{} + 2.0f;
        return {
            {"add_normal", nsPerOp<W>(one, two, Add{})},
            {"add_subnormal_operand", nsPerOp<W>(V{} + 1e-30f, V{} + 1e-40f, Add{})},
            {"add_normals_to_subnormal", nsPerOp<W>(V{} + 1.5e-38f, V{} - 1.4e-38f, Add{})},
            {"mul_normal", nsPerOp<W>(one, two, Mul{})},
            {"mul_subnormal_operand", nsPerOp<W>(V{} + 1e-40f, V{} + 0.5f, Mul{})},
            {"mul_to_subnormal", nsPerOp<W>(V{} + 1e-20f, V{} + 1e-20f, Mul{})},
            {"mul_to_zero", nsPerOp<W>(V{} + 1e-30f, V{} + 1e-30f, Mul{})},
            {"float_to_double_normal", nsPerOp<W>(Half{} + 1.0f, Half{}, Widen{})},
            {"float_to_double_subnormal", nsPerOp<W>(Half{} + 1e-40f, Half{}, Widen{})},
            {"double_to_float_normal", nsPerOp<W>(Vd{} + 1.0, Vd{}, Narrow{})},
            {"double_to_float_subnormal", nsPerOp<W>(Vd{} + 1e-40, Vd{}, Narrow{})},
            {"double_mul_of_subnormal_floats", nsPerOp<W>(Vd{} + 1e-40, Vd{} + 1e-3, Mul{})},
        };
    }
};

__attribute__((target("avx512f"))) std::vector<FloatOpCost> measure512() { return Ops<16>::measure(); }
__attribute__((target("avx2"))) std::vector<FloatOpCost> measure256() { return Ops<8>::measure(); }
std::vector<FloatOpCost> measure128() { return Ops<4>::measure(); }

} // namespace

int floatOpBits()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return 512;
    return __builtin_cpu_supports("avx2") ? 256 : 128;
}

std::vector<FloatOpCost> measureFloatOpCosts()
{
    switch (floatOpBits()) {
    case 512:
        return measure512();
    case 256:
        return measure256();
    default:
        return measure128();
    }
}
