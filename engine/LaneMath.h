#pragma once

// The engine's lane layer: arithmetic on vectors of float lanes (GCC and Clang vector extensions), written once for
// any width. Every lane does the same operations, in the same order, whatever the width, so four lanes and eight
// give the same results bit for bit. Four lanes run on any processor (SSE on x86-64, NEON on ARM64); eight only
// inside the AVX2 copy inLanes makes of a pass, into which these helpers are always inlined. This is the one place
// that knows an instruction set: the stages write their passes with these helpers only.

// Eight-lane vectors pass through these inline helpers by value; they never cross a call, so the warning that
// their calling convention depends on AVX does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <type_traits>

#define VORN_LANES_INLINE [[gnu::always_inline]] inline

#if defined(__x86_64__) && defined(__clang__)
// Eight lanes under Clang: it checks the calling convention of every call before it inlines, so generic code may not
// call a function that takes or returns eight lanes, however small. The eight-lane helpers are always-inline vector
// code with no instruction of AVX2's own; inlined into the AVX2 copy inLanes makes of a pass, they compile to it.
#define VORN_EIGHT_LANES VORN_LANES_INLINE
#define VORN_EIGHT_LANES_GENERIC 1
#elif defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Eight lanes under GCC: helpers with instructions of AVX2's own carry its target and are plain inline functions, so
// that the compiler inlines them where a pass runs in the AVX2 copy inLanes makes of it (an always-inline helper with
// them could not be part of the generic pass before it is copied).
#define VORN_EIGHT_LANES __attribute__((target("avx2"))) inline
#endif

namespace vorn::lanes
{

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));
using UInt4 = unsigned __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int __attribute__((vector_size(32)));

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

#if defined(VORN_EIGHT_LANES)
/** x in all eight lanes, as one broadcast (built lane by lane, GCC inserts each lane on its own). */
VORN_EIGHT_LANES Float8 splatEight(float x) noexcept
{
#if defined(VORN_EIGHT_LANES_GENERIC)
    return Float8{x, x, x, x, x, x, x, x};
#else
    return reinterpret_cast<Float8>(_mm256_set1_ps(x));
#endif
}
#endif

/** x in every lane. A plain float is one lane, so that a helper written for any width also runs sample by sample,
    with the same operations. */
template <class F>
VORN_LANES_INLINE F splat(float x) noexcept
{
    if constexpr (std::is_same_v<F, float>)
        return x;
    else if constexpr (kWidth<F> == 4)
        return F{x, x, x, x};
    else
    {
#if defined(VORN_EIGHT_LANES)
        return splatEight(x);
#else
        return F{x, x, x, x, x, x, x, x};
#endif
    }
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

/** The same in one lane. */
VORN_LANES_INLINE float select(bool mask, float a, float b) noexcept
{
    return mask ? a : b;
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
    {
#if defined(VORN_EIGHT_LANES)
        return reinterpret_cast<Int8>(splatEight(__builtin_bit_cast(float, x)));
#else
        return Mask<F>{x, x, x, x, x, x, x, x};
#endif
    }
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

/** a > b ? a : b lane by lane (b where either is not a number), as the processors' maximum instructions have it. */
VORN_LANES_INLINE Float4 greaterOf(Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, b);
#else
    return select(a > b, a, b);
#endif
}

#if defined(VORN_EIGHT_LANES)
VORN_EIGHT_LANES Float8 greaterOf(Float8 a, Float8 b) noexcept
{
#if defined(VORN_EIGHT_LANES_GENERIC)
    return select(a > b, a, b);
#else
    return reinterpret_cast<Float8>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
#endif
}
#endif

/** Whether every lane of a mask of comparison results is set. */
VORN_LANES_INLINE bool allLanes(Int4 mask) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

#if defined(VORN_EIGHT_LANES)
VORN_EIGHT_LANES bool allLanes(Int8 mask) noexcept
{
#if defined(VORN_EIGHT_LANES_GENERIC)
    return allLanes(
        Int4(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) & __builtin_shufflevector(mask, mask, 4, 5, 6, 7)));
#else
    return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) == 0xff;
#endif
}
#endif

/** Whether any lane of a mask of comparison results is set. */
VORN_LANES_INLINE bool anyLane(Int4 mask) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

#if defined(VORN_EIGHT_LANES)
VORN_EIGHT_LANES bool anyLane(Int8 mask) noexcept
{
#if defined(VORN_EIGHT_LANES_GENERIC)
    return anyLane(
        Int4(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) | __builtin_shufflevector(mask, mask, 4, 5, 6, 7)));
#else
    return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) != 0;
#endif
}
#endif

/** The first `count` lanes from p (all of them when count is the width or more), the others 0. */
template <class F>
VORN_LANES_INLINE F loadFirst(const float* p, int count) noexcept
{
    if (count >= kWidth<F>)
        return load<F>(p);
    F v = splat<F>(0.0f);
    for (int lane = 0; lane < count; ++lane)
        v[lane] = p[lane];
    return v;
}

/** The first `count` lanes of v to p (all of them when count is the width or more). */
template <class F>
VORN_LANES_INLINE void storeFirst(float* p, F v, int count) noexcept
{
    if (count >= kWidth<F>)
    {
        store(p, v);
        return;
    }
    for (int lane = 0; lane < count; ++lane)
        p[lane] = v[lane];
}

/** Lanes of a and b picked by index (0-3 from a, 4-7 from b). */
template <int i0, int i1, int i2, int i3>
VORN_LANES_INLINE Float4 shuffle(Float4 a, Float4 b) noexcept
{
    return __builtin_shufflevector(a, b, i0, i1, i2, i3);
}

/** Rows to columns of a square block: on return row i holds lane i of each of the rows as they were. */
VORN_LANES_INLINE void transpose(Float4 (&r)[4]) noexcept
{
    const Float4 ab01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Float4 cd01 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Float4 ab23 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Float4 cd23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

/** The same for four rows held apart: on return a holds the first lanes of the four, b the second, and so on. */
VORN_LANES_INLINE void transpose(Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    Float4 r[4] = {a, b, c, d};
    transpose(r);
    a = r[0];
    b = r[1];
    c = r[2];
    d = r[3];
}

#if defined(VORN_EIGHT_LANES)
/** The same for eight rows of eight: within the halves of the registers, then across them. */
VORN_EIGHT_LANES void transpose(Float8 (&r)[8]) noexcept
{
#if defined(VORN_EIGHT_LANES_GENERIC)
    // The same moves as the instructions below, as shuffles of lanes: pairs, then quads, then halves.
    Float8 t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            u[k + 2 * h] = __builtin_shufflevector(t[k + h], t[k + 2 + h], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 2 * h + 1] = __builtin_shufflevector(t[k + h], t[k + 2 + h], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k)
    {
        r[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
#else
    __m256 t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = _mm256_unpacklo_ps(reinterpret_cast<__m256>(r[k]), reinterpret_cast<__m256>(r[k + 1]));
        t[k + 1] = _mm256_unpackhi_ps(reinterpret_cast<__m256>(r[k]), reinterpret_cast<__m256>(r[k + 1]));
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            u[k + 2 * h] = _mm256_shuffle_ps(t[k + h], t[k + 2 + h], 0x44);
            u[k + 2 * h + 1] = _mm256_shuffle_ps(t[k + h], t[k + 2 + h], 0xee);
        }
    for (int k = 0; k < 4; ++k)
    {
        r[k] = reinterpret_cast<Float8>(_mm256_permute2f128_ps(u[k], u[k + 4], 0x20));
        r[k + 4] = reinterpret_cast<Float8>(_mm256_permute2f128_ps(u[k], u[k + 4], 0x31));
    }
#endif
}
#endif

/** Eight values a sample for as many samples as there are lanes (`rows`, one sample's eight after another) as eight
    columns, column i holding value i of each sample. */
template <class F>
VORN_LANES_INLINE void rowsToColumns(const float* rows, F (&columns)[8]) noexcept
{
    if constexpr (kWidth<F> == 8)
    {
        for (int k = 0; k < 8; ++k)
            columns[k] = load<F>(rows + 8 * k);
        transpose(columns);
    }
    else
    {
        for (int half = 0; half < 2; ++half)
        {
            F block[4];
            for (int k = 0; k < 4; ++k)
                block[k] = load<F>(rows + 8 * k + 4 * half);
            transpose(block);
            for (int k = 0; k < 4; ++k)
                columns[4 * half + k] = block[k];
        }
    }
}

/** The other way: eight columns back into rows of eight. */
template <class F>
VORN_LANES_INLINE void columnsToRows(const F (&columns)[8], float* rows) noexcept
{
    if constexpr (kWidth<F> == 8)
    {
        F r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = columns[k];
        transpose(r);
        for (int k = 0; k < 8; ++k)
            store(rows + 8 * k, r[k]);
    }
    else
    {
        for (int half = 0; half < 2; ++half)
        {
            F block[4];
            for (int k = 0; k < 4; ++k)
                block[k] = columns[4 * half + k];
            transpose(block);
            for (int k = 0; k < 4; ++k)
                store(rows + 8 * k + 4 * half, block[k]);
        }
    }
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
    const F closeIn =
        x * (splat<F>(135135.0f) + x2 * (splat<F>(17325.0f) + x2 * (splat<F>(378.0f) + x2))) /
        (splat<F>(135135.0f) + x2 * (splat<F>(62370.0f) + x2 * (splat<F>(3150.0f) + x2 * splat<F>(28.0f))));
    // Beyond 10 the result is 1 in single precision: the exponential need not grow further.
    const F e = expOfSmall(splat<F>(2.0f) * select(a < splat<F>(10.0f), a, splat<F>(10.0f)));
    const F magnitude = splat<F>(1.0f) - splat<F>(2.0f) / (e + splat<F>(1.0f));
    const F farOut = select(x < splat<F>(0.0f), -magnitude, magnitude);
    return select(a < splat<F>(1.0f), closeIn, farOut);
}

/** The same three in one lane, for code that goes sample by sample: the same operations, so the same results as
    any lane of the vector forms. */
inline float fastSin(float x) noexcept
{
    return fastSin(splat<Float4>(x))[0];
}

inline float fastTanh(float x) noexcept
{
    return fastTanh(splat<Float4>(x))[0];
}

inline float expOfSmall(float y) noexcept
{
    return expOfSmall(splat<Float4>(y))[0];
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

/** Whether this processor can run eight lanes (x86-64 with AVX2). */
inline bool eightLanesAvailable() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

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
