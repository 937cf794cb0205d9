#include "engine/VornDsp.h"

namespace vorn
{

// Mutually prime-ish lengths, the right bank slightly longer so that the two sides decorrelate.
const std::array<int, 16> VornDsp::kLineLengths{1129, 1367, 1543, 1741, 1951, 2143, 2371, 2593,
                                                1187, 1409, 1601, 1789, 2003, 2213, 2437, 2657};

namespace
{
using Lanes = VornDsp::Bank::Lanes;

/** The four neighbours of the eight read positions (y[-1], y[0], y[1], y[2]) and the fractions, as two groups
    of four lanes. All lines have buffers of n samples; positions within n of the range (always, at ordinary
    sample rates) wrap with one select and the index arithmetic runs four lanes wide, anything else takes
    VornDsp::locate. Either way the result is that of VornDsp::locate. */
struct LaneReads
{
    VornDsp::Float4 ym1[2], y0[2], y1[2], y2[2], t[2];
};

LaneReads readLanes(const VornDsp::Bank& bank, int n, const VornDsp::Float4 (&position)[2]) noexcept
{
    using Float4 = VornDsp::Float4;
    using Int4 = VornDsp::Int4;
    const Float4 sizes = VornDsp::splat(static_cast<float>(n));
    const Int4 inside = (position[0] > -sizes) & (position[0] < sizes) & (position[1] > -sizes) & (position[1] < sizes);
    LaneReads r;

    if (!VornDsp::allLanes(inside))
    {
        for (size_t g = 0; g < 2; ++g)
        {
            const float* const data[4] = {bank[4 * g].buffer.data(), bank[4 * g + 1].buffer.data(),
                                          bank[4 * g + 2].buffer.data(), bank[4 * g + 3].buffer.data()};
            const auto e = VornDsp::locateEach(data, n, position[g]);
            r.ym1[g] = e.ym1;
            r.y0[g] = e.y0;
            r.y1[g] = e.y1;
            r.y2[g] = e.y2;
            r.t[g] = e.t;
        }
        return r;
    }

    const Int4 ns = VornDsp::splat(n), zero = VornDsp::splat(0), one = VornDsp::splat(1), two = VornDsp::splat(2);
    for (size_t g = 0; g < 2; ++g)
    {
        const Float4 p = VornDsp::select(position[g] < VornDsp::splat(0.0f), position[g] + sizes, position[g]);
        const Int4 whole = __builtin_convertvector(p, Int4); // p is not negative: truncation is the floor
        r.t[g] = p - __builtin_convertvector(whole, Float4);
        const Int4 k = VornDsp::select(whole >= ns, whole - ns, whole);
        const float* d0 = bank[4 * g].buffer.data();
        const float* d1 = bank[4 * g + 1].buffer.data();
        const float* d2 = bank[4 * g + 2].buffer.data();
        const float* d3 = bank[4 * g + 3].buffer.data();
        const Int4 contiguous = (k >= one) & (k < ns - two);
        if (VornDsp::allLanes(contiguous))
        {
            // No neighbour wraps: each line's four samples are adjacent, read at once and turned into lanes.
            r.ym1[g] = VornDsp::load4(d0 + k[0] - 1);
            r.y0[g] = VornDsp::load4(d1 + k[1] - 1);
            r.y1[g] = VornDsp::load4(d2 + k[2] - 1);
            r.y2[g] = VornDsp::load4(d3 + k[3] - 1);
            VornDsp::transpose(r.ym1[g], r.y0[g], r.y1[g], r.y2[g]);
            continue;
        }
        const Int4 km1 = VornDsp::select(k == zero, ns - one, k - one);
        const Int4 kp1 = VornDsp::select(k + one < ns, k + one, zero);
        const Int4 kp2 = VornDsp::select(k + two < ns, k + two, k + two - ns);
        r.ym1[g] = Float4{d0[km1[0]], d1[km1[1]], d2[km1[2]], d3[km1[3]]};
        r.y0[g] = Float4{d0[k[0]], d1[k[1]], d2[k[2]], d3[k[3]]};
        r.y1[g] = Float4{d0[kp1[0]], d1[kp1[1]], d2[kp1[2]], d3[kp1[3]]};
        r.y2[g] = Float4{d0[kp2[0]], d1[kp2[1]], d2[kp2[2]], d3[kp2[3]]};
    }
    return r;
}

/** Lagrange interpolation with the fractions x, lane by lane as lagrangeRead, the divisions by 6 and 2 as
    multiplications (within rounding). The products the coefficients share are taken once, and the coefficients
    of y[-1] and y[1], negative, are subtracted as positive ones: negating a factor negates a product exactly and
    adding a negated value is subtracting it. */
template <class F>
VORN_LANES_INLINE F lagrange(F x, F ym1, F y0, F y1, F y2) noexcept
{
    using lanes::splat;
    const F xm1 = x - splat<F>(1.0f), xm2 = x - splat<F>(2.0f), xp1 = x + splat<F>(1.0f);
    const F upper = xp1 * x;
    const F negCm1 = x * xm1 * xm2 * splat<F>(1.0f / 6.0f);
    const F c0 = xp1 * xm1 * xm2 * splat<F>(0.5f);
    const F negC1 = upper * xm2 * splat<F>(0.5f);
    const F c2 = upper * xm1 * splat<F>(1.0f / 6.0f);
    return ((c0 * y0 - negCm1 * ym1) - negC1 * y1) + c2 * y2;
}

/** Each lane's read as VornDsp::locate finds it: the way for positions the lanes' own index arithmetic does not take
    (reads that do not land one sample apart, beyond a buffer length outside the range, or not a number). Kept out of
    line: it is seldom needed, and the passes that call it are better without it. */
[[gnu::noinline]] void locateEachLane(const float* data, int n, const float* positions, int count, float* t, float* ym1,
                                      float* y0, float* y1, float* y2) noexcept
{
    for (int lane = 0; lane < count; ++lane)
    {
        const auto point = VornDsp::locate(n, positions[lane]);
        t[lane] = point.t;
        ym1[lane] = data[point.im1];
        y0[lane] = data[point.i0];
        y1[lane] = data[point.ip1];
        y2[lane] = data[point.ip2];
    }
}

/** One line's reads for as many successive samples as there are lanes, at the given positions: plain loads where
    the positions land one sample apart, as they usually do, else each located on its own; the values readLanes
    finds either way. Where every lane lands between 1 and n - 3 its position was within a buffer length of the
    range, and wrapped as VornDsp::locate wraps it. */
template <class F>
VORN_LANES_INLINE F readAcross(const float* data, int n, F position) noexcept
{
    using namespace lanes;
    constexpr int kLanes = kWidth<F>;
    const F size = splat<F>(static_cast<float>(n));
    const F p = select(position < splat<F>(0.0f), position + size, position);
    const Mask<F> whole = truncate(p); // where p is not negative, truncation is the floor
    const int first = whole[0];
    if (allLanes(whole == splatInt<F>(first) + laneNumbers<F>()) && first >= 1 && first + kLanes - 1 < n - 2)
    {
        const F t = p - toFloat<F>(whole);
        const float* at = data + first;
        return splat<F>(0.0f) + lagrange(t, load<F>(at - 1), load<F>(at), load<F>(at + 1), load<F>(at + 2));
    }
    alignas(32) float positions[8], t[8], ym1[8], y0[8], y1[8], y2[8]; // at most eight lanes
    store(positions, position);
    locateEachLane(data, n, positions, kLanes, t, ym1, y0, y1, y2);
    return splat<F>(0.0f) + lagrange(load<F>(t), load<F>(ym1), load<F>(y0), load<F>(y1), load<F>(y2));
}

using Float4 = VornDsp::Float4;
using Int4 = VornDsp::Int4;
constexpr float kTwoPi = VornDsp::kTwoPi;

/** The feedback filters' running state of a bank, in registers while a run of samples goes through them. */
struct FeedState
{
    Float4 lowX1[2], lowY[2], highX1[2], highY[2];

    explicit FeedState(const VornDsp::Bank& bank) noexcept
    {
        for (size_t g = 0; g < 2; ++g)
        {
            lowX1[g] = VornDsp::load4(bank.lowX1.data() + 4 * g);
            lowY[g] = VornDsp::load4(bank.lowY.data() + 4 * g);
            highX1[g] = VornDsp::load4(bank.highX1.data() + 4 * g);
            highY[g] = VornDsp::load4(bank.highY.data() + 4 * g);
        }
    }

    void storeTo(VornDsp::Bank& bank) const noexcept
    {
        for (size_t g = 0; g < 2; ++g)
        {
            VornDsp::store4(bank.lowX1.data() + 4 * g, lowX1[g]);
            VornDsp::store4(bank.lowY.data() + 4 * g, lowY[g]);
            VornDsp::store4(bank.highX1.data() + 4 * g, highX1[g]);
            VornDsp::store4(bank.highY.data() + 4 * g, highY[g]);
        }
    }
};

/** The orthonormal Hadamard mix of eight values in two groups of four, butterfly by butterfly as hadamard(): two
    stages within each group, the third across them. */
void hadamardOfGroups(Float4 lo, Float4 hi, Float4 (&mixed)[2]) noexcept
{
    using P = VornDsp;
    const auto twoStages = [](Float4 x)
    {
        const Float4 pairs = P::shuffle<1, 0, 3, 2>(x, x);
        const Float4 a = P::shuffle<0, 4, 2, 6>(x + pairs, x - pairs); // x0 + x1, x0 - x1, x2 + x3, x2 - x3
        const Float4 swapped = P::shuffle<2, 3, 0, 1>(a, a);
        return P::shuffle<0, 1, 4, 5>(a + swapped, a - swapped); // a0 + a2, a1 + a3, a0 - a2, a1 - a3
    };
    const Float4 low = twoStages(lo), high = twoStages(hi);
    mixed[0] = (low + high) * P::splat(0.35355338f);
    mixed[1] = (low - high) * P::splat(0.35355338f);
}

/** runBank's mix for one sample: the row's eight reads become the mixed values scaled by each line's gain. */
void mixRow(const VornDsp::Bank& bank, float* row) noexcept
{
    Float4 m[2];
    hadamardOfGroups(VornDsp::load4(row), VornDsp::load4(row + 4), m);
    for (size_t g = 0; g < 2; ++g)
        VornDsp::store4(row + 4 * g, VornDsp::load4(bank.gain.data() + 4 * g) * m[g]);
}

/** runBank's feedback filters (their state in f), input and soft limit for one sample: row holds the eight mixed
    values (mixRow) and receives the eight values to write. */
void filterRow(const VornDsp::Bank& bank, FeedState& f, float* row, float input, float c200, float c2500) noexcept
{
    const Float4 cLow = VornDsp::splat(c200);
    const Float4 cHigh = VornDsp::splat(c2500);
    const Float4 injected = VornDsp::splat(input * bank.inject);
    Int4 beyond = VornDsp::splat(0);
    for (size_t g = 0; g < 2; ++g)
    {
        const size_t h = 4 * g;
        const Float4 x = VornDsp::load4(row + h);
        f.lowY[g] = cLow * (f.lowY[g] + x - f.lowX1[g]);
        f.lowX1[g] = x;
        const Float4 x2 = x + (VornDsp::load4(bank.lowGain.data() + h) - VornDsp::splat(1.0f)) * (x - f.lowY[g]);
        f.highY[g] = cHigh * (f.highY[g] + x2 - f.highX1[g]);
        f.highX1[g] = x2;
        const Float4 x3 = x2 + (VornDsp::load4(bank.highGain.data() + h) - VornDsp::splat(1.0f)) * f.highY[g];
        const Float4 out = x3 + injected;
        VornDsp::store4(row + h, out);
        beyond = beyond | (out > VornDsp::splat(0.92f)) | (out < VornDsp::splat(-0.92f));
    }
    if (VornDsp::anyLane(beyond))
        for (int i = 0; i < 8; ++i)
            row[i] = VornDsp::softLimitTank(row[i]);
}

/** Writes one sample's eight values into the bank's lines. */
void writeRow(VornDsp::Bank& bank, const float* row, int n) noexcept
{
    const int write = bank.writeIndex;
    for (size_t i = 0; i < 8; ++i)
        bank[i].buffer.data()[write] = row[i];
    bank.writeIndex = write + 1 < n ? write + 1 : 0;
}

/** The banks' runs of samples, written once for any width: `F` is four lanes or (on processors with AVX2) eight, each
    lane a sample, and every lane does the same operations in the same order, so both widths give the same results
    bit for bit. A run goes through four passes; every read of a run lies behind the run's first write (the caller
    keeps runs within the banks' run limit), so their order changes nothing:
    1. the modulation phases, sample by sample, each sample's eight lines in rows of eight;
    2. a register of samples at a time, one register per line: the sines, the read positions, the interpolated reads,
       the bank's output and the Hadamard mix, scaled by each line's gain;
    3. the feedback filters, sample by sample;
    4. a register of samples at a time again: the bank's input, the soft limit and the writes. */
template <class F>
struct TankRun
{
    static constexpr int kLanes = lanes::kWidth<F>;
    static constexpr size_t kGroups = 32 / sizeof(F);                // registers per row of eight lines
    static constexpr size_t kGroupLanes = sizeof(F) / sizeof(float); // kLanes, for offsets

    /** Pass 1, the banks side by side so that their recursions overlap. Rows past count, up to the next multiple of
        the width, repeat the last. */
    VORN_LANES_INLINE static void advancePhases(VornDsp::Bank* const (&banks)[2], const float (&rateScale)[2],
                                                const float* modRate, int count, float* const (&rows)[2]) noexcept
    {
        using namespace lanes;
        const F twoPi = splat<F>(VornDsp::kTwoPi);
        F rate[2][kGroups], phase[2][kGroups];
        for (size_t b = 0; b < 2; ++b)
            for (size_t g = 0; g < kGroups; ++g)
            {
                rate[b][g] = load<F>(banks[b]->ratePerSample.data() + kGroupLanes * g);
                phase[b][g] = load<F>(banks[b]->phase.data() + kGroupLanes * g);
            }
        for (int j = 0; j < count; ++j)
            for (size_t b = 0; b < 2; ++b)
            {
                const float w = VornDsp::kTwoPi * (modRate[j] * rateScale[b]);
                for (size_t g = 0; g < kGroups; ++g)
                {
                    const F advanced = phase[b][g] + splat<F>(w) * rate[b][g];
                    phase[b][g] = select(advanced > twoPi, advanced - twoPi, advanced);
                    store(rows[b] + 8 * j + kGroupLanes * g, phase[b][g]);
                }
            }
        for (size_t b = 0; b < 2; ++b)
            for (size_t g = 0; g < kGroups; ++g)
            {
                store(banks[b]->phase.data() + kGroupLanes * g, phase[b][g]);
                for (int j = count; j % kLanes != 0; ++j)
                    store(rows[b] + 8 * j + kGroupLanes * g, phase[b][g]);
            }
    }

    /** The write index of each lane's sample from `write` on, wrapping at n, as floats. */
    VORN_LANES_INLINE static F writePositions(int write, int n) noexcept
    {
        using namespace lanes;
        const Mask<F> index = splatInt<F>(write) + laneNumbers<F>();
        return toFloat<F>(index - ((index > splatInt<F>(n - 1)) & splatInt<F>(n)));
    }

    /** Pass 2 for a register of samples of a bank from `write` on (count of them real, the rest repeating the last):
        the phases in `rows` become the reads, mixed and scaled by each line's gain; the bank's output goes to out. */
    VORN_LANES_INLINE static void readAndMix(const VornDsp::Bank& bank, float* rows, int write, int n, int count,
                                             float* out) noexcept
    {
        using namespace lanes;
        F line[8];
        rowsToColumns(rows, line);
        // Every line's sine first, in one stretch without branches, where the eight chains interleave.
        for (size_t i = 0; i < 8; ++i)
            line[i] = fastSin(line[i]);
        const F written = writePositions(write, n), depth = splat<F>(bank.depthSamples), least = splat<F>(8.0f);
        F total = splat<F>(0.0f);
        for (size_t i = 0; i < 8; ++i)
        {
            const F d = splat<F>(bank.scaledNominal[i]) + depth * line[i];
            line[i] = readAcross(bank[i].buffer.data(), n, written - greaterOf(d, least));
            total = total + line[i];
        }
        storeFirst(out, total * splat<F>(0.35355338f), count);

        // The Hadamard mix, butterfly by butterfly as hadamard(), the lines being registers here: the lower line of
        // a pair takes the sum and the upper the difference, at distance 1, 2, then 4.
        for (size_t distance = 1; distance < 8; distance *= 2)
            for (size_t i = 0; i < 8; ++i)
                if ((i & distance) == 0)
                {
                    const F a = line[i], b = line[i + distance];
                    line[i] = a + b;
                    line[i + distance] = a - b;
                }
        for (size_t i = 0; i < 8; ++i)
            line[i] = splat<F>(bank.gain[i]) * (line[i] * splat<F>(0.35355338f));
        columnsToRows(line, rows);
    }

    /** Pass 3: the band-split decay filters of each sample's mixed reads in `rows`, which their outputs replace; the
        banks side by side so that their recursions overlap. */
    VORN_LANES_INLINE static void filterRows(VornDsp::Bank* const (&banks)[2], float* const (&rows)[2], int count,
                                             float c200, float c2500) noexcept
    {
        using namespace lanes;
        const F one = splat<F>(1.0f), cLow = splat<F>(c200), cHigh = splat<F>(c2500);
        F lowGain[2][kGroups], highGain[2][kGroups], lowX1[2][kGroups], lowY[2][kGroups], highX1[2][kGroups],
            highY[2][kGroups];
        for (size_t b = 0; b < 2; ++b)
            for (size_t g = 0; g < kGroups; ++g)
            {
                const auto& bank = *banks[b];
                const size_t h = kGroupLanes * g;
                lowGain[b][g] = load<F>(bank.lowGain.data() + h) - one;
                highGain[b][g] = load<F>(bank.highGain.data() + h) - one;
                lowX1[b][g] = load<F>(bank.lowX1.data() + h);
                lowY[b][g] = load<F>(bank.lowY.data() + h);
                highX1[b][g] = load<F>(bank.highX1.data() + h);
                highY[b][g] = load<F>(bank.highY.data() + h);
            }
        for (int j = 0; j < count; ++j)
            for (size_t b = 0; b < 2; ++b)
                for (size_t g = 0; g < kGroups; ++g)
                {
                    float* row = rows[b] + 8 * j + kGroupLanes * g;
                    const F x = load<F>(row);
                    lowY[b][g] = cLow * (lowY[b][g] + x - lowX1[b][g]);
                    lowX1[b][g] = x;
                    const F x2 = x + lowGain[b][g] * (x - lowY[b][g]);
                    highY[b][g] = cHigh * (highY[b][g] + x2 - highX1[b][g]);
                    highX1[b][g] = x2;
                    store(row, x2 + highGain[b][g] * highY[b][g]);
                }
        for (size_t b = 0; b < 2; ++b)
            for (size_t g = 0; g < kGroups; ++g)
            {
                auto& bank = *banks[b];
                const size_t h = kGroupLanes * g;
                store(bank.lowX1.data() + h, lowX1[b][g]);
                store(bank.lowY.data() + h, lowY[b][g]);
                store(bank.highX1.data() + h, highX1[b][g]);
                store(bank.highY.data() + h, highY[b][g]);
            }
    }

    /** Pass 4 for a register of samples of a bank from `write` on (count of them real): the filtered rows turn into
        lines again, take the bank's input, are soft-limited and are written. */
    VORN_LANES_INLINE static void injectAndWrite(VornDsp::Bank& bank, const float* rows, const float* input, int write,
                                                 int n, int count) noexcept
    {
        using namespace lanes;
        F line[8];
        rowsToColumns(rows, line);
        const F injected = loadFirst<F>(input, count) * splat<F>(bank.inject);
        const F high = splat<F>(0.92f), low = splat<F>(-0.92f);
        Mask<F> beyond = splatInt<F>(0);
        for (size_t i = 0; i < 8; ++i)
        {
            line[i] = line[i] + injected;
            beyond = beyond | (line[i] > high) | (line[i] < low);
        }
        if (count == kLanes && write + kLanes <= n && !anyLane(beyond))
        {
            for (size_t i = 0; i < 8; ++i)
                store(bank[i].buffer.data() + write, line[i]);
            return;
        }
        for (size_t i = 0; i < 8; ++i)
        {
            float* data = bank[i].buffer.data();
            for (int k = 0, at = write; k < count; ++k, at = at + 1 < n ? at + 1 : 0)
                data[at] = VornDsp::softLimitTank(line[i][k]);
        }
    }

    /** The whole run of count samples for both banks side by side, the right one's modulation rates scaled. */
    VORN_LANES_INLINE static void run(VornDsp::Bank& left, VornDsp::Bank& right, const float* inputL,
                                      const float* inputR, const float* modRate, int count, float* outL, float* outR,
                                      float* rowsL, float* rowsR, float c200, float c2500) noexcept
    {
        VornDsp::Bank* const banks[2] = {&left, &right};
        float* const rows[2] = {rowsL, rowsR};
        const float* const input[2] = {inputL, inputR};
        float* const out[2] = {outL, outR};
        constexpr float rateScale[2] = {1.0f, VornDsp::kRightBankRateScale};
        const int n = static_cast<int>(left[0].buffer.size());

        advancePhases(banks, rateScale, modRate, count, rows);
        for (size_t b = 0; b < 2; ++b)
            for (int j = 0, write = banks[b]->writeIndex; j < count;
                 j += kLanes, write = write + kLanes < n ? write + kLanes : write + kLanes - n)
                readAndMix(*banks[b], rows[b] + 8 * j, write, n, count - j, out[b] + j);
        filterRows(banks, rows, count, c200, c2500);
        for (size_t b = 0; b < 2; ++b)
        {
            auto& bank = *banks[b];
            for (int j = 0, write = bank.writeIndex; j < count;
                 j += kLanes, write = write + kLanes < n ? write + kLanes : write + kLanes - n)
                injectAndWrite(bank, rows[b] + 8 * j, input[b] + j, write, n, std::min(kLanes, count - j));
            bank.writeIndex = (bank.writeIndex + count) % n;
        }
    }
};

} // namespace

float VornDsp::processDelayBank(Bank& bank, float input, float decaySeconds, float rtLow, float rtHigh,
                                float sizeFactor, float modDepth, float modRateHz, int taps, float density) noexcept
{
    prepareBank(bank, decaySeconds, rtLow, rtHigh, sizeFactor, modDepth, taps, density);
    banksPrepared = false; // the next block prepares both banks for its own controls
    // One sample of one bank: the wide code, which works eight samples at a time, has nothing to gain here.
    return runBank(bank, input, modRateHz);
}

int VornDsp::tankRunLimit(const Bank& bank) const noexcept
{
    // Reads lie between D - 2 and D + 1 samples behind a sample's write position, D being at least 8 and within
    // the depth of the scaled length; a margin of two more covers the rounding of the positions.
    if (bank.taps != 1)
        return 0;
    const int n = static_cast<int>(bank[0].buffer.size());
    const float depth = std::abs(bank.depthSamples) * 1.001f;
    float nearest = 8.0f, farthest = 8.0f;
    for (size_t i = 0; i < 8; ++i)
    {
        nearest = i == 0 ? bank.scaledNominal[i] - depth : std::min(nearest, bank.scaledNominal[i] - depth);
        farthest = std::max(farthest, bank.scaledNominal[i] + depth);
    }
    nearest = std::max(nearest, 8.0f);
    if (!(nearest < 1.0e6f && farthest < 1.0e6f)) // not finite, or no sensible line
        return 1;
    const int limit = std::min(static_cast<int>(nearest) - 4, n - static_cast<int>(std::ceil(farthest)) - 4);
    return std::max(1, std::min(limit, Chunk::kLength));
}

void VornDsp::prepareBank(Bank& bank, float decaySeconds, float rtLow, float rtHigh, float sizeFactor, float modDepth,
                          int taps, float density) noexcept
{
    const auto sr = static_cast<float>(sampleRate);
    bank.taps = std::max(taps, 1);
    bank.depthSamples = (modDepth / 100.0f) * (1.3f + 0.9f * density);
    bank.inject = 0.13f + 0.05f * density;

    const float decay = std::max(decaySeconds, 0.15f);
    const float rl = withinRange<parameterIndex("rtLow")>(rtLow);
    const float rh = withinRange<parameterIndex("rtHigh")>(rtHigh);
    const float fL = rl > 1.0f ? 1.0f + 1.9f * (rl - 1.0f) : rl;
    const float lowExp = 1.0f / fL - 1.0f;
    const float highExp = 1.0f / rh - 1.0f;

    for (size_t i = 0; i < 8; ++i)
    {
        bank.ratePerSample[i] = bank.rate[i] / sr;
        const float nominal = static_cast<float>(bank.length[i]) * sizeFactor;
        bank.scaledNominal[i] = nominal;
        const int scaledLength = std::max(8, juce::roundToInt(nominal));

        // A line loses 60 dB in `decay` seconds when every pass through it multiplies by g = 10^(-3*Ls/sr/T);
        // the band gains turn that into T*fL below 200 Hz and T*rh above 2500 Hz.
        if (scaledLength != bank.cachedLength[i] || decaySeconds != bank.cachedDecay[i] || rl != bank.cachedRtLow[i] ||
            rh != bank.cachedRtHigh[i])
        {
            // At sample rates below about 1 kHz g can underflow to 0, and 0 to the negative power of a raised
            // low band would be infinite: a floor far below audibility keeps the band gains finite.
            const float g = std::max(
                std::min(std::pow(10.0f, -3.0f * static_cast<float>(scaledLength) / sr / decay), 0.9995f), 1.0e-30f);
            bank.gain[i] = g;
            bank.lowGain[i] = std::pow(g, lowExp);
            bank.highGain[i] = std::pow(g, highExp);
            bank.cachedLength[i] = scaledLength;
            bank.cachedDecay[i] = decaySeconds;
            bank.cachedRtLow[i] = rl;
            bank.cachedRtHigh[i] = rh;
        }
    }
}

float VornDsp::runBank(Bank& bank, float input, float modRateHz) noexcept
{
    const int n = static_cast<int>(bank[0].buffer.size());
    const int taps = bank.taps;
    const auto tapCount = static_cast<float>(taps);
    const float w = kTwoPi * modRateHz;
    const auto write = static_cast<float>(bank.writeIndex);
    const float depthSamples = bank.depthSamples;

    // Modulated Lagrange reads of the eight lines, each step for all eight together in two groups of four
    // lanes; only the buffer lookups are done line by line.
    Float4 inc[2], sum[2] = {splat(0.0f), splat(0.0f)}, position[2];
    for (size_t g = 0; g < 2; ++g)
    {
        inc[g] = splat(w) * load4(bank.ratePerSample.data() + 4 * g);
        if (taps != 1) // x / 1 is x
            inc[g] = inc[g] / splat(tapCount);
    }

    for (int k = 0; k < taps; ++k)
    {
        for (size_t g = 0; g < 2; ++g)
        {
            const Float4 advanced = load4(bank.phase.data() + 4 * g) + inc[g];
            const Float4 phase = select(advanced > splat(kTwoPi), advanced - splat(kTwoPi), advanced);
            store4(bank.phase.data() + 4 * g, phase);
            const Float4 d = load4(bank.scaledNominal.data() + 4 * g) + splat(depthSamples) * fastSin(phase);
            position[g] = splat(write) - select(d > splat(8.0f), d, splat(8.0f));
        }
        const auto reads = readLanes(bank, n, position);
        for (size_t g = 0; g < 2; ++g)
            sum[g] = sum[g] + lagrange(reads.t[g], reads.ym1[g], reads.y0[g], reads.y1[g], reads.y2[g]);
    }

    alignas(16) Lanes o;
    for (size_t g = 0; g < 2; ++g)
        store4(o.data() + 4 * g, taps == 1 ? sum[g] : sum[g] / splat(tapCount));
    FeedState filters(bank);
    alignas(16) Lanes row = o;
    mixRow(bank, row.data());
    filterRow(bank, filters, row.data(), input, coeffs.c200, coeffs.c2500);
    filters.storeTo(bank);
    writeRow(bank, row.data(), n);

    // The output comes from the unmixed reads.
    float out = 0.0f;
    for (float value : o)
        out = out + value;
    return out * 0.35355338f;
}

void VornDsp::runBanksRun(const float* inputL, const float* inputR, const float* modRate, int count, float* outL,
                          float* outR) noexcept
{
    jassert(count <= Chunk::kLength && bankL.taps == 1 && bankR.taps == 1);
    // Eight values a sample, rounded up to whole registers of samples.
    alignas(32) std::array<float, 8 * (Chunk::kLength + 8)> rowsL, rowsR;
    lanes::inLanes(wideLanes,
                   [&](auto* width) VORN_LANE_BODY
                   {
                       TankRun<lanes::LanesOf<decltype(width)>>::run(bankL, bankR, inputL, inputR, modRate, count, outL,
                                                                     outR, rowsL.data(), rowsR.data(), coeffs.c200,
                                                                     coeffs.c2500);
                   });
}

} // namespace vorn
