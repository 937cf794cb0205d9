// The tank with each bank's eight lines in one 256-bit register, for processors with AVX2, a run of samples at a
// time in four passes: the modulation phases, sample by sample; then, eight samples at a time, the read positions,
// the interpolated reads, the bank's output and the Hadamard mix, one register per line holding eight successive
// samples; the feedback filters, sample by sample; and, eight samples at a time again, the input, the soft limit
// and the writes. The reads of a run all lie behind the run's first write (the caller keeps runs short enough), so
// the order of the passes changes nothing. Every lane does exactly the operations of the four-lane code in
// Tank.cpp, in the same order and without fused multiply-adds: both give the same results bit for bit.
#include "engine/WideLanes.h"

#if VORN_WIDE_LANES

namespace vorn
{

namespace
{
using namespace wide;

/** The four neighbours of the eight read positions and their fractions. */
struct Reads8
{
    F8 ym1, y0, y1, y2, t;
};

/** Lane by lane through VornDsp::locate, which handles every position: lane i reads data[i]. */
VORN_AVX2 Reads8 locateEach(const float* const (&data)[8], int n, F8 position) noexcept
{
    alignas(32) float p[8], ym1[8], y0[8], y1[8], y2[8], t[8];
    _mm256_store_ps(p, position);
    for (size_t i = 0; i < 8; ++i)
    {
        const auto point = VornDsp::locate(n, p[i]);
        t[i] = point.t;
        ym1[i] = data[i][point.im1];
        y0[i] = data[i][point.i0];
        y1[i] = data[i][point.ip1];
        y2[i] = data[i][point.ip2];
    }
    return {_mm256_load_ps(ym1), _mm256_load_ps(y0), _mm256_load_ps(y1), _mm256_load_ps(y2), _mm256_load_ps(t)};
}

/** VornDspPrimitives::fastSin of K registers of eight lanes at once, step by step, so that their chains of dependent
 * operations interleave. */
template <size_t K>
VORN_AVX2 inline void fastSin8Each(F8 (&x)[K]) noexcept
{
    const F8 round = splat8(12582912.0f);
    F8 r[K], r2[K], p[K];
    for (size_t k = 0; k < K; ++k)
    {
        const F8 turns = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(x[k], splat8(0.15915494f)), round), round);
        r[k] = _mm256_sub_ps(_mm256_sub_ps(x[k], _mm256_mul_ps(turns, splat8(6.28125f))),
                             _mm256_mul_ps(turns, splat8(1.9353072e-3f)));
    }
    for (size_t k = 0; k < K; ++k)
        r[k] = selectIf(_mm256_cmp_ps(r[k], splat8(1.57079633f), _CMP_GT_OQ), _mm256_sub_ps(splat8(3.14159265f), r[k]),
                        r[k]);
    for (size_t k = 0; k < K; ++k)
        r[k] = selectIf(_mm256_cmp_ps(r[k], splat8(-1.57079633f), _CMP_LT_OQ),
                        _mm256_sub_ps(splat8(-3.14159265f), r[k]), r[k]);
    for (size_t k = 0; k < K; ++k)
    {
        r2[k] = _mm256_mul_ps(r[k], r[k]);
        p[k] = _mm256_add_ps(splat8(2.7557319e-6f), _mm256_mul_ps(r2[k], splat8(-2.5052108e-8f)));
    }
    for (size_t k = 0; k < K; ++k)
        p[k] = _mm256_add_ps(splat8(-1.9841270e-4f), _mm256_mul_ps(r2[k], p[k]));
    for (size_t k = 0; k < K; ++k)
        p[k] = _mm256_add_ps(splat8(8.3333338e-3f), _mm256_mul_ps(r2[k], p[k]));
    for (size_t k = 0; k < K; ++k)
        p[k] = _mm256_add_ps(splat8(-1.6666667e-1f), _mm256_mul_ps(r2[k], p[k]));
    for (size_t k = 0; k < K; ++k)
        x[k] = _mm256_add_ps(r[k], _mm256_mul_ps(_mm256_mul_ps(r[k], r2[k]), p[k]));
}

/** Rows to columns of an 8 x 8 block: on return r[i] holds element i of each of the eight rows a to h. */
VORN_AVX2 inline void transpose8(F8 a, F8 b, F8 c, F8 d, F8 e, F8 f, F8 g, F8 h, F8 (&r)[8]) noexcept
{
    const F8 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
    const F8 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
    const F8 t4 = _mm256_unpacklo_ps(e, f), t5 = _mm256_unpackhi_ps(e, f);
    const F8 t6 = _mm256_unpacklo_ps(g, h), t7 = _mm256_unpackhi_ps(g, h);
    const F8 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xee);
    const F8 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xee);
    const F8 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xee);
    const F8 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xee);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

/** Eight rows of eight from `rows` as eight columns. */
VORN_AVX2 inline void loadColumns(const float* rows, F8 (&columns)[8]) noexcept
{
    transpose8(_mm256_load_ps(rows), _mm256_load_ps(rows + 8), _mm256_load_ps(rows + 16), _mm256_load_ps(rows + 24),
               _mm256_load_ps(rows + 32), _mm256_load_ps(rows + 40), _mm256_load_ps(rows + 48),
               _mm256_load_ps(rows + 56), columns);
}

/** Eight columns as eight rows of eight to `rows`. */
VORN_AVX2 inline void storeColumns(float* rows, const F8 (&columns)[8]) noexcept
{
    F8 r[8];
    transpose8(columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6], columns[7], r);
    _mm256_store_ps(rows, r[0]);
    _mm256_store_ps(rows + 8, r[1]);
    _mm256_store_ps(rows + 16, r[2]);
    _mm256_store_ps(rows + 24, r[3]);
    _mm256_store_ps(rows + 32, r[4]);
    _mm256_store_ps(rows + 40, r[5]);
    _mm256_store_ps(rows + 48, r[6]);
    _mm256_store_ps(rows + 56, r[7]);
}

/** Lagrange interpolation with the fractions x, lane by lane as lagrangeRead: the products the coefficients share
    are taken once, and the coefficients of y[-1] and y[1], negative, are subtracted as positive ones. Negating a
    factor negates a product exactly and adding a negated value is subtracting it, so the result is the same. */
VORN_AVX2 inline F8 lagrange(F8 x, F8 ym1, F8 y0, F8 y1, F8 y2) noexcept
{
    const F8 sixth = splat8(1.0f / 6.0f), half = splat8(0.5f);
    const F8 xm1 = _mm256_sub_ps(x, splat8(1.0f)), xm2 = _mm256_sub_ps(x, splat8(2.0f));
    const F8 xp1 = _mm256_add_ps(x, splat8(1.0f));
    const F8 upper = _mm256_mul_ps(xp1, x);
    const F8 negCm1 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(x, xm1), xm2), sixth);
    const F8 c0 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(xp1, xm1), xm2), half);
    const F8 negC1 = _mm256_mul_ps(_mm256_mul_ps(upper, xm2), half);
    const F8 c2 = _mm256_mul_ps(_mm256_mul_ps(upper, xm1), sixth);
    const F8 value = _mm256_add_ps(
        _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(c0, y0), _mm256_mul_ps(negCm1, ym1)), _mm256_mul_ps(negC1, y1)),
        _mm256_mul_ps(c2, y2));
    // One tap: the sum over taps is the value itself (0 + v is v, and v / 1 is v).
    return _mm256_add_ps(_mm256_setzero_ps(), value);
}

/** One line's reads for eight successive samples at the given positions. Positions one sample apart usually
    land one sample apart, and then the four neighbours of all eight are four plain loads; otherwise each is
    located on its own. Either way the values are those VornDsp::locate finds: where every lane lands between 1
    and n - 3 its position was within a buffer length of the range, and wrapped as locate wraps it. */
VORN_AVX2 F8 readAcross(const float* data, int n, F8 position) noexcept
{
    const F8 size = splat8(static_cast<float>(n));
    const F8 p =
        selectIf(_mm256_cmp_ps(position, _mm256_setzero_ps(), _CMP_LT_OQ), _mm256_add_ps(position, size), position);
    const I8 whole = _mm256_cvttps_epi32(p); // where p is not negative, truncation is the floor
    const int first = _mm256_cvtsi256_si32(whole);
    const I8 adjacent = _mm256_cmpeq_epi32(
        whole, _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(adjacent)) == 0xff && first >= 1 && first + 7 < n - 2)
    {
        const F8 t = _mm256_sub_ps(p, _mm256_cvtepi32_ps(whole));
        const float* at = data + first;
        return lagrange(t, _mm256_loadu_ps(at - 1), _mm256_loadu_ps(at), _mm256_loadu_ps(at + 1),
                        _mm256_loadu_ps(at + 2));
    }
    const float* const lanes[8] = {data, data, data, data, data, data, data, data};
    const Reads8 r = locateEach(lanes, n, position);
    return lagrange(r.t, r.ym1, r.y0, r.y1, r.y2);
}

/** Lanes 0 to count - 1 of v (count at most 8) to out. */
VORN_AVX2 inline void storeFirst(float* out, F8 v, int count) noexcept
{
    if (count >= 8)
        _mm256_storeu_ps(out, v);
    else
        _mm256_maskstore_ps(out,
                            _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), v);
}

/** Lanes 0 to count - 1 from in (count at most 8), the others 0. */
VORN_AVX2 inline F8 loadFirst(const float* in, int count) noexcept
{
    if (count >= 8)
        return _mm256_loadu_ps(in);
    return _mm256_maskload_ps(in,
                              _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

/** The write index of eight successive samples from `write` on, wrapping at n, as floats. */
VORN_AVX2 inline F8 writePositions(int write, int n) noexcept
{
    const I8 index = _mm256_add_epi32(_mm256_set1_epi32(write), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const I8 wraps = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(n - 1));
    return _mm256_cvtepi32_ps(_mm256_sub_epi32(index, _mm256_and_si256(wraps, _mm256_set1_epi32(n))));
}

/** Pass 1: the modulation phases of each sample, the eight lines of a bank in a row of eight, the banks side by
    side so that their recursions overlap. Rows past count, up to the next multiple of eight, repeat the last. */
template <size_t kBanks>
VORN_AVX2 void advancePhases(const std::array<VornDsp::Bank*, kBanks>& banks,
                             const std::array<float, kBanks>& rateScale, const float* modRate, int count,
                             const std::array<float*, kBanks>& rows) noexcept
{
    constexpr float kTwoPi = VornDsp::kTwoPi;
    const F8 twoPi = splat8(kTwoPi);
    F8 rate[kBanks], phase[kBanks];
    for (size_t b = 0; b < kBanks; ++b)
    {
        rate[b] = _mm256_load_ps(banks[b]->ratePerSample.data());
        phase[b] = _mm256_load_ps(banks[b]->phase.data());
    }
    for (int j = 0; j < count; ++j)
        for (size_t b = 0; b < kBanks; ++b)
        {
            const float w = kTwoPi * (modRate[j] * rateScale[b]);
            const F8 advanced = _mm256_add_ps(phase[b], _mm256_mul_ps(splat8(w), rate[b]));
            phase[b] = selectIf(_mm256_cmp_ps(advanced, twoPi, _CMP_GT_OQ), _mm256_sub_ps(advanced, twoPi), advanced);
            _mm256_store_ps(rows[b] + 8 * j, phase[b]);
        }
    for (size_t b = 0; b < kBanks; ++b)
    {
        _mm256_store_ps(banks[b]->phase.data(), phase[b]);
        for (int j = count; j % 8 != 0; ++j)
            _mm256_store_ps(rows[b] + 8 * j, phase[b]);
    }
}

/** Pass 2, for eight samples of a bank from `write` on (count of them real, the rest repeating the last): the
    phases in `rows` become the sines, the read positions and the Lagrange reads, one register per line; the bank's
    output goes to out, and the reads, mixed and scaled by each line's gain, replace the phases. */
VORN_AVX2 void readAndMix(const VornDsp::Bank& bank, float* rows, int write, int n, int count, float* out) noexcept
{
    F8 line[8];
    loadColumns(rows, line);
    fastSin8Each(line);

    const F8 written = writePositions(write, n), depth = splat8(bank.depthSamples);
    F8 total = _mm256_setzero_ps();
    for (size_t i = 0; i < 8; ++i)
    {
        const F8 d = _mm256_add_ps(splat8(bank.scaledNominal[i]), _mm256_mul_ps(depth, line[i]));
        line[i] = readAcross(bank[i].buffer.data(), n, _mm256_sub_ps(written, _mm256_max_ps(d, splat8(8.0f))));
        total = _mm256_add_ps(total, line[i]);
    }
    storeFirst(out, _mm256_mul_ps(total, splat8(0.35355338f)), count);

    // The Hadamard mix, butterfly by butterfly as hadamard(), the lines being registers here: the lower line of
    // a pair takes the sum and the upper the difference, at distance 1, 2, then 4.
    for (size_t distance = 1; distance < 8; distance *= 2)
        for (size_t i = 0; i < 8; ++i)
            if ((i & distance) == 0)
            {
                const F8 a = line[i], b = line[i + distance];
                line[i] = _mm256_add_ps(a, b);
                line[i + distance] = _mm256_sub_ps(a, b);
            }
    for (size_t i = 0; i < 8; ++i)
        line[i] = _mm256_mul_ps(splat8(bank.gain[i]), _mm256_mul_ps(line[i], splat8(0.35355338f)));
    storeColumns(rows, line);
}

/** The feedback filters' running state of one bank in registers. */
struct FeedState
{
    F8 lowGain, highGain, lowX1, lowY, highX1, highY;
};

/** Pass 3: the band-split decay filters of each sample's mixed reads in `rows`, which their outputs replace; sample
    by sample, the banks side by side so that their recursions overlap. */
template <size_t kBanks>
VORN_AVX2 void filterRows(const std::array<VornDsp::Bank*, kBanks>& banks, const std::array<float*, kBanks>& rows,
                          int count, float c200, float c2500) noexcept
{
    const F8 one = splat8(1.0f);
    const F8 cLow = splat8(c200), cHigh = splat8(c2500);
    FeedState state[kBanks];
    for (size_t b = 0; b < kBanks; ++b)
    {
        const auto& bank = *banks[b];
        state[b] = {_mm256_sub_ps(_mm256_load_ps(bank.lowGain.data()), one),
                    _mm256_sub_ps(_mm256_load_ps(bank.highGain.data()), one),
                    _mm256_load_ps(bank.lowX1.data()),
                    _mm256_load_ps(bank.lowY.data()),
                    _mm256_load_ps(bank.highX1.data()),
                    _mm256_load_ps(bank.highY.data())};
    }
    for (int j = 0; j < count; ++j)
        for (size_t b = 0; b < kBanks; ++b)
        {
            auto& f = state[b];
            float* row = rows[b] + 8 * j;
            const F8 x = _mm256_load_ps(row);
            f.lowY = _mm256_mul_ps(cLow, _mm256_sub_ps(_mm256_add_ps(f.lowY, x), f.lowX1));
            f.lowX1 = x;
            const F8 x2 = _mm256_add_ps(x, _mm256_mul_ps(f.lowGain, _mm256_sub_ps(x, f.lowY)));
            f.highY = _mm256_mul_ps(cHigh, _mm256_sub_ps(_mm256_add_ps(f.highY, x2), f.highX1));
            f.highX1 = x2;
            _mm256_store_ps(row, _mm256_add_ps(x2, _mm256_mul_ps(f.highGain, f.highY)));
        }
    for (size_t b = 0; b < kBanks; ++b)
    {
        auto& bank = *banks[b];
        _mm256_store_ps(bank.lowX1.data(), state[b].lowX1);
        _mm256_store_ps(bank.lowY.data(), state[b].lowY);
        _mm256_store_ps(bank.highX1.data(), state[b].highX1);
        _mm256_store_ps(bank.highY.data(), state[b].highY);
    }
}

/** Pass 4, for eight samples of a bank from `write` on (count of them real): the filtered rows turn into lines again,
    take the bank's input, are soft-limited and are written. */
VORN_AVX2 void injectAndWrite(VornDsp::Bank& bank, const float* rows, const float* input, int write, int n,
                              int count) noexcept
{
    F8 line[8];
    loadColumns(rows, line);
    const F8 injected = _mm256_mul_ps(loadFirst(input, count), splat8(bank.inject));
    F8 beyond = _mm256_setzero_ps();
    for (size_t i = 0; i < 8; ++i)
    {
        line[i] = _mm256_add_ps(line[i], injected);
        beyond = _mm256_or_ps(beyond, _mm256_or_ps(_mm256_cmp_ps(line[i], splat8(0.92f), _CMP_GT_OQ),
                                                   _mm256_cmp_ps(line[i], splat8(-0.92f), _CMP_LT_OQ)));
    }
    if (count == 8 && write + 8 <= n && _mm256_movemask_ps(beyond) == 0)
    {
        for (size_t i = 0; i < 8; ++i)
            _mm256_storeu_ps(bank[i].buffer.data() + write, line[i]);
        return;
    }
    for (size_t i = 0; i < 8; ++i)
    {
        alignas(32) float values[8];
        _mm256_store_ps(values, line[i]);
        float* data = bank[i].buffer.data();
        for (int k = 0, at = write; k < count; ++k, at = at + 1 < n ? at + 1 : 0)
            data[at] = VornDsp::softLimitTank(values[k]);
    }
}

/** The whole run of count samples for the banks side by side, each with its modulation rates scaled; `rows` holds
    eight values for each sample of the run rounded up to a multiple of eight. */
template <size_t kBanks>
VORN_AVX2 void runBanks(const std::array<VornDsp::Bank*, kBanks>& banks, const std::array<float, kBanks>& rateScale,
                        const std::array<const float*, kBanks>& input, const float* modRate, int count,
                        const std::array<float*, kBanks>& out, const std::array<float*, kBanks>& rows, float c200,
                        float c2500) noexcept
{
    const int n = static_cast<int>((*banks[0])[0].buffer.size());
    advancePhases<kBanks>(banks, rateScale, modRate, count, rows);
    for (size_t b = 0; b < kBanks; ++b)
        for (int j = 0, write = banks[b]->writeIndex; j < count;
             j += 8, write = write + 8 < n ? write + 8 : write + 8 - n)
            readAndMix(*banks[b], rows[b] + 8 * j, write, n, count - j, out[b] + j);
    filterRows<kBanks>(banks, rows, count, c200, c2500);
    for (size_t b = 0; b < kBanks; ++b)
    {
        auto& bank = *banks[b];
        int write = bank.writeIndex;
        for (int j = 0; j < count; j += 8, write = write + 8 < n ? write + 8 : write + 8 - n)
            injectAndWrite(bank, rows[b] + 8 * j, input[b] + j, write, n, std::min(8, count - j));
        bank.writeIndex = (bank.writeIndex + count) % n;
    }
}

} // namespace

void VornDsp::runBanksRunWide(const float* inputL, const float* inputR, const float* modRate, int count, float* outL,
                              float* outR) noexcept
{
    jassert(count <= Chunk::kLength && bankL.taps == 1 && bankR.taps == 1);
    alignas(32) std::array<float, 8 * Chunk::kLength> rowsL, rowsR;
    runBanks<2>({&bankL, &bankR}, {1.0f, kRightBankRateScale}, {inputL, inputR}, modRate, count, {outL, outR},
                {rowsL.data(), rowsR.data()}, coeffs.c200, coeffs.c2500);
}

bool VornDsp::wideLanesAvailable() noexcept
{
    return __builtin_cpu_supports("avx2");
}

} // namespace vorn

#else

namespace vorn
{
void VornDsp::runBanksRunWide(const float*, const float*, const float*, int, float*, float*) noexcept
{
    jassertfalse;
}

bool VornDsp::wideLanesAvailable() noexcept
{
    return false;
}
} // namespace vorn
#endif
