#pragma once

// The engine's arithmetic on vectors of float lanes (GCC and Clang vector extensions), written once for any width:
// every lane does the same operations, in the same order, whatever the width, so four lanes and eight give the same
// results bit for bit. Four lanes run on any processor; eight only inside functions compiled for AVX2 (VORN_AVX2
// in WideLanes.h), into which these helpers are always inlined.

// Eight-lane vectors pass through these inline helpers by value; they never cross a call, so the warning that
// their calling convention depends on AVX does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <type_traits>

namespace vorn::lanes
{

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int __attribute__((vector_size(32)));

#define VORN_LANES_INLINE [[gnu::always_inline]] inline

/** The number of lanes of a float vector. */
template <class F>
inline constexpr int kWidth = static_cast<int>(sizeof(F) / sizeof(float));

template <class F>
struct MaskOf;
template <>
struct MaskOf<Float4>
{
    using type = Int4;
};
template <>
struct MaskOf<Float8>
{
    using type = Int8;
};

/** The int vector of a float vector's width: comparisons give one, all bits set in a lane where they hold. */
template <class F>
using Mask = typename MaskOf<F>::type;

/** x in every lane. */
template <class F>
VORN_LANES_INLINE F splat(float x) noexcept
{
    if constexpr (kWidth<F> == 4)
        return F{x, x, x, x};
    else
        return F{x, x, x, x, x, x, x, x};
}

/** Lanes from p, which need only be aligned to a float. */
template <class F>
VORN_LANES_INLINE F load(const float* p) noexcept
{
    struct __attribute__((packed, may_alias)) Unaligned
    {
        F lanes;
    };
    return reinterpret_cast<const Unaligned*>(p)->lanes;
}

template <class F>
VORN_LANES_INLINE void store(float* p, F v) noexcept
{
    struct __attribute__((packed, may_alias)) Unaligned
    {
        F lanes;
    };
    reinterpret_cast<Unaligned*>(p)->lanes = v;
}

/** Lane by lane, mask ? a : b for a mask of comparison results (all bits set or none). */
template <class F>
VORN_LANES_INLINE F select(Mask<F> mask, F a, F b) noexcept
{
    return reinterpret_cast<F>((reinterpret_cast<Mask<F>>(a) & mask) | (reinterpret_cast<Mask<F>>(b) & ~mask));
}

/** The same for int lanes. */
template <class I>
VORN_LANES_INLINE I selectInts(I mask, I a, I b) noexcept
{
    return (a & mask) | (b & ~mask);
}

/** x in every int lane of a float vector's width. */
template <class F>
VORN_LANES_INLINE Mask<F> splatInt(int x) noexcept
{
    if constexpr (kWidth<F> == 4)
        return Mask<F>{x, x, x, x};
    else
        return Mask<F>{x, x, x, x, x, x, x, x};
}

/** 0, 1, 2, ... lane by lane. */
template <class F>
VORN_LANES_INLINE Mask<F> laneNumbers() noexcept
{
    if constexpr (kWidth<F> == 4)
        return Mask<F>{0, 1, 2, 3};
    else
        return Mask<F>{0, 1, 2, 3, 4, 5, 6, 7};
}

/** Each lane towards zero as an int (for lanes that are not negative, the floor). */
template <class F>
VORN_LANES_INLINE Mask<F> truncate(F x) noexcept
{
    return __builtin_convertvector(x, Mask<F>);
}

template <class F>
VORN_LANES_INLINE F toFloat(Mask<F> x) noexcept
{
    return __builtin_convertvector(x, F);
}

/** Whether every lane of a mask of comparison results is set. */
VORN_LANES_INLINE bool allLanes(Int4 mask) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

/** The same for eight lanes: the two halves together, four lanes wide (an instruction of AVX2's own would bind the
    helper to functions compiled for AVX2, which the generic passes that call it are not on their own). */
VORN_LANES_INLINE bool allLanes(Int8 mask) noexcept
{
    return allLanes(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) & __builtin_shufflevector(mask, mask, 4, 5, 6, 7));
}

/** sin(x) within 3e-7 of the library sine, without branches. Reduced to [-pi, pi] with a two-part 2*pi, then folded
    to [-pi/2, pi/2] where sin(pi - r) = sin(r). Used for slow modulation, where the difference is far below the
    rounding of what it modulates. */
template <class F>
VORN_LANES_INLINE F fastSin(F x) noexcept
{
    const F turns = (x * splat<F>(0.15915494f) + splat<F>(12582912.0f)) - splat<F>(12582912.0f);
    F r = (x - turns * splat<F>(6.28125f)) - turns * splat<F>(1.9353072e-3f);
    r = select(r > splat<F>(1.57079633f), splat<F>(3.14159265f) - r, r);
    r = select(r < splat<F>(-1.57079633f), splat<F>(-3.14159265f) - r, r);
    const F r2 = r * r;
    const F p = splat<F>(-1.6666667e-1f) +
                r2 * (splat<F>(8.3333338e-3f) +
                      r2 * (splat<F>(-1.9841270e-4f) + r2 * (splat<F>(2.7557319e-6f) + r2 * splat<F>(-2.5052108e-8f))));
    return r + r * r2 * p;
}

/** exp(y) for 0 <= y <= 20, within about one unit in the last place: 2^k times a polynomial of the rest. */
template <class F>
VORN_LANES_INLINE F expOfSmall(F y) noexcept
{
    const F k = (y * splat<F>(1.44269504f) + splat<F>(12582912.0f)) - splat<F>(12582912.0f);
    const F r = (y - k * splat<F>(0.693145751953125f)) - k * splat<F>(1.42860677e-6f); // ln 2 in two parts
    F p = splat<F>(1.0f / 720.0f);
    p = p * r + splat<F>(1.0f / 120.0f);
    p = p * r + splat<F>(1.0f / 24.0f);
    p = p * r + splat<F>(1.0f / 6.0f);
    p = p * r + splat<F>(0.5f);
    p = p * r + splat<F>(1.0f);
    p = p * r + splat<F>(1.0f);
    const Mask<F> exponent = (__builtin_convertvector(k, Mask<F>) + 127) << 23;
    return p * reinterpret_cast<F>(exponent);
}

/** tanh(x) within a few units in the last place at a fraction of the library's cost: a [7/6] Pade approximant below
    1, the exponential form above; without branches. */
template <class F>
VORN_LANES_INLINE F fastTanh(F x) noexcept
{
    const F a = select(x < splat<F>(0.0f), -x, x);
    const F x2 = x * x;
    const F near = x * (splat<F>(135135.0f) + x2 * (splat<F>(17325.0f) + x2 * (splat<F>(378.0f) + x2))) /
                   (splat<F>(135135.0f) + x2 * (splat<F>(62370.0f) + x2 * (splat<F>(3150.0f) + x2 * splat<F>(28.0f))));
    // Beyond 10 the result is 1 in single precision: the exponential need not grow further.
    const F e = expOfSmall(splat<F>(2.0f) * select(a < splat<F>(10.0f), a, splat<F>(10.0f)));
    const F magnitude = splat<F>(1.0f) - splat<F>(2.0f) / (e + splat<F>(1.0f));
    const F far = select(x < splat<F>(0.0f), -magnitude, magnitude);
    return select(a < splat<F>(1.0f), near, far);
}

/** A lambda that inLanes runs: always inlined into its caller, so that its eight-lane form is compiled for AVX2. */
#define VORN_LANE_BODY __attribute__((always_inline))

/** The float vector an inLanes body was given (a null pointer to it). */
template <class Tag>
using LanesOf = std::remove_pointer_t<Tag>;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <class Body>
__attribute__((target("avx2"))) void inEightLanes(const Body& body) noexcept
{
    body(static_cast<Float8*>(nullptr));
}
#endif

/** Runs body eight lanes wide, compiled for AVX2, where `eight` (which the caller sets only where the processor has
    AVX2), else four lanes wide: body(tag), where tag is a null pointer to the float vector to work in. */
template <class Body>
inline void inLanes(bool eight, const Body& body) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (eight)
    {
        inEightLanes(body);
        return;
    }
#endif
    static_cast<void>(eight);
    body(static_cast<Float4*>(nullptr));
}

/** Runs body(width, j) for j = 0, w, 2w, ... below count, w lanes wide as inLanes chooses (the last step may run
    past count, on values nothing reads). body is a VORN_LANE_BODY lambda, width the tag inLanes gives. */
template <class Body>
inline void forEachStep(bool eight, int count, const Body& body) noexcept
{
    inLanes(eight,
            [&](auto* width) VORN_LANE_BODY
            {
                for (int j = 0; j < count; j += kWidth<LanesOf<decltype(width)>>)
                    body(width, j);
            });
}

} // namespace vorn::lanes
