// The plain reference: the whole engine for one sample pair in scalar code, one stage after another, with the same
// operations in the same order as the chunked engine (SignalFlow.cpp and the stages' own files), so that the two
// agree bit for bit. This is the engine written down plainly; the chunked one is the same engine made fast, and the
// suite holds it to this one. Nothing here runs in a host.
#include "engine/Voicing.h"
#include "engine/VornDsp.h"

namespace vorn
{

using namespace voicing;

VornDsp::StereoPair VornDsp::processSample(float inL, float inR, const Parameters& parameters, const Preset& preset,
                                           const CircuitDna& dna, const Advanced& advanced)
{
    const auto k = deriveControls(controlInputsOf(parameters, preset, dna, advanced));
    prepareBlock(k, advanced);

    const FrontSample front = frontOfSample(inL, inR, k, advanced);

    // Early reflections, read from the predelay line the sample has just entered.
    const StereoPair early =
        k.earlyOn ? processEarlyReflections(parameters.preset, advanced.earlyLevel) : StereoPair{0.0f, 0.0f};

    // The tank hears the previous sample's echoes when they feed it; the echoes run before the reverb unless the
    // reverb feeds them.
    const auto [lastEchoL, lastEchoR] = echoes.lastEchoes();
    const float send = advanced.routing == 1 ? kDelaySend * (lastEchoL + lastEchoR) * 0.5f : 0.0f;
    const bool reverbFeedsEcho = advanced.routing == 2;
    StereoPair echo{0.0f, 0.0f};
    if (!reverbFeedsEcho)
        echo = processEcho(front.mono, inR, 0.0f, 0.0f, advanced);

    // Tank input: the predelayed signal and the sub tap, band-limited, through the input diffusers.
    const float limited = bandlimit(send + (front.x0 + front.sub));
    const float tankInL = diffuse(limited, inDiffL, k.inputDiffusion);
    const float tankInR = diffuse(limited, inDiffR, k.inputDiffusion);

    // Tank: the two banks, the right one's modulation a little faster; while the tail is off neither is touched.
    StereoPair reverb{0.0f, 0.0f};
    if (k.tankOn)
    {
        const float modRate = front.wander * k.modRate;
        reverb = {tank.processSample(tank.left(), tankInL, modRate),
                  tank.processSample(tank.right(), tankInR, modRate * Tank::kRightBankRateScale)};
    }
    const float tankOutL = reverb.first, tankOutR = reverb.second;
    reverb = reverbOutputOfSample(reverb.first, reverb.second, front, k);

    if (reverbFeedsEcho)
        echo = processEcho(front.mono, inR, reverb.first, reverb.second, advanced);

    // Mix: the ducked wet reverb and the noise floor, then the early reflections and echoes, which bypass the
    // tank, the stereo stages and the ducking.
    const float tail = k.tail, gain = advanced.outputGain;
    const float wetL = reverb.first * tail * gain * front.duck + front.noiseL;
    const float wetR = reverb.second * tail * gain * front.duck + front.noiseR;
    StereoPair out{(wetL + tail * early.first * gain) + echo.first * k.delayMix * gain,
                   (wetR + tail * early.second * gain) + echo.second * k.delayMix * gain};

    if (advanced.vintageConv)
        out = processVintageConverter(out.first, out.second);

    // Dry/wet and the soft limit.
    const StereoPair result{softLimitOutput(inL * (1.0f - k.dw) + k.dw * out.first),
                            softLimitOutput(inR * (1.0f - k.dw) + k.dw * out.second)};

    if (trace != nullptr && trace->samples.size() < trace->samples.capacity())
        trace->samples.push_back(
            {{front.x0, front.sub, front.wander, front.drift, front.cents, front.duck, front.noiseL, front.noiseR},
             {early.first, early.second},
             {echo.first, echo.second},
             {tankInL, tankInR},
             {tankOutL, tankOutR},
             {reverb.first, reverb.second},
             {result.first, result.second}});
    return result;
}

VornDsp::FrontSample VornDsp::frontOfSample(float inL, float inR, const BlockControls& k,
                                            const Advanced& advanced) noexcept
{
    FrontSample f;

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
    const float low = analysisLow.processWith(f.mono, coeffs.lp300);
    const float mid = analysisMid.processWith(f.mono, coeffs.lp3000);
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
    const float q = duckTarget > duckEnv ? coeffs.duckAttack : coeffs.duckRelease;
    duckEnv = q * duckEnv + (1.0f - q) * duckTarget;
    const float gainTarget = kDuckRest - kDuckRange * duckEnv / (duckEnv + kDuckKnee);
    const float qGain = gainTarget < duckGain ? coeffs.gainFall : coeffs.gainRise;
    duckGain = qGain * duckGain + (1.0f - qGain) * gainTarget;
    f.duck = duckGain;

    // Detune depth in cents, partly following the input level.
    f.cents = k.detune * f.drift * (kDetuneDepth + kDetuneDepthPerLevel * (k.unlinked + f.level * k.link));

    // Noise floor: two draws a sample, a little wider than mono, low-passed, rising a little under programme.
    const float u1 = nextRandom(noiseSeed);
    const float u2 = nextRandom(noiseSeed);
    const float nm = (u1 + u2) * 0.5f;
    const float ns = (u1 - u2) * 0.5f;
    const float noiseL = noiseLpL.processWith(nm + kNoiseSide * ns, coeffs.lp7600);
    const float noiseR = noiseLpR.processWith(nm - kNoiseSide * ns, coeffs.lp7600);
    const float follow = kNoiseFollowDuck * duckEnv;
    const float clamped = follow < 0.0f ? 0.0f : (1.0f < follow ? 1.0f : follow);
    const float amp = k.tail * (kNoiseFloor + kNoiseUnderProgramme * clamped);
    f.noiseL = amp * noiseL;
    f.noiseR = amp * noiseR * kNoiseRightTrim;
    return f;
}

VornDsp::StereoPair VornDsp::reverbOutputOfSample(float l, float r, const FrontSample& front,
                                                  const BlockControls& k) noexcept
{
    // Bass narrowing: the lows move towards mono.
    const float gL = narrowL.processWith(l, coeffs.c200);
    const float gR = narrowR.processWith(r, coeffs.c200);
    const float lowMid = (gL + gR) * 0.5f;
    l = l + kBassNarrowing * (lowMid - gL);
    r = r + kBassNarrowing * (lowMid - gR);

    // Output diffusion.
    l = diffuse(l, outDiffL, k.outputDiffusion);
    r = diffuse(r, outDiffR, k.outputDiffusion);

    // Softening: a share of a 6.2 kHz low-pass, as much as the character preset asks.
    const float s = k.softening;
    l = l * (1.0f - kSoftening * s) + kSoftening * s * softenL.processWith(l, coeffs.lp6200);
    r = r * (1.0f - kSoftening * s) + kSoftening * s * softenR.processWith(r, coeffs.lp6200);

    // Detune, while it is on.
    if (k.detune != 0.0f)
        detune.processSample(l, r, front.cents);

    return stereoStages.processSample(l, r, front.drift);
}

} // namespace vorn
