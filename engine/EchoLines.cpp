#include "engine/EchoLines.h"

#include "engine/DelayReads.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

using namespace lanes;

namespace
{
// The feedback stays below the K1 and K2 controls' 0.9, so that the lines never run away.
constexpr float kFeedbackLimit = 0.85f;

// What the lines take in is soft-limited above this level, so that feedback saturates rather than clips.
constexpr float kLineKnee = 0.8f;

// The taps swing slowly by up to this many samples either way.
constexpr float kModulationDepth = 2.2f;

// The echoes' level, and the share of the reverb sent into the lines ("Reverb -> Delay").
constexpr float kTapLevel = 0.78f, kReverbSend = 0.35f;

float softLimitEcho(float v) noexcept
{
    constexpr float s = 1.0f - kLineKnee;
    const float magnitude = std::abs(v);
    if (magnitude > kLineKnee)
        return std::copysign(kLineKnee + s * std::tanh((magnitude - kLineKnee) / s), v);
    return v;
}

/** Read position for a delay of `delay` samples modulated by `mod`, kept between one sample and the whole
    line behind the write position: a shorter delay would read the oldest audio in the line (about 1.1 s
    back), a longer one would wrap round to the newest. Delays inside those limits are read unchanged. */
float echoReadPosition(float write, float delay, float mod, float lineLength) noexcept
{
    const float modulated = delay - mod;
    if (modulated < 1.0f)
        return write - 1.0f;
    if (modulated > lineLength)
        return write - lineLength;
    return write - delay + mod;
}
} // namespace

void EchoLines::prepare(double newSampleRate)
{
    sampleRate = static_cast<float>(newSampleRate);
    echoLines.allocate(2, static_cast<size_t>(std::max(1, juce::roundToInt(newSampleRate * 1.1))));
    echoLineL = echoLines.line(0);
    echoLineR = echoLines.line(1);
    lp11800 = onePoleCoefficient(11800.0f, sampleRate);
    lp6500 = onePoleCoefficient(6500.0f, sampleRate);
    lfoIncrement = 0.6911504f / sampleRate;
    reset();
}

void EchoLines::reset() noexcept
{
    std::fill(echoLineL.begin(), echoLineL.end(), 0.0f);
    std::fill(echoLineR.begin(), echoLineR.end(), 0.0f);
    for (auto* lp : {&echoTapL, &echoTapR, &echoFeedbackL, &echoFeedbackR})
        lp->reset();
    echoWrite = 0;
    echoActive = false;
    echoLfoPhase = 0.0f;
    lastL = lastR = 0.0f;
}

void EchoLines::switchOff() noexcept
{
    echoActive = false;
    lastL = lastR = 0.0f;
}

EchoLines::StereoPair EchoLines::processSample(float mono, float inR, float reverbL, float reverbR,
                                               const Advanced& advanced) noexcept
{
    if (advanced.effectMode < 1)
    {
        switchOff();
        return {0.0f, 0.0f};
    }
    float l = 0.0f, r = 0.0f;
    processSampleBySample(1, controls(advanced), &mono, &inR, &reverbL, &reverbR, &l, &r);
    return {l, r};
}

EchoLines::Controls EchoLines::controls(const Advanced& advanced) noexcept
{
    // Entering an echo mode always starts from silence.
    if (!echoActive)
    {
        std::fill(echoLineL.begin(), echoLineL.end(), 0.0f);
        std::fill(echoLineR.begin(), echoLineR.end(), 0.0f);
        echoWrite = 0;
        for (auto* lp : {&echoTapL, &echoTapR, &echoFeedbackL, &echoFeedbackR})
            lp->reset();
        echoActive = true;
    }

    Controls k;
    const float sr = sampleRate;
    k.stereo = advanced.effectMode == 2 || advanced.effectMode > 3;

    float a = withinRange<parameterIndex("t1")>(advanced.t1);
    float b = withinRange<parameterIndex("t2")>(advanced.t2);
    if (advanced.delaySync && advanced.hostBpm > 20.0f)
    {
        const float sixteenthMs = 60000.0f / advanced.hostBpm * 0.25f;
        a = std::round(a / sixteenthMs) * sixteenthMs;
        b = std::round(b / sixteenthMs) * sixteenthMs;
    }

    const int n = static_cast<int>(echoLineL.size());
    const auto lim = static_cast<float>(n - 2);
    const auto delayInSamples = [sr, lim](float ms)
    {
        const float d = ms * 0.001f * sr;
        return d < 1.0f ? 1.0f : (d > lim ? lim : d);
    };
    k.delayA = delayInSamples(a);
    k.delayB = delayInSamples(b);

    k.gainA = juce::jlimit(0.0f, kFeedbackLimit, advanced.k1);
    k.gainB = k.stereo ? juce::jlimit(0.0f, kFeedbackLimit, advanced.k2) : 0.0f;
    k.cross = advanced.pingPong && k.stereo;
    k.reverbSend = advanced.routing == 2;
    return k;
}

void EchoLines::process(int count, const Controls& k, const float* mono, const float* inR, const float* reverbL,
                        const float* reverbR, float* outL, float* outR) noexcept
{
    // Where both delays reach further back than the chunk, nothing the chunk writes is read within it: the taps of
    // the whole chunk are read first, four samples at a time, and the lines written after the filters.
    const float shortest = std::min(k.delayA, k.delayB) - kModulationDepth;
    if (count > 1 && static_cast<size_t>(count) <= kRun && count + 8 < static_cast<int>(echoLineL.size()) &&
        shortest >= static_cast<float>(count + 2))
        processAhead(count, k, mono, inR, reverbL, reverbR, outL, outR);
    else
        processSampleBySample(count, k, mono, inR, reverbL, reverbR, outL, outR);
}

void EchoLines::processSampleBySample(int count, const Controls& k, const float* mono, const float* inR,
                                      const float* reverbL, const float* reverbR, float* outL, float* outR) noexcept
{
    // The running state in locals for the loop: it is not stored and reloaded every sample.
    float* lineL = echoLineL.data();
    float* lineR = echoLineR.data();
    const int n = static_cast<int>(echoLineL.size());
    const auto length = static_cast<float>(n);
    int w = echoWrite;
    float phase = echoLfoPhase;
    auto tapFilterL = echoTapL, tapFilterR = echoTapR, feedbackL = echoFeedbackL, feedbackR = echoFeedbackR;
    float echoL = lastL, echoR = lastR;
    for (int j = 0; j < count; ++j)
    {
        phase = phase + lfoIncrement;
        if (phase > kTwoPi)
            phase = phase - kTwoPi;
        const float mod = kModulationDepth * std::sin(phase);

        const auto write = static_cast<float>(w);
        const float tapL = linearRead(lineL, n, echoReadPosition(write, k.delayA, mod, length));
        const float tapR = linearRead(lineR, n, echoReadPosition(write, k.delayB, mod, length));
        const float cL = tapFilterL.processWith(tapL, lp11800);
        const float cR = tapFilterR.processWith(tapR, lp11800);

        const float fbL = feedbackL.processWith(k.cross ? cR : cL, lp6500);
        const float fbR = feedbackR.processWith(k.cross ? cL : cR, lp6500);

        const float send = k.reverbSend ? kReverbSend * (reverbL[j] + reverbR[j]) * 0.5f : 0.0f;

        lineL[w] = softLimitEcho((mono[j] + send) + fbL * k.gainA);
        lineR[w] = softLimitEcho(((k.stereo ? inR[j] : mono[j]) + send) + fbR * k.gainB);
        w = w + 1 < n ? w + 1 : 0;

        echoL = kTapLevel * cL;
        echoR = k.stereo ? kTapLevel * cR : echoL;
        outL[j] = echoL;
        outR[j] = echoR;
    }
    echoWrite = w;
    echoLfoPhase = phase;
    echoTapL = tapFilterL;
    echoTapR = tapFilterR;
    echoFeedbackL = feedbackL;
    echoFeedbackR = feedbackR;
    lastL = echoL;
    lastR = echoR;
}

void EchoLines::processAhead(int count, const Controls& k, const float* mono, const float* inR, const float* reverbL,
                             const float* reverbR, float* outL, float* outR) noexcept
{
    float* lineL = echoLineL.data();
    float* lineR = echoLineR.data();
    const int n = static_cast<int>(echoLineL.size());
    const int first = echoWrite;

    // The modulation, sample by sample.
    alignas(16) float mod[kRun + 3];
    float phase = echoLfoPhase;
    for (int j = 0; j < count; ++j)
    {
        phase = phase + lfoIncrement;
        if (phase > kTwoPi)
            phase = phase - kTwoPi;
        mod[j] = kModulationDepth * std::sin(phase);
    }
    echoLfoPhase = phase;

    // The taps, four samples at a time (lanes past the chunk read harmlessly and are not used).
    alignas(16) float tapL[kRun + 3], tapR[kRun + 3];
    const int rounded = (count + 3) & ~3;
    for (int j = count; j < rounded; ++j)
        mod[j] = mod[count - 1];
    for (int j = 0; j < rounded; j += 4)
    {
        const Int4 index = splatInt<Float4>(first + j) + Int4{0, 1, 2, 3};
        const Float4 write = __builtin_convertvector(
            selectInts(index >= splatInt<Float4>(n), index - splatInt<Float4>(n), index), Float4);
        const Float4 modulation = load<Float4>(mod + j);
        store(tapL + j, taps(lineL, n, write, k.delayA, modulation));
        store(tapR + j, taps(lineR, n, write, k.delayB, modulation));
    }

    // The tap and feedback filters, sample by sample: the feedback each line takes in, in place of its taps.
    auto tapFilterL = echoTapL, tapFilterR = echoTapR, feedbackL = echoFeedbackL, feedbackR = echoFeedbackR;
    for (int j = 0; j < count; ++j)
    {
        const float cL = tapFilterL.processWith(tapL[j], lp11800);
        const float cR = tapFilterR.processWith(tapR[j], lp11800);
        outL[j] = cL;
        outR[j] = cR;
        tapL[j] = feedbackL.processWith(k.cross ? cR : cL, lp6500);
        tapR[j] = feedbackR.processWith(k.cross ? cL : cR, lp6500);
    }
    echoTapL = tapFilterL;
    echoTapR = tapFilterR;
    echoFeedbackL = feedbackL;
    echoFeedbackR = feedbackR;

    // What the lines take in, four samples at a time, and the section's outputs.
    const float* rightIn = k.stereo ? inR : mono;
    alignas(16) float intoL[kRun + 3], intoR[kRun + 3];
    for (int j = 0; j < count; j += 4)
    {
        const Float4 send = k.reverbSend
                                ? splat<Float4>(kReverbSend) * (load<Float4>(reverbL + j) + load<Float4>(reverbR + j)) *
                                      splat<Float4>(0.5f)
                                : splat<Float4>(0.0f);
        const Float4 l = (load<Float4>(mono + j) + send) + load<Float4>(tapL + j) * splat<Float4>(k.gainA);
        const Float4 r = (load<Float4>(rightIn + j) + send) + load<Float4>(tapR + j) * splat<Float4>(k.gainB);
        store(intoL + j, l);
        store(intoR + j, r);
        const Float4 cL = load<Float4>(outL + j), cR = load<Float4>(outR + j);
        store(outL + j, splat<Float4>(kTapLevel) * cL);
        store(outR + j, splat<Float4>(kTapLevel) * (k.stereo ? cR : cL));
        const Int4 magnitudeBits = splatInt<Float4>(0x7fffffff);
        // Magnitudes compare as their bit patterns do.
        const Int4 knee = reinterpret_cast<Int4>(splat<Float4>(kLineKnee));
        const Int4 beyond =
            ((reinterpret_cast<Int4>(l) & magnitudeBits) > knee) | ((reinterpret_cast<Int4>(r) & magnitudeBits) > knee);
        if (anyLane(beyond))
            for (int i = j; i < j + 4; ++i)
            {
                intoL[i] = softLimitEcho(intoL[i]);
                intoR[i] = softLimitEcho(intoR[i]);
            }
    }
    for (int j = 0, w = first; j < count; ++j)
    {
        lineL[w] = intoL[j];
        lineR[w] = intoR[j];
        w = w + 1 < n ? w + 1 : 0;
    }
    echoWrite = (first + count) % n;
    lastL = outL[count - 1];
    lastR = outR[count - 1];
}

Float4 EchoLines::taps(const float* line, int n, Float4 write, float delay, Float4 mod) noexcept
{
    // echoReadPosition and linearRead lane by lane.
    const auto length = static_cast<float>(n);
    const Float4 modulated = splat<Float4>(delay) - mod;
    const Float4 position = select(
        modulated < splat<Float4>(1.0f), write - splat<Float4>(1.0f),
        select(modulated > splat<Float4>(length), write - splat<Float4>(length), (write - splat<Float4>(delay)) + mod));
    const Float4 size = splat<Float4>(length);
    if (allLanes((position > -size) & (position < size)))
    {
        const Float4 p = select(position < splat<Float4>(0.0f), position + size, position);
        const Int4 whole = __builtin_convertvector(p, Int4); // p is not negative: truncation is the floor
        const Float4 t = p - __builtin_convertvector(whole, Float4);
        const Int4 i = selectInts(whole >= splatInt<Float4>(n), whole - splatInt<Float4>(n), whole);
        const int i0 = i[0];
        if (allLanes(i == splatInt<Float4>(i0) + Int4{0, 1, 2, 3}) && i0 + 4 < n)
            return load<Float4>(line + i0) * (splat<Float4>(1.0f) - t) + load<Float4>(line + i0 + 1) * t;
    }
    Float4 value;
    for (int lane = 0; lane < 4; ++lane)
        value[lane] = linearRead(line, n, position[lane]);
    return value;
}

} // namespace vorn
