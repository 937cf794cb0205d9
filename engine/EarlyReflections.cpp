#include "engine/EarlyReflections.h"

#include "engine/DelayReads.h"
#include "engine/EngineRecords.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn
{

using namespace lanes;

namespace
{
// The patterns' taps, summed at the highest E.RFL LEVEL, stay well below the direct sound.
constexpr float kReflectionsGain = 0.14f;

/** The character presets in the order of the "preset" choices: Chamber, Broadcast, Wide, Luxe. */
const Preset kPresets[4] = {
    {3.0f, 42.0f, 15.0f, 1.72f, 0.38f, 7600.0f, 115.0f, 0.5f, 0.24f, 0.34f, 0.16f, 0.12f, 0.0f},
    {1.55f, 8.0f, 32.0f, 1.3f, 0.62f, 8600.0f, 70.0f, 0.9f, 0.44f, 0.52f, 0.34f, 0.2f, 0.0f},
    {3.7f, 12.0f, 48.0f, 0.96f, 0.58f, 10400.0f, 135.0f, 0.78f, 0.48f, 0.66f, 0.42f, 0.3f, 0.0f},
    {2.65f, 0.0f, 10.0f, 1.0f, 1.0f, 13000.0f, 30.0f, 0.88f, 0.28f, 0.5f, 0.72f, 0.08f, 0.0f},
};

/** One early reflection: milliseconds behind the input, linear gain, pan from -1 (left) to +1 (right). */
struct ErTap
{
    float delayMs;
    float gain;
    float pan;
};

const ErTap erTableChamber[] = {
    {6.1f, 0.62f, -0.55f}, {9.7f, 0.54f, 0.62f},   {13.3f, 0.47f, -0.2f}, {17.9f, 0.41f, 0.78f}, {21.7f, 0.35f, -0.82f},
    {26.3f, 0.3f, 0.15f},  {31.1f, 0.25f, -0.45f}, {36.7f, 0.21f, 0.88f}, {42.3f, 0.17f, -0.1f}, {47.9f, 0.14f, 0.5f},
};

const ErTap erTableBroadcast[] = {
    {4.3f, 0.58f, -0.4f},   {7.9f, 0.49f, 0.35f}, {12.1f, 0.41f, -0.7f}, {16.7f, 0.33f, 0.6f},
    {21.3f, 0.26f, -0.15f}, {25.9f, 0.2f, 0.82f}, {31.7f, 0.15f, -0.5f}, {37.1f, 0.11f, 0.25f},
};

const ErTap erTableWide[] = {
    {7.3f, 0.66f, -0.6f}, {11.9f, 0.58f, 0.5f},  {17.1f, 0.51f, 0.2f}, {23.7f, 0.44f, -0.8f},
    {29.3f, 0.38f, 0.7f}, {36.1f, 0.32f, -0.3f}, {41.7f, 0.27f, 0.9f}, {49.3f, 0.23f, -0.5f},
    {56.9f, 0.19f, 0.4f}, {63.1f, 0.16f, -0.9f}, {71.3f, 0.13f, 0.1f}, {79.7f, 0.1f, -0.2f},
};

const ErTap erTableLuxe[] = {
    {5.3f, 0.7f, -0.5f},    {9.1f, 0.63f, 0.45f},  {13.7f, 0.56f, -0.75f}, {18.9f, 0.49f, 0.65f},
    {24.7f, 0.43f, -0.15f}, {30.3f, 0.37f, 0.85f}, {36.9f, 0.32f, -0.4f},  {43.1f, 0.27f, 0.3f},
    {50.7f, 0.23f, -0.9f},  {58.3f, 0.19f, 0.55f}, {66.9f, 0.16f, -0.25f}, {75.1f, 0.13f, 0.75f},
    {84.3f, 0.11f, -0.6f},  {93.7f, 0.09f, 0.2f},
};

/** The pattern of a preset index: 0, 1 and 2 their own, every other index (negative ones too) Luxe. */
size_t patternForIndex(int index) noexcept
{
    return index >= 0 && index <= 2 ? static_cast<size_t>(index) : 3u;
}
} // namespace

const Preset& presetForIndex(int index)
{
    return kPresets[juce::jlimit(0, 3, index)];
}

void EarlyReflections::prepare(double sampleRate, int lineLength)
{
    const auto sr = static_cast<float>(sampleRate);
    const auto length = static_cast<float>(lineLength);
    const auto fill = [sr, length](Pattern& pattern, const auto& table)
    {
        pattern = {};
        for (const ErTap& tap : table)
        {
            const float delaySamples = (tap.delayMs * 0.001f) * sr;
            if (delaySamples >= length) // a tap longer than the line is skipped
                continue;
            const float angle = (tap.pan * 0.5f + 0.5f) * 1.5707964f;
            const auto i = static_cast<size_t>(pattern.count++);
            pattern.delaySamples[i] = delaySamples;
            pattern.gain[i] = tap.gain;
            pattern.cosPan[i] = std::cos(angle);
            pattern.sinPan[i] = std::sin(angle);
        }
    };
    fill(patterns[0], erTableChamber);
    fill(patterns[1], erTableBroadcast);
    fill(patterns[2], erTableWide);
    fill(patterns[3], erTableLuxe);
    for (auto& pattern : patterns)
        pattern.chunkLimit = chunkLimitFor(pattern, lineLength);
}

EarlyReflections::StereoPair EarlyReflections::processSample(int index, float level, Line line) const noexcept
{
    // Each tap a linear read behind the write index, panned, summed in tap order.
    const auto& pattern = patterns[patternForIndex(index)];
    const auto write = static_cast<float>(line.write);
    float l = 0.0f, r = 0.0f;
    for (size_t i = 0; i < static_cast<size_t>(pattern.count); ++i)
    {
        const float v = pattern.gain[i] * linearRead(line.data, line.length, write - pattern.delaySamples[i]);
        l = l + v * pattern.cosPan[i];
        r = r + v * pattern.sinPan[i];
    }

    const float k = withinRange<parameterIndex("earlyLevel")>(level) * kReflectionsGain;
    return {k * l, k * r};
}

int EarlyReflections::chunkLimitFor(const Pattern& pattern, int lineLength) const noexcept
{
    // The reflections of a chunk are read once the whole chunk has entered the predelay line, so no tap may reach
    // a sample written later in the chunk: neither one of the newest (at the near end) nor one about to be
    // overwritten (at the far end). Sample rates far below audio ones run sample by sample.
    if (pattern.count == 0)
        return kLongestChunk;
    const float* first = pattern.delaySamples.data();
    const float* last = first + pattern.count;
    if (*std::min_element(first, last) < 2.0f)
        return 1;
    const int farthest = static_cast<int>(std::ceil(*std::max_element(first, last)));
    return juce::jlimit(1, kLongestChunk, lineLength - farthest - 1);
}

int EarlyReflections::chunkLimit(int index) const noexcept
{
    return patterns[patternForIndex(index)].chunkLimit;
}

namespace
{
/** Where each of four taps d samples back reads for a chunk whose count samples were written at first, first + 1,
    ...: with the fraction t of the first sample's read position, it is t for every sample, each reading one index
    further from `index` on, so long as the positions (write index - d, before any wrapping) lie in one binade of the
    floats and no read needs wrapping. Then adding a whole number of samples moves a position by whole steps of that
    binade and changes neither its rounding nor its fraction. False unless that holds for all four. */
bool readAtOneFraction(Float4 d, int first, int count, int n, Int4& index, Float4& t) noexcept
{
    const Float4 p = splat<Float4>(static_cast<float>(first)) - d;
    const Float4 last = splat<Float4>(static_cast<float>(first + count - 1)) - d;
    index = __builtin_convertvector(p, Int4); // where p is positive, truncation is the floor
    // Positive floats of one binade share their bits above the mantissa; eight lanes may read past the chunk.
    const Int4 ok = (p > splat<Float4>(0.0f)) &
                    ((reinterpret_cast<Int4>(p) >> 23) == (reinterpret_cast<Int4>(last) >> 23)) &
                    (index < splatInt<Float4>(n - count - 8));
    t = p - __builtin_convertvector(index, Float4);
    return first + count <= n && allLanes(ok);
}
} // namespace

namespace
{
/** Tap i of a pattern added to `left` and `right` over `rounded` samples (a multiple of the width), a register of
    samples at a time, each read located on its own; `write` holds each sample's write index. Lanes of any width do
    the same operations in the same order. */
template <class F>
VORN_LANES_INLINE void earlyTap(const EarlyReflections::Pattern& pattern, int i, const float* line, int n,
                                const float* write, int rounded, float* left, float* right) noexcept
{
    using namespace lanes;
    using I = Mask<F>;
    constexpr int kLanes = kWidth<F>;
    const F size = splat<F>(static_cast<float>(n));
    const I ns = splatInt<F>(n), zero = splatInt<F>(0), one = splatInt<F>(1), steps = laneNumbers<F>();
    const auto tap = static_cast<size_t>(i);
    const F delay = splat<F>(pattern.delaySamples[tap]);
    const F gain = splat<F>(pattern.gain[tap]);
    const F cosPan = splat<F>(pattern.cosPan[tap]);
    const F sinPan = splat<F>(pattern.sinPan[tap]);
    for (int j = 0; j < rounded; j += kLanes)
    {
        F p = load<F>(write + j) - delay;
        p = select(p < splat<F>(0.0f), p + size, p);
        const I whole = truncate(p); // p is not negative: truncation is the floor
        const F t = p - toFloat<F>(whole);
        const I k = selectInts(whole >= ns, whole - ns, whole);
        F older, newer;
        if (allLanes(k == splatInt<F>(k[0]) + steps) && k[0] + kLanes < n)
        {
            older = load<F>(line + k[0]);
            newer = load<F>(line + k[0] + 1);
        }
        else
        {
            const I next = selectInts(k + one < ns, k + one, zero);
            for (int lane = 0; lane < kLanes; ++lane)
            {
                older[lane] = line[k[lane]];
                newer[lane] = line[next[lane]];
            }
        }
        const F v = gain * (older * (splat<F>(1.0f) - t) + newer * t);
        store(left + j, load<F>(left + j) + v * cosPan);
        store(right + j, load<F>(right + j) + v * sinPan);
    }
}

} // namespace

void EarlyReflections::process(int count, int index, float level, Line predelay, bool wide, float* left,
                               float* right) const noexcept
{
    const auto& pattern = patterns[patternForIndex(index)];
    const float* line = predelay.data;
    const int n = predelay.length;
    const float k = withinRange<parameterIndex("earlyLevel")>(level) * kReflectionsGain;

    // Where every tap reads at one fraction throughout the chunk (as it does but for a few chunks in a thousand),
    // the taps' sums build up in registers, several samples at a time, tap by tap in order.
    const int first = indexBehind(predelay.write, (count - 1) % n, n); // the write index after the first sample
    // The taps four at a time (the arrays hold the longest pattern's taps).
    alignas(16) std::array<int, 16> from;
    alignas(16) std::array<float, 16> fraction;
    bool allAtOneFraction = true;
    for (int i = 0; i < pattern.count && allAtOneFraction; i += 4)
    {
        const auto h = static_cast<size_t>(i);
        Float4 d = load<Float4>(pattern.delaySamples.data() + h);
        if (i + 4 > pattern.count) // unused lanes take the last tap's delay
            for (int lane = pattern.count - i; lane < 4; ++lane)
                d[lane] = pattern.delaySamples[static_cast<size_t>(pattern.count - 1)];
        Int4 whole;
        Float4 t;
        allAtOneFraction = readAtOneFraction(d, first, count, n, whole, t);
        std::memcpy(from.data() + h, &whole, sizeof whole);
        store(fraction.data() + h, t);
    }
    if (allAtOneFraction)
    {
        lanes::inLanes(wide,
                       [&](auto* width) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           using lanes::load;
                           using lanes::splat;
                           struct TapLanes
                           {
                               F gain, t, rest, cosPan, sinPan;
                               const float* older;
                           };
                           std::array<TapLanes, 16> taps;
                           const int tapCount = pattern.count;
                           for (int i = 0; i < tapCount; ++i)
                           {
                               const auto tap = static_cast<size_t>(i);
                               const F t = splat<F>(fraction[tap]);
                               taps[tap] = {splat<F>(pattern.gain[tap]),
                                            t,
                                            splat<F>(1.0f) - t,
                                            splat<F>(pattern.cosPan[tap]),
                                            splat<F>(pattern.sinPan[tap]),
                                            line + from[tap]};
                           }
                           for (int j = 0; j < count; j += lanes::kWidth<F>)
                           {
                               F l = splat<F>(0.0f), r = splat<F>(0.0f);
                               for (int i = 0; i < tapCount; ++i)
                               {
                                   const auto& tap = taps[static_cast<size_t>(i)];
                                   const F v = tap.gain *
                                               (load<F>(tap.older + j) * tap.rest + load<F>(tap.older + j + 1) * tap.t);
                                   l = l + v * tap.cosPan;
                                   r = r + v * tap.sinPan;
                               }
                               lanes::store(left + j, splat<F>(k) * l);
                               lanes::store(right + j, splat<F>(k) * r);
                           }
                       });
        return;
    }

    // Otherwise each read of a tap is located on its own, from the write index as it stood after each sample of the
    // chunk was written (the last one is the current one); lanes past the end of the chunk repeat the last.
    alignas(32) std::array<float, kLongestChunk> write;
    const int rounded = (count + 7) & ~7;
    for (int j = 0; j < rounded; ++j)
        write[static_cast<size_t>(j)] =
            static_cast<float>(indexBehind(predelay.write, std::max(count - 1 - j, 0) % n, n));
    std::fill_n(left, rounded, 0.0f);
    std::fill_n(right, rounded, 0.0f);
    lanes::inLanes(wide,
                   [&](auto* width) VORN_LANE_BODY
                   {
                       using F = lanes::LanesOf<decltype(width)>;
                       for (int i = 0; i < pattern.count; ++i)
                           earlyTap<F>(pattern, i, line, n, write.data(), rounded, left, right);
                   });
    for (int j = 0; j < count; ++j)
    {
        left[j] = k * left[j];
        right[j] = k * right[j];
    }
}

} // namespace vorn
