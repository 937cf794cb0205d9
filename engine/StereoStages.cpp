#include "engine/StereoStages.h"

#include "engine/DelayReads.h"
#include "engine/LaneMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace vorn
{

using namespace lanes;

namespace
{
using lanes::select;
using lanes::splat;

/** juce::jlimit(-1, 1, v), lane by lane. */
template <class F>
VORN_LANES_INLINE F clampUnit(F v) noexcept
{
    return select(v < splat<F>(-1.0f), splat<F>(-1.0f), select(splat<F>(1.0f) < v, splat<F>(1.0f), v));
}

/** The same number in every lane of T (a float, or a vector of lanes). */
template <typename T>
VORN_LANES_INLINE T all(float x) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return x;
    else
        return splat<T>(x);
}

/** What the stereo stages take from the drift oscillators (lfo): the rotation's cosine and sine, and the Blumlein
    stage's sine. The rotation stays within 0.2 radians; its cosine as 1 - 2 sin^2(angle/2) keeps full precision
    near 1. */
template <class F>
VORN_LANES_INLINE void stereoSinesOf(float dep, float blumlein, F lfo, F& cosAngle, F& sinAngle,
                                     F& blumleinSine) noexcept
{
    const F angle = splat<F>(dep) * (splat<F>(0.16f) + splat<F>(0.035f) * lfo);
    const F halfSine = lanes::fastSin(angle * splat<F>(0.5f));
    cosAngle = splat<F>(1.0f) - splat<F>(2.0f) * (halfSine * halfSine);
    sinAngle = lanes::fastSin(angle);
    blumleinSine = lanes::fastSin(splat<F>(0.12f + 0.18f * blumlein) + splat<F>(0.018f) * lfo);
}

/** Stereo depth's output: mid and side back to left and right, scaled by the depth's gain and limited. */
template <class F>
VORN_LANES_INLINE void depthOutputOf(F mid, F side, float gain, F& l, F& r) noexcept
{
    const F g = splat<F>(gain);
    l = clampUnit(g * (mid + side));
    r = clampUnit(g * (mid - side));
}

/** The psycho-Blumlein stage after its diffusers and filters: the band-limited difference (band) added to the side
    with the sine v, and the side saturated against the mid (it may not outgrow the mid, plus a small floor). */
template <class F>
VORN_LANES_INLINE void blumleinSaturateOf(F mid, F side, F band, float c, F v, F& midOut, F& sideOut) noexcept
{
    const F sideIn = side * splat<F>(1.0f + 0.08f * c) + splat<F>(0.45f + 0.35f * c) * (v * band);
    midOut = splat<F>(1.0f + 0.018f * c) * mid;
    const F magnitude = select(midOut < splat<F>(0.0f), -midOut, midOut);
    const F wv = magnitude * splat<F>(1.25f + 0.55f * c) + splat<F>(0.018f);
    sideOut = wv * lanes::fastTanh(sideIn / wv);
}

/** Headspace's output: the side saturated against the mid again, then back to left and right, limited. */
template <class F>
VORN_LANES_INLINE void headspaceOutputOf(F mid, F side, float m, F& l, F& r) noexcept
{
    const F k = splat<F>(1.0f + 0.08f * m);
    const F magnitude = select(mid < splat<F>(0.0f), -mid, mid);
    const F wv = magnitude * splat<F>(1.35f + 0.5f * m) + splat<F>(0.018f);
    const F s2 = wv * lanes::fastTanh(side / wv);
    l = clampUnit((mid + s2) / k);
    r = clampUnit((mid - s2) / k);
}

/** Stereo depth after its lines and filters: the rotated, widened mid and side, from the input (l, r), the filtered
    cross taps (hA, hB) and the high-passed inputs (yL, yR). Floats, or four samples at a time. */
template <typename T>
VORN_LANES_INLINE void depthArithmetic(T l, T r, T hA, T hB, T yL, T yR, T cosAngle, T sinAngle, float dep, T& midOut,
                                       T& sideOut) noexcept
{
    const T mid = (l + r) * all<T>(0.5f);
    const T side = (l - r) * all<T>(0.5f);
    const T hs = (hA + hB) * all<T>(0.5f);
    const T hd = (hA - hB) * all<T>(0.5f);
    const T hf = (yL - yR) * all<T>(0.5f);

    const T mr = mid * cosAngle - side * sinAngle;
    const T sr2 = mid * sinAngle + side * cosAngle;

    const T d = all<T>(dep);
    midOut = mr * all<T>(1.0f - 0.16f * dep) + d * hs * all<T>(0.24f);
    sideOut = sr2 * all<T>(1.0f + 0.42f * dep) + d * hd * all<T>(0.72f) + d * hf * all<T>(0.08f);
}

/** Headspace after its lines and filters: the mid and the side before saturation, from the input (l, r), the short
    taps (ls, rs), the filtered long taps (pA, pB, qA, qB) and the high-passed inputs (zL, zR). */
template <typename T>
VORN_LANES_INLINE void headspaceArithmetic(T l, T r, T ls, T rs, T pA, T pB, T qA, T qB, T zL, T zR, float amount,
                                           T& midOut, T& sideOut) noexcept
{
    const T m = all<T>(amount);
    const T mid = (l + r) * all<T>(0.5f);
    const T sd = (l - r) * all<T>(0.5f);
    const T k = all<T>(1.0f + 0.08f * amount);

    midOut = mid + m * ((pA + pB) * all<T>(0.5f)) * all<T>(0.12f);
    sideOut = sd * k + m * ((qB - qA) * all<T>(0.5f)) * all<T>(0.2f) + m * ((ls - rs) * all<T>(0.5f)) * all<T>(0.09f) +
              m * ((zL - zR) * all<T>(0.5f)) * all<T>(0.045f);
}

/** Writes count samples into a line of n from index `write` on, wrapping at its end. */
void writeRun(float* line, int n, int write, const float* in, int count) noexcept
{
    const int first = std::min(count, n - write);
    std::copy_n(in, first, line + write);
    for (int done = first; done < count; done += n)
        std::copy_n(in + done, std::min(n, count - done), line);
}

/** Reads count successive samples of a line of n, the first at index `from`, wrapping at its end. */
void readRun(const float* line, int n, int from, float* out, int count) noexcept
{
    for (int done = 0; done < count;)
    {
        const int run = std::min(count - done, n - from);
        std::copy_n(line + from, run, out + done);
        done += run;
        from = 0;
    }
}

/** How a chunk of count samples may read a tap d samples (modulo n, d not negative) behind each sample's write
    position in a line of n, with the whole chunk written at once: before the writes (every sample it reads is older
    than the chunk, or is the one about to be overwritten), after them (it reads samples of the chunk and none that
    a later one overwrites), or not at all. */
enum class TapOrder
{
    beforeWrites,
    afterWrites,
    sampleBySample
};

TapOrder tapOrder(int d, int n, int count) noexcept
{
    if (count > n)
        return TapOrder::sampleBySample;
    const int behind = d < n ? d : d % n;
    if (behind == 0 || behind >= count)
        return TapOrder::beforeWrites;
    return behind <= n - count ? TapOrder::afterWrites : TapOrder::sampleBySample;
}
} // namespace

StereoStages::Controls StereoStages::controlsFor(float amount, float blend, float headspaceAmount,
                                                 float sizeNorm) noexcept
{
    Controls s;
    const float dep = juce::jlimit(0.0f, 1.0f, amount);
    s.dep = dep;
    s.blumlein = juce::jlimit(0.0f, 1.0f, dep * juce::jlimit(0.0f, 1.0f, blend));
    s.depthLowPass = depthLpCoefficient.get(4300.0f + 1700.0f * dep, static_cast<float>(sampleRate));
    s.depthGain = 1.0f / (1.0f + 0.18f * dep);
    const int depthLength = static_cast<int>(depthLineL.size());
    s.depthTapA =
        juce::jlimit(0, depthLength, juce::roundToInt((static_cast<double>(dep) * 0.006 + 0.006) * sampleRate));
    s.depthTapB =
        juce::jlimit(0, depthLength, juce::roundToInt((static_cast<double>(dep) * 0.008 + 0.016) * sampleRate));

    s.headspace = juce::jlimit(0.0f, 1.0f, headspaceAmount);
    const int headLength = static_cast<int>(headLineL.size());
    s.headShort = juce::jlimit(1, headLength, juce::roundToInt(sampleRate * 0.00034));
    s.headLong =
        juce::jlimit(0, headLength, juce::roundToInt((static_cast<double>(sizeNorm) * 0.024 + 0.018) * sampleRate));
    return s;
}

void StereoStages::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto sr = static_cast<float>(newSampleRate);
    hp2200 = onePoleCoefficient(2200.0f, sr);
    lp760 = onePoleCoefficient(760.0f, sr);
    hp1700 = onePoleCoefficient(1700.0f, sr);
    lp6200 = onePoleCoefficient(6200.0f, sr);
    lp2600 = onePoleCoefficient(2600.0f, sr);
    hp5200 = onePoleCoefficient(5200.0f, sr);
    depthLpCoefficient = {}; // it belonged to the old rate
    prepared = false;        // so did the controls

    const auto lineLength = [newSampleRate](double seconds)
    { return static_cast<size_t>(std::max(1, juce::roundToInt(newSampleRate * seconds))); };
    // The diffusers before the lines, as the engine's allocation order has it (VornDsp::prepare).
    blumleinDiffA[0].prepare(newSampleRate, 5.9f, 0.62f);
    blumleinDiffA[1].prepare(newSampleRate, 17.3f, 0.54f);
    blumleinDiffB[0].prepare(newSampleRate, 7.1f, 0.61f);
    blumleinDiffB[1].prepare(newSampleRate, 19.7f, 0.53f);
    depthLineL.assign(lineLength(0.044), 0.0f);
    depthLineR.assign(depthLineL.size(), 0.0f);
    headLineL.assign(lineLength(0.07), 0.0f);
    headLineR.assign(headLineL.size(), 0.0f);
    reset();
}

void StereoStages::reset() noexcept
{
    for (auto* line : {&depthLineL, &depthLineR, &headLineL, &headLineR})
        std::fill(line->begin(), line->end(), 0.0f);
    for (auto* pair : {&blumleinDiffA, &blumleinDiffB})
        for (auto& diffuser : *pair)
            diffuser.reset();
    depthState = {};
    blumleinFilters = {};
    headState = {};
}

void StereoStages::prepareBlock(float amount, float blend, float headspaceAmount, float sizeNorm) noexcept
{
    const std::array<float, 4> given{amount, blend, headspaceAmount, sizeNorm};
    if (prepared && std::memcmp(given.data(), amounts.data(), sizeof given) == 0)
        return;
    controls = controlsFor(amount, blend, headspaceAmount, sizeNorm);
    amounts = given;
    prepared = true;
}

StereoStages::StereoPair StereoStages::processSample(float l, float r, float drift) noexcept
{
    // process()'s stages for one sample, the arithmetic in one lane.
    const Controls& s = controls;
    float cosAngle = 0.0f, sinAngle = 0.0f, blumleinSine = 0.0f;
    stereoSinesOf(s.dep, s.blumlein, drift, cosAngle, sinAngle, blumleinSine);

    // Stereo depth, with the psycho-Blumlein stage inside it.
    const auto [mid, side] = depthMidSide(depthState, l, r, s, cosAngle, sinAngle);
    const auto [blumleinMid, blumleinSide] = blumleinOfSample(mid, side, s, blumleinSine);
    float depthL = 0.0f, depthR = 0.0f;
    depthOutputOf(blumleinMid, blumleinSide, s.depthGain, depthL, depthR);

    return headspaceOfSample(depthL, depthR, s);
}

StereoStages::StereoPair StereoStages::stereoDepth(float l, float r, float amount, float blend, float lfo) noexcept
{
    const auto s = controlsFor(amount, blend, 0.0f, 0.0f);
    float cosAngle = 0.0f, sinAngle = 0.0f, blumleinSine = 0.0f;
    stereoSinesOf(s.dep, s.blumlein, lfo, cosAngle, sinAngle, blumleinSine);
    const auto [mid, side] = depthMidSide(depthState, l, r, s, cosAngle, sinAngle);
    const auto [blumleinMid, blumleinSide] = blumleinOfSample(mid, side, s, blumleinSine);
    StereoPair out;
    depthOutputOf(blumleinMid, blumleinSide, s.depthGain, out.first, out.second);
    return out;
}

StereoStages::StereoPair StereoStages::psychoBlumlein(float mid, float side, float amount, float lfo) noexcept
{
    Controls s;
    s.blumlein = juce::jlimit(0.0f, 1.0f, amount);
    float cosAngle = 0.0f, sinAngle = 0.0f, blumleinSine = 0.0f;
    stereoSinesOf(s.dep, s.blumlein, lfo, cosAngle, sinAngle, blumleinSine);
    return blumleinOfSample(mid, side, s, blumleinSine);
}

StereoStages::StereoPair StereoStages::headspace(float l, float r, float amount, float sizeNorm) noexcept
{
    return headspaceOfSample(l, r, controlsFor(0.0f, 0.0f, amount, sizeNorm));
}

StereoStages::StereoPair StereoStages::blumleinOfSample(float mid, float side, const Controls& s, float sine) noexcept
{
    const float e = mid + 0.08f * side;
    const float diffusedA = diffuse(e, blumleinDiffA, 1.0f);
    const float diffusedB = diffuse(e, blumleinDiffB, 1.0f);
    const float band = blumleinBand(blumleinFilters, diffusedA, diffusedB);
    StereoPair out;
    blumleinSaturateOf(mid, side, band, s.blumlein, sine, out.first, out.second);
    return out;
}

StereoStages::StereoPair StereoStages::headspaceOfSample(float l, float r, const Controls& s) noexcept
{
    const auto [mid, side] = headspaceMidSide(headState, l, r, s);
    StereoPair out;
    headspaceOutputOf(mid, side, s.headspace, out.first, out.second);
    return out;
}

inline StereoStages::StereoPair StereoStages::depthMidSide(DepthState& state, float l, float r, const Controls& s,
                                                           float cosAngle, float sinAngle) noexcept
{
    const float dep = s.dep;
    const int n = static_cast<int>(depthLineL.size());
    const int w = state.write;
    const float a = depthLineR.data()[indexBehind(w, s.depthTapA, n)];
    const float b = depthLineL.data()[indexBehind(w, s.depthTapB, n)];

    const float hA = state.lpA.processWith(a, s.depthLowPass);
    const float hB = state.lpB.processWith(b, s.depthLowPass);

    depthLineL.data()[w] = l;
    depthLineR.data()[w] = r;
    state.write = w + 1 < n ? w + 1 : 0;

    const float yL = state.hpL.processWith(l, hp2200);
    const float yR = state.hpR.processWith(r, hp2200);
    float m2 = 0.0f, s2 = 0.0f;
    depthArithmetic(l, r, hA, hB, yL, yR, cosAngle, sinAngle, dep, m2, s2);
    return {m2, s2};
}

inline float StereoStages::blumleinBand(BlumleinState& state, float diffusedA, float diffusedB) const noexcept
{
    const float x = (diffusedA - diffusedB) * 0.5f;
    const float low = state.lp760.processWith(x, lp760);
    const float high = state.hp1700.processWith(x, hp1700);
    return state.lp6200.processWith(0.36f * low + 0.42f * high, lp6200);
}

void StereoStages::blumleinOfChunk(int count, const Controls& s) noexcept
{
    // blumleinWith() over the chunk's mid and side, the diffusers a run at a time.
    float* e = scratch.blumleinIn.data();
    for (int j = 0; j < count; ++j)
        e[j] = scratch.mid[j] + 0.08f * scratch.side[j];
    diffuseRun(e, scratch.diffusedA.data(), scratch.scratch.data(), count, blumleinDiffA, 1.0f, wideLanes);
    diffuseRun(e, scratch.diffusedB.data(), scratch.scratch.data(), count, blumleinDiffB, 1.0f, wideLanes);

    auto filters = blumleinFilters;
    for (int j = 0; j < count; ++j)
        scratch.blumleinBand[j] = blumleinBand(filters, scratch.diffusedA[j], scratch.diffusedB[j]);
    blumleinFilters = filters;
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           F mid, side;
                           blumleinSaturateOf(lanes::load<F>(scratch.mid.data() + j),
                                              lanes::load<F>(scratch.side.data() + j),
                                              lanes::load<F>(scratch.blumleinBand.data() + j), s.blumlein,
                                              lanes::load<F>(scratch.blumleinSin.data() + j), mid, side);
                           lanes::store(scratch.mid.data() + j, mid);
                           lanes::store(scratch.side.data() + j, side);
                       });
}

inline StereoStages::StereoPair StereoStages::headspaceMidSide(HeadspaceState& state, float l, float r,
                                                               const Controls& s) noexcept
{
    const float m = s.headspace;

    const int n = static_cast<int>(headLineL.size());
    const int w = state.write;
    const int i1 = indexBehind(w, s.headShort, n);
    const int i2 = indexBehind(indexBehind(w, s.headLong, n), s.headShort, n);
    const float ls = headLineL.data()[i1];
    const float rs = headLineR.data()[i1];
    const float rl = headLineR.data()[i2];
    const float ll = headLineL.data()[i2];

    headLineL.data()[w] = l;
    headLineR.data()[w] = r;
    state.write = w + 1 < n ? w + 1 : 0;

    const float pA = state.lpA.processWith(rl, lp2600);
    const float pB = state.lpB.processWith(ll, lp2600);
    const float qA = state.hpA.processWith(rl, hp1700);
    const float qB = state.hpB.processWith(ll, hp1700);
    const float zL = state.hpL.processWith(l, hp5200);
    const float zR = state.hpR.processWith(r, hp5200);

    float m2 = 0.0f, side = 0.0f;
    headspaceArithmetic(l, r, ls, rs, pA, pB, qA, qB, zL, zR, m, m2, side);
    return {m2, side};
}

void StereoStages::process(float* left, float* right, const float* drift, int count, bool wide) noexcept
{
    wideLanes = wide;
    const Controls& stereo = controls;
    // Stage by stage over the chunk: the reverb in scratch.reverbL/R, its stereo-staged form back in the same place.
    // The rotation and the Blumlein sine follow the drift oscillators alone.
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           F cosAngle, sinAngle, blumleinSine;
                           stereoSinesOf(stereo.dep, stereo.blumlein, lanes::load<F>(drift + j), cosAngle, sinAngle,
                                         blumleinSine);
                           lanes::store(scratch.cosAngle.data() + j, cosAngle);
                           lanes::store(scratch.sinAngle.data() + j, sinAngle);
                           lanes::store(scratch.blumleinSin.data() + j, blumleinSine);
                       });

    depthOfChunk(left, right, count, stereo);
    blumleinOfChunk(count, stereo);
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           F l, r;
                           depthOutputOf(lanes::load<F>(scratch.mid.data() + j),
                                         lanes::load<F>(scratch.side.data() + j), stereo.depthGain, l, r);
                           lanes::store(left + j, l);
                           lanes::store(right + j, r);
                       });
    headspaceOfChunk(left, right, count, stereo);
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           F l, r;
                           headspaceOutputOf(lanes::load<F>(scratch.mid.data() + j),
                                             lanes::load<F>(scratch.side.data() + j), stereo.headspace, l, r);
                           lanes::store(left + j, l);
                           lanes::store(right + j, r);
                       });
}

void StereoStages::depthOfChunk(const float* left, const float* right, int count, const Controls& s) noexcept
{
    // depthMidSide() over the chunk's reverb into scratch.mid and scratch.side. Where the taps allow, the whole chunk
    // enters the lines at once and each tap is read as one run, so that only the filters go sample by sample and
    // the rest four samples at a time.
    const int n = static_cast<int>(depthLineL.size());
    const TapOrder orderA = tapOrder(s.depthTapA, n, count), orderB = tapOrder(s.depthTapB, n, count);
    if (orderA == TapOrder::sampleBySample || orderB == TapOrder::sampleBySample)
    {
        auto state = depthState;
        for (int j = 0; j < count; ++j)
        {
            const auto [m, sd] = depthMidSide(state, left[j], right[j], s, scratch.cosAngle[j], scratch.sinAngle[j]);
            scratch.mid[j] = m;
            scratch.side[j] = sd;
        }
        depthState = state;
        return;
    }

    const int w = depthState.write;
    float* tapA = scratch.tapA.data();
    float* tapB = scratch.tapB.data();
    for (const bool afterWrites : {false, true})
    {
        if (afterWrites)
        {
            writeRun(depthLineL.data(), n, w, left, count);
            writeRun(depthLineR.data(), n, w, right, count);
        }
        if ((orderA == TapOrder::afterWrites) == afterWrites)
            readRun(depthLineR.data(), n, indexBehind(w, s.depthTapA, n), tapA, count);
        if ((orderB == TapOrder::afterWrites) == afterWrites)
            readRun(depthLineL.data(), n, indexBehind(w, s.depthTapB, n), tapB, count);
    }

    auto state = depthState;
    state.write = w + count < n ? w + count : w + count - n;
    for (int j = 0; j < count; ++j)
    {
        tapA[j] = state.lpA.processWith(tapA[j], s.depthLowPass);
        tapB[j] = state.lpB.processWith(tapB[j], s.depthLowPass);
        scratch.highL[j] = state.hpL.processWith(left[j], hp2200);
        scratch.highR[j] = state.hpR.processWith(right[j], hp2200);
    }
    depthState = state;

    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           using lanes::load;
                           F mid, side;
                           depthArithmetic(load<F>(left + j), load<F>(right + j), load<F>(tapA + j), load<F>(tapB + j),
                                           load<F>(scratch.highL.data() + j), load<F>(scratch.highR.data() + j),
                                           load<F>(scratch.cosAngle.data() + j), load<F>(scratch.sinAngle.data() + j),
                                           s.dep, mid, side);
                           lanes::store(scratch.mid.data() + j, mid);
                           lanes::store(scratch.side.data() + j, side);
                       });
}

void StereoStages::headspaceOfChunk(const float* left, const float* right, int count, const Controls& s) noexcept
{
    // headspaceMidSide() over the chunk's reverb into scratch.mid and scratch.side, the lines a run at a time where the
    // taps allow, as in depthOfChunk.
    const int n = static_cast<int>(headLineL.size());
    const int w = headState.write;
    const int shortStart = indexBehind(w, s.headShort, n);
    const int longStart = indexBehind(indexBehind(w, s.headLong, n), s.headShort, n);
    const TapOrder shortOrder = tapOrder(s.headShort, n, count);
    const TapOrder longOrder = tapOrder(w - longStart + n, n, count);
    if (shortOrder == TapOrder::sampleBySample || longOrder == TapOrder::sampleBySample)
    {
        auto state = headState;
        for (int j = 0; j < count; ++j)
        {
            const auto [m, sd] = headspaceMidSide(state, left[j], right[j], s);
            scratch.mid[j] = m;
            scratch.side[j] = sd;
        }
        headState = state;
        return;
    }

    float* shortL = scratch.tapA.data();
    float* shortR = scratch.tapB.data();
    float* longL = scratch.tapC.data();
    float* longR = scratch.tapD.data();
    for (const bool afterWrites : {false, true})
    {
        if (afterWrites)
        {
            writeRun(headLineL.data(), n, w, left, count);
            writeRun(headLineR.data(), n, w, right, count);
        }
        if ((shortOrder == TapOrder::afterWrites) == afterWrites)
        {
            readRun(headLineL.data(), n, shortStart, shortL, count);
            readRun(headLineR.data(), n, shortStart, shortR, count);
        }
        if ((longOrder == TapOrder::afterWrites) == afterWrites)
        {
            readRun(headLineL.data(), n, longStart, longL, count);
            readRun(headLineR.data(), n, longStart, longR, count);
        }
    }

    auto state = headState;
    state.write = w + count < n ? w + count : w + count - n;
    float* lowA = scratch.lowA.data();
    float* lowB = scratch.lowB.data();
    for (int j = 0; j < count; ++j)
    {
        const float rl = longR[j], ll = longL[j];
        lowA[j] = state.lpA.processWith(rl, lp2600);
        lowB[j] = state.lpB.processWith(ll, lp2600);
        longR[j] = state.hpA.processWith(rl, hp1700);
        longL[j] = state.hpB.processWith(ll, hp1700);
        scratch.highL[j] = state.hpL.processWith(left[j], hp5200);
        scratch.highR[j] = state.hpR.processWith(right[j], hp5200);
    }
    headState = state;

    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           using lanes::load;
                           F mid, side;
                           headspaceArithmetic(load<F>(left + j), load<F>(right + j), load<F>(shortL + j),
                                               load<F>(shortR + j), load<F>(lowA + j), load<F>(lowB + j),
                                               load<F>(longR + j), load<F>(longL + j),
                                               load<F>(scratch.highL.data() + j), load<F>(scratch.highR.data() + j),
                                               s.headspace, mid, side);
                           lanes::store(scratch.mid.data() + j, mid);
                           lanes::store(scratch.side.data() + j, side);
                       });
}

} // namespace vorn
