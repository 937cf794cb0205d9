// The front of the signal flow, and the tank's input: modulation (wander and drift), input analysis, input high-pass,
// predelay and sub tap, the band limiter, ducking and noise floor, then the input diffusers.
#include "engine/Front.h"

#include "engine/LaneMath.h"
#include "engine/Random.h"
#include "engine/Voicing.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

using namespace lanes;
using namespace voicing;

void Front::prepare(double sampleRate)
{
    const auto sr = static_cast<float>(sampleRate);
    // The diffusers before the line, as the engine's allocation order has it (VornDsp::prepare).
    inDiffL[0].prepare(sampleRate, 3.7f, 0.58f);
    inDiffL[1].prepare(sampleRate, 9.1f, 0.54f);
    inDiffR[0].prepare(sampleRate, 4.3f, 0.58f);
    inDiffR[1].prepare(sampleRate, 10.7f, 0.54f);
    predelayLine.assign(static_cast<size_t>(std::max(1, juce::roundToInt(sampleRate))), 0.0f);
    lp300 = onePoleCoefficient(300.0f, sr);
    lp3000 = onePoleCoefficient(3000.0f, sr);
    lp7600 = onePoleCoefficient(7600.0f, sr);
    hp30 = onePoleCoefficient(30.0f, sr);
    lp13000 = onePoleCoefficient(13000.0f, sr);
    duckAttack = std::exp(-1.0f / (0.014f * sr));
    duckRelease = std::exp(-1.0f / (0.26f * sr));
    gainFall = std::exp(-1.0f / (0.03f * sr));
    gainRise = std::exp(-1.0f / (0.18f * sr));
    inputHighPassCoefficient = {}; // it belonged to the old rate
    reset();
}

void Front::reset() noexcept
{
    std::fill(predelayLine.begin(), predelayLine.end(), 0.0f);
    predelayWrite = 0;
    for (auto* pair : {&inDiffL, &inDiffR})
        for (auto& diffuser : *pair)
            diffuser.reset();
    for (auto* lp : {&analysisLow, &analysisMid, &limiterLp1, &limiterLp2, &noiseLpL, &noiseLpR})
        lp->reset();
    for (auto* hp : {&inputHighPass, &limiterHp})
        hp->reset();
    bandEnv = {};
    duckEnv = 0.0f;
    duckGain = 1.0f;
    noiseSeed = 2654435769u;
    wanderPhase = {0.0f, 1.7f};
    driftPhase = {0.0f, 1.7f};
}

float Front::bandlimit(float x) noexcept
{
    return bandlimitWith(limiterHp, limiterLp1, limiterLp2, x);
}

float Front::bandlimitWith(OnePoleHP& hp, OnePoleLP& lp1, OnePoleLP& lp2, float x) const noexcept
{
    const float h = hp.processWith(x, hp30);
    const float a = lp1.processWith(h, lp13000);
    return lp2.processWith(a, lp13000);
}

void Front::process(int count, const BlockControls& k, const Advanced& advanced, Chunk& chunk, bool wideLanes) noexcept
{
    // Modulation, wander: a very slow variation of every modulation rate. The phases advance sample by sample;
    // their sines then go four samples at a time, or eight with AVX2 (the same operations lane by lane).
    auto wander = wanderPhase; // in registers for the loop
    for (int j = 0; j < count; ++j)
    {
        advancePhase(wander[0], k.wanderIncrementA);
        advancePhase(wander[1], k.wanderIncrementB);
        chunk.phaseA[j] = wander[0];
        chunk.phaseB[j] = wander[1];
    }
    wanderPhase = wander;
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           lanes::store(chunk.wander.data() + j,
                                        lanes::splat<F>(1.0f) +
                                            lanes::splat<F>(kWanderDepth) *
                                                oscillatorPair(lanes::load<F>(chunk.phaseA.data() + j),
                                                               lanes::load<F>(chunk.phaseB.data() + j)));
                       });

    // Modulation, drift: the oscillators behind detune and the stereo stages, their rate following the wander:
    // the increments several samples at a time, then the phases sample by sample.
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           const F r2 = lanes::load<F>(chunk.wander.data() + j) * lanes::splat<F>(k.driftRate);
                           lanes::store(chunk.phaseA.data() + j, lanes::splat<F>(kTwoPi) * r2 / lanes::splat<F>(k.sr));
                           lanes::store(chunk.phaseB.data() + j,
                                        lanes::splat<F>(kTwoPi * kDriftSecondSine) * r2 / lanes::splat<F>(k.sr));
                       });
    auto drift = driftPhase;
    for (int j = 0; j < count; ++j)
    {
        advancePhase(drift[0], chunk.phaseA[j]);
        advancePhase(drift[1], chunk.phaseB[j]);
        chunk.phaseA[j] = drift[0];
        chunk.phaseB[j] = drift[1];
    }
    driftPhase = drift;
    lanes::forEachStep(wideLanes, count,
                       [&](auto* width, int j) VORN_LANE_BODY
                       {
                           using F = lanes::LanesOf<decltype(width)>;
                           lanes::store(chunk.drift.data() + j,
                                        oscillatorPair(lanes::load<F>(chunk.phaseA.data() + j),
                                                       lanes::load<F>(chunk.phaseB.data() + j)));
                       });

    inputs(count, chunk);
    recursions(count, k, advanced, chunk);
    outputs(count, k, chunk);
}

void Front::inputs(int count, Chunk& chunk) noexcept
{
    // What the front's recursions take in, four samples at a time, for the whole chunk: the mono input, and the
    // noise floor's two channels before their low-passes, from the noise generator's draws (two a sample) four at
    // a time. Each sample's row holds the inputs of the four low-passes that run side by side: the two band
    // splitters' (the mono input twice) and the noise filters'.
    const int rounded = (count + 3) & ~3;
    for (int j = 0; j < rounded; j += 4)
        store(chunk.mono.data() + j,
              (load<Float4>(chunk.inL.data() + j) + load<Float4>(chunk.inR.data() + j)) * splat<Float4>(0.5f));

    auto seed = noiseSeed;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const auto [u1, u2] = nextRandomPairs(seed);
        const Float4 nm = (u1 + u2) * splat<Float4>(0.5f);
        const Float4 ns = (u1 - u2) * splat<Float4>(0.5f);
        store(chunk.noiseL.data() + j, nm + splat<Float4>(kNoiseSide) * ns);
        store(chunk.noiseR.data() + j, nm - splat<Float4>(kNoiseSide) * ns);
    }
    for (; j < count; ++j)
    {
        const float u1 = nextRandom(seed);
        const float u2 = nextRandom(seed);
        const float nm = (u1 + u2) * 0.5f;
        const float ns = (u1 - u2) * 0.5f;
        chunk.noiseL[j] = nm + kNoiseSide * ns;
        chunk.noiseR[j] = nm - kNoiseSide * ns;
    }
    noiseSeed = seed;

    for (j = 0; j < rounded; j += 4)
    {
        const Float4 mono = load<Float4>(chunk.mono.data() + j);
        const Float4 noiseL = load<Float4>(chunk.noiseL.data() + j), noiseR = load<Float4>(chunk.noiseR.data() + j);
        const Float4 monoLow = shuffle<0, 4, 1, 5>(mono, mono), monoHigh = shuffle<2, 6, 3, 7>(mono, mono);
        const Float4 noiseLow = shuffle<0, 4, 1, 5>(noiseL, noiseR), noiseHigh = shuffle<2, 6, 3, 7>(noiseL, noiseR);
        float* row = chunk.frontRows.data() + 4 * j;
        store(row, shuffle<0, 1, 4, 5>(monoLow, noiseLow));
        store(row + 4, shuffle<2, 3, 6, 7>(monoLow, noiseLow));
        store(row + 8, shuffle<0, 1, 4, 5>(monoHigh, noiseHigh));
        store(row + 12, shuffle<2, 3, 6, 7>(monoHigh, noiseHigh));
    }
}

void Front::recursions(int count, const BlockControls& k, const Advanced& advanced, Chunk& chunk) noexcept
{
    // The recursions of the front, sample by sample, their state in locals (in registers, not stored and reloaded
    // every sample). The loop also runs the recursions of later stages that depend on nothing but its own results:
    // the ducking and the noise floor's low-passes, and the tank's band limiter unless the echoes feed the tank.
    // Their chains then overlap with the front's instead of each waiting on its own. The four low-passes (the
    // band splitters and the noise filters) run side by side in one register, the three band followers in
    // another, the ducking's choices without branches.
    const int n = static_cast<int>(predelayLine.size());
    const float highPass = inputHighPassCoefficient.get(k.lowCutHz, k.sr);
    const Float4 lowPass{1.0f - lp300, 1.0f - lp3000, 1.0f - lp7600, 1.0f - lp7600};
    Float4 lows{analysisLow.z, analysisMid.z, noiseLpL.z, noiseLpR.z};
    Float4 envelopes{bandEnv[0], bandEnv[1], bandEnv[2], 0.0f};
    auto inputFilter = inputHighPass;
    float* line = predelayLine.data();
    int write = predelayWrite;
    Float4 duckEnvelope = splat<Float4>(duckEnv), duck = splat<Float4>(duckGain);
    const Float4 attack = splat<Float4>(duckAttack), release = splat<Float4>(duckRelease);
    const Float4 fall = splat<Float4>(gainFall), rise = splat<Float4>(gainRise);
    const bool limitHere = advanced.routing != 1;
    auto limiterHigh = limiterHp;
    auto limiterLow1 = limiterLp1, limiterLow2 = limiterLp2;
    float* rows = chunk.frontRows.data();
    const Int4 magnitudeBits = splatInt<Float4>(0x7fffffff);
    for (int j = 0; j < count; ++j)
    {
        // Input analysis: two low-passes split the mono input into three bands, whose peak followers give the
        // input level.
        const Float4 in = load<Float4>(rows + 4 * j);
        lows = lows + lowPass * (in - lows);
        store(rows + 4 * j, lows);
        // (a, b, mono) - (0, a, b): the bands a, b - a and mono - b.
        const Float4 bands = shuffle<0, 1, 4, 5>(lows, in) - shuffle<4, 0, 1, 2>(lows, splat<Float4>(0.0f));
        const Float4 magnitude = reinterpret_cast<Float4>(reinterpret_cast<Int4>(bands) & magnitudeBits);
        const Float4 decayed = splat<Float4>(kBandRelease) * envelopes + splat<Float4>(kBandFollow) * magnitude;
        envelopes = select(magnitude < decayed, decayed, magnitude);
        const float level = std::min((envelopes[0] + envelopes[1] + envelopes[2]) / 3.0f * kLevelScale, 1.0f);
        const float sum = (bands[0] + bands[1]) + bands[2];

        // Input high-pass.
        const float h = inputFilter.processWith(sum, highPass);

        // Predelay, then the sub tap (which joins the tank's input), read behind the advanced write index.
        const float x0 = advanceLine(line, n, write, h, k.predelaySamples);
        const float sub = line[indexBehind(write, k.subSamples, n)] * advanced.subLevel;
        chunk.x0[j] = x0;
        chunk.sub[j] = sub;
        chunk.level[j] = level;

        // The band limiter of the tank's input, when no echo is sent to it (else tankInput runs it).
        if (limitHere)
            chunk.bandLimited[j] = bandlimitWith(limiterHigh, limiterLow1, limiterLow2, 0.0f + (x0 + sub));

        // Ducking under the input: fast attack, slow release.
        const Float4 duckTarget = splat<Float4>(kDuckFromSignal * std::abs(x0) + kDuckFromLevel * level);
        const Int4 rising = duckTarget > duckEnvelope;
        const Float4 q = select(rising, attack, release);
        duckEnvelope = q * duckEnvelope + (splat<Float4>(1.0f) - q) * duckTarget;
        const Float4 target = splat<Float4>(kDuckRest) -
                              splat<Float4>(kDuckRange) * duckEnvelope / (duckEnvelope + splat<Float4>(kDuckKnee));
        const Float4 qGain = select(target < duck, fall, rise);
        duck = qGain * duck + (splat<Float4>(1.0f) - qGain) * target;
        chunk.duck[j] = duck[0];
        chunk.duckEnvelope[j] = duckEnvelope[0];
    }
    analysisLow.z = lows[0];
    analysisMid.z = lows[1];
    noiseLpL.z = lows[2];
    noiseLpR.z = lows[3];
    bandEnv = {envelopes[0], envelopes[1], envelopes[2]};
    inputHighPass = inputFilter;
    predelayWrite = write;
    duckEnv = duckEnvelope[0];
    duckGain = duck[0];
    limiterHp = limiterHigh;
    limiterLp1 = limiterLow1;
    limiterLp2 = limiterLow2;
}

void Front::outputs(int count, const BlockControls& k, Chunk& chunk) noexcept
{
    // What follows from the recursions' results, four samples at a time: the detune depth in cents, partly
    // following the input level, and the noise floor, faint, rising a little under programme.
    const int rounded = (count + 3) & ~3;
    const float* rows = chunk.frontRows.data();
    for (int j = 0; j < rounded; j += 4)
    {
        const Float4 level = load<Float4>(chunk.level.data() + j);
        store(chunk.cents.data() + j,
              splat<Float4>(k.detune) * load<Float4>(chunk.drift.data() + j) *
                  (splat<Float4>(kDetuneDepth) +
                   splat<Float4>(kDetuneDepthPerLevel) * (splat<Float4>(k.unlinked) + level * splat<Float4>(k.link))));

        const Float4 follow = splat<Float4>(kNoiseFollowDuck) * load<Float4>(chunk.duckEnvelope.data() + j);
        const Float4 clamped = select(follow < splat<Float4>(0.0f), splat<Float4>(0.0f),
                                      select(splat<Float4>(1.0f) < follow, splat<Float4>(1.0f), follow));
        const Float4 amp =
            splat<Float4>(k.tail) * (splat<Float4>(kNoiseFloor) + splat<Float4>(kNoiseUnderProgramme) * clamped);
        Float4 a = load<Float4>(rows + 4 * j), b = load<Float4>(rows + 4 * j + 4), c = load<Float4>(rows + 4 * j + 8),
               d = load<Float4>(rows + 4 * j + 12);
        transpose(a, b, c, d); // c: the left noise filter's outputs, d: the right one's
        store(chunk.noiseL.data() + j, amp * c);
        store(chunk.noiseR.data() + j, amp * d * splat<Float4>(kNoiseRightTrim));
    }
}

void Front::tankInput(int count, const BlockControls& k, const Advanced& advanced, float sendBefore, Chunk& chunk,
                      bool wideLanes) noexcept
{
    // Tank input: the predelayed signal, the sub tap and the previous sample's echoes when they feed the reverb,
    // band-limited (without the echoes the front has done that already).
    const bool delayToReverb = advanced.routing == 1;
    float* c = chunk.bandLimited.data();
    if (delayToReverb)
    {
        auto hp = limiterHp;
        auto lp1 = limiterLp1, lp2 = limiterLp2;
        for (int j = 0; j < count; ++j)
        {
            const float send = j == 0 ? sendBefore : kDelaySend * (chunk.echoL[j - 1] + chunk.echoR[j - 1]) * 0.5f;
            c[j] = bandlimitWith(hp, lp1, lp2, send + (chunk.x0[j] + chunk.sub[j]));
        }
        limiterHp = hp;
        limiterLp1 = lp1;
        limiterLp2 = lp2;
    }

    // Input diffusion runs every sample, whether or not the tank does.
    const float e = k.inputDiffusion;
    diffuseRun(c, chunk.tankInL.data(), chunk.scratch.data(), count, inDiffL, e, wideLanes);
    diffuseRun(c, chunk.tankInR.data(), chunk.scratch.data(), count, inDiffR, e, wideLanes);
}

Front::Sample Front::processSample(float inL, float inR, const BlockControls& k, const Advanced& advanced) noexcept
{
    Sample f;

    // Modulation: the wander of every modulation rate, and the drift oscillators following it.
    advancePhase(wanderPhase[0], k.wanderIncrementA);
    advancePhase(wanderPhase[1], k.wanderIncrementB);
    f.wander = 1.0f + kWanderDepth * oscillatorPair(wanderPhase[0], wanderPhase[1]);
    const float r2 = f.wander * k.driftRate;
    advancePhase(driftPhase[0], kTwoPi * r2 / k.sr);
    advancePhase(driftPhase[1], kTwoPi * kDriftSecondSine * r2 / k.sr);
    f.drift = oscillatorPair(driftPhase[0], driftPhase[1]);

    // Input analysis: two low-passes split the mono input into three bands, whose peak followers give its level.
    f.mono = (inL + inR) * 0.5f;
    const float low = analysisLow.processWith(f.mono, lp300);
    const float mid = analysisMid.processWith(f.mono, lp3000);
    const float bands[3] = {low - 0.0f, mid - low, f.mono - mid};
    for (size_t i = 0; i < 3; ++i)
    {
        const float magnitude = std::abs(bands[i]);
        const float decayed = kBandRelease * bandEnv[i] + kBandFollow * magnitude;
        bandEnv[i] = magnitude < decayed ? decayed : magnitude;
    }
    f.level = std::min((bandEnv[0] + bandEnv[1] + bandEnv[2]) / 3.0f * kLevelScale, 1.0f);

    // Input high-pass; predelay, then the sub tap behind the advanced write index.
    const float sum = (bands[0] + bands[1]) + bands[2];
    const float h = inputHighPass.processWith(sum, inputHighPassCoefficient.get(k.lowCutHz, k.sr));
    f.x0 = advancePredelay(h, k.predelaySamples);
    const int n = static_cast<int>(predelayLine.size());
    f.sub = predelayLine[static_cast<size_t>(indexBehind(predelayWrite, k.subSamples, n))] * advanced.subLevel;

    // Ducking under the input: fast attack, slow release, and the gain following the envelope.
    const float duckTarget = kDuckFromSignal * std::abs(f.x0) + kDuckFromLevel * f.level;
    const float q = duckTarget > duckEnv ? duckAttack : duckRelease;
    duckEnv = q * duckEnv + (1.0f - q) * duckTarget;
    const float gainTarget = kDuckRest - kDuckRange * duckEnv / (duckEnv + kDuckKnee);
    const float qGain = gainTarget < duckGain ? gainFall : gainRise;
    duckGain = qGain * duckGain + (1.0f - qGain) * gainTarget;
    f.duck = duckGain;

    // Detune depth in cents, partly following the input level.
    f.cents = k.detune * f.drift * (kDetuneDepth + kDetuneDepthPerLevel * (k.unlinked + f.level * k.link));

    // Noise floor: two draws a sample, a little wider than mono, low-passed, rising a little under programme.
    const float u1 = nextRandom(noiseSeed);
    const float u2 = nextRandom(noiseSeed);
    const float nm = (u1 + u2) * 0.5f;
    const float ns = (u1 - u2) * 0.5f;
    const float noiseL = noiseLpL.processWith(nm + kNoiseSide * ns, lp7600);
    const float noiseR = noiseLpR.processWith(nm - kNoiseSide * ns, lp7600);
    const float follow = kNoiseFollowDuck * duckEnv;
    const float clamped = follow < 0.0f ? 0.0f : (1.0f < follow ? 1.0f : follow);
    const float amp = k.tail * (kNoiseFloor + kNoiseUnderProgramme * clamped);
    f.noiseL = amp * noiseL;
    f.noiseR = amp * noiseR * kNoiseRightTrim;
    return f;
}

Front::TankInput Front::tankInputOfSample(float send, const Sample& front, float inputDiffusion) noexcept
{
    // The predelayed signal and the sub tap, with the echoes when they feed the reverb, band-limited, through the
    // input diffusers.
    const float limited = bandlimit(send + (front.x0 + front.sub));
    return {diffuse(limited, inDiffL, inputDiffusion), diffuse(limited, inDiffR, inputDiffusion)};
}

} // namespace vorn
