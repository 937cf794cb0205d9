#include "engine/Tank.h"

#include "engine/DelayReads.h"
#include "engine/EngineRecords.h"
#include "engine/Filters.h"
#include "engine/Hadamard.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn
{

using namespace lanes;

// Mutually prime-ish lengths, the right bank slightly longer so that the two sides decorrelate.
const std::array<int, 16> Tank::kLineLengths{1129, 1367, 1543, 1741, 1951, 2143, 2371, 2593,
                                             1187, 1409, 1601, 1789, 2003, 2213, 2437, 2657};

namespace
{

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

/** Each lane's read as locate finds it: the way for positions the lanes' own index arithmetic does not take
    (reads that do not land one sample apart, beyond a buffer length outside the range, or not a number). Kept out of
    line: it is seldom needed, and the passes that call it are better without it. */
[[gnu::noinline]] void locateEachLane(const float* data, int n, const float* positions, int count, float* t, float* ym1,
                                      float* y0, float* y1, float* y2) noexcept
{
    for (int lane = 0; lane < count; ++lane)
    {
        const auto point = locate(n, positions[lane]);
        t[lane] = point.t;
        ym1[lane] = data[point.im1];
        y0[lane] = data[point.i0];
        y1[lane] = data[point.ip1];
        y2[lane] = data[point.ip2];
    }
}

/** One line's reads for as many successive samples as there are lanes, at the given positions: plain loads where
    the positions land one sample apart, as they usually do, else each located on its own; the values locate
    finds either way. Where every lane lands between 1 and n - 3 its position was within a buffer length of the
    range, and wrapped as locate wraps it. */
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
    VORN_LANES_INLINE static void advancePhases(Tank::Bank* const (&banks)[2], const float (&rateScale)[2],
                                                const float* modRate, int count, float* const (&rows)[2]) noexcept
    {
        using namespace lanes;
        const F twoPi = splat<F>(kTwoPi);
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
                const float w = kTwoPi * (modRate[j] * rateScale[b]);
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
    VORN_LANES_INLINE static void readAndMix(const Tank::Bank& bank, float* rows, int write, int n, int count,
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
    VORN_LANES_INLINE static void filterRows(Tank::Bank* const (&banks)[2], float* const (&rows)[2], int count,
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
    VORN_LANES_INLINE static void injectAndWrite(Tank::Bank& bank, const float* rows, const float* input, int write,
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
                data[at] = softLimitTank(line[i][k]);
        }
    }

    /** The whole run of count samples for both banks side by side, the right one's modulation rates scaled. */
    VORN_LANES_INLINE static void run(Tank::Bank& left, Tank::Bank& right, const float* inputL, const float* inputR,
                                      const float* modRate, int count, float* outL, float* outR, float* rowsL,
                                      float* rowsR, float c200, float c2500) noexcept
    {
        Tank::Bank* const banks[2] = {&left, &right};
        float* const rows[2] = {rowsL, rowsR};
        const float* const input[2] = {inputL, inputR};
        float* const out[2] = {outL, outR};
        constexpr float rateScale[2] = {1.0f, Tank::kRightBankRateScale};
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

void Tank::prepare(double newSampleRate)
{
    sampleRate = static_cast<float>(newSampleRate);
    c200 = onePoleCoefficient(200.0f, sampleRate);
    c2500 = onePoleCoefficient(2500.0f, sampleRate);
    bankL = Bank();
    bankR = Bank();
    banksPrepared = false;
    const auto lineSamples = static_cast<size_t>(std::max(8, juce::roundToInt(newSampleRate)));

    lines.allocate(16, lineSamples);
    for (size_t i = 0; i < 8; ++i)
    {
        bankL[i].buffer = lines.line(i);
        bankR[i].buffer = lines.line(8 + i);
    }

    for (size_t i = 0; i < 8; ++i)
    {
        const auto k = static_cast<float>(i);
        bankL.length[i] = kLineLengths[i];
        bankL.phase[i] = 1.31f * k;
        bankL.rate[i] = 0.8f + 0.21f * k;
        bankR.length[i] = kLineLengths[i + 8];
        bankR.phase[i] = 1.9f + 0.77f * k;
        bankR.rate[i] = 0.95f + 0.17f * k;
    }
}

void Tank::reset() noexcept
{
    for (auto* bank : {&bankL, &bankR})
    {
        for (auto& line : *bank)
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
        bank->writeIndex = 0;
    }
}

void Tank::prepareBlock(const Controls& controls) noexcept
{
    if (banksPrepared && std::memcmp(&controls, &prepared, sizeof controls) == 0)
        return;
    prepareBank(bankL, controls);
    prepareBank(bankR, controls);
    prepared = controls;
    banksPrepared = true;
    runLimit = std::min(runLimitOf(bankL), runLimitOf(bankR));
}

void Tank::process(const float* inputL, const float* inputR, const float* modRate, int count, float* outL, float* outR,
                   bool wide) noexcept
{
    if (runLimit > 0)
    {
        for (int start = 0; start < count; start += runLimit)
        {
            const int run = std::min(runLimit, count - start);
            processRun(inputL + start, inputR + start, modRate + start, run, outL + start, outR + start, wide);
        }
        return;
    }
    for (int j = 0; j < count; ++j)
    {
        outL[j] = processSample(bankL, inputL[j], modRate[j]);
        outR[j] = processSample(bankR, inputR[j], modRate[j] * kRightBankRateScale);
    }
}

float Tank::processBank(Bank& bank, float input, const Controls& controls, float modRateHz) noexcept
{
    prepareBank(bank, controls);
    banksPrepared = false; // the next block prepares both banks for its own controls
    return processSample(bank, input, modRateHz);
}

int Tank::runLimitOf(const Bank& bank) const noexcept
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
    return std::max(1, std::min(limit, kLongestRun));
}

void Tank::prepareBank(Bank& bank, const Controls& controls) noexcept
{
    const float sr = sampleRate;
    const auto [decaySeconds, rtLow, rtHigh, sizeFactor, modDepth, density, taps] = controls;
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

float Tank::processSample(Bank& bank, float input, float modRateHz) noexcept
{
    // The tank's operations for one sample of one bank, line by line: the modulated reads, the Hadamard mix scaled
    // by each line's gain, the feedback filters, the input and the soft limit, then the writes.
    const int n = static_cast<int>(bank[0].buffer.size());
    const int taps = bank.taps;
    const auto tapCount = static_cast<float>(taps);
    const float w = kTwoPi * modRateHz;
    const auto write = static_cast<float>(bank.writeIndex);

    std::array<float, 8> reads{};
    for (size_t i = 0; i < 8; ++i)
    {
        float increment = w * bank.ratePerSample[i];
        if (taps != 1) // x / 1 is x
            increment = increment / tapCount;
        float sum = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const float advanced = bank.phase[i] + increment;
            bank.phase[i] = advanced > kTwoPi ? advanced - kTwoPi : advanced;
            const float d = bank.scaledNominal[i] + bank.depthSamples * fastSin(bank.phase[i]);
            const auto at = locate(n, write - (d > 8.0f ? d : 8.0f));
            const float* data = bank[i].buffer.data();
            sum = sum + lagrange(at.t, data[at.im1], data[at.i0], data[at.ip1], data[at.ip2]);
        }
        reads[i] = taps == 1 ? sum : sum / tapCount;
    }

    const auto mixed = hadamard(reads);
    const float injected = input * bank.inject;
    for (size_t i = 0; i < 8; ++i)
    {
        const float x = bank.gain[i] * mixed[i];
        bank.lowY[i] = c200 * (bank.lowY[i] + x - bank.lowX1[i]);
        bank.lowX1[i] = x;
        const float x2 = x + (bank.lowGain[i] - 1.0f) * (x - bank.lowY[i]);
        bank.highY[i] = c2500 * (bank.highY[i] + x2 - bank.highX1[i]);
        bank.highX1[i] = x2;
        const float x3 = x2 + (bank.highGain[i] - 1.0f) * bank.highY[i];
        bank[i].buffer[static_cast<size_t>(bank.writeIndex)] = softLimitTank(x3 + injected);
    }
    bank.writeIndex = bank.writeIndex + 1 < n ? bank.writeIndex + 1 : 0;

    // The output comes from the unmixed reads.
    float out = 0.0f;
    for (float value : reads)
        out = out + value;
    return out * 0.35355338f;
}

void Tank::processRun(const float* inputL, const float* inputR, const float* modRate, int count, float* outL,
                      float* outR, bool wide) noexcept
{
    jassert(count <= kLongestRun && bankL.taps == 1 && bankR.taps == 1);
    // Eight values a sample, rounded up to whole registers of samples.
    alignas(32) std::array<float, 8 * (kLongestRun + 8)> rowsL, rowsR;
    lanes::inLanes(wide,
                   [&](auto* width) VORN_LANE_BODY
                   {
                       TankRun<lanes::LanesOf<decltype(width)>>::run(bankL, bankR, inputL, inputR, modRate, count, outL,
                                                                     outR, rowsL.data(), rowsR.data(), c200, c2500);
                   });
}

} // namespace vorn
