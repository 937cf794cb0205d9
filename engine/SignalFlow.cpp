// The signal flow of a chunk, stage object by stage object, and the controls a block derives from the records. The
// stages, in the order the signal meets them: the front (modulation, input analysis, input high-pass, predelay and
// sub tap, ducking and noise floor), the early reflections, the echoes, the tank's input and diffusion, the tank, the
// reverb's output (bass narrowing, output diffusion, softening), detune, the stereo stages, and the mix (converter,
// dry/wet and limit).
#include "engine/Voicing.h"
#include "engine/VornDsp.h"

namespace vorn
{

using namespace lanes;
using namespace voicing;

VornDsp::ControlInputs VornDsp::controlInputsOf(const Parameters& parameters, const Preset& preset,
                                                const CircuitDna& dna, const Advanced& advanced) noexcept
{
    ControlInputs in;
    in.preset = preset;
    in.decay = parameters.decay;
    in.predelay = parameters.predelay;
    in.size = parameters.size;
    in.dryWet = parameters.dryWet;
    in.rtLow = advanced.rtLow;
    in.rtHigh = advanced.rtHigh;
    in.reverbTail = advanced.reverbTail;
    in.lfoRate = advanced.lfoRate;
    in.lowCut = advanced.lowCut;
    in.inputLink = advanced.inputLink;
    in.detune = advanced.detune;
    in.earlyLevel = advanced.earlyLevel;
    in.subDelay = advanced.subDelay;
    in.delayMix = advanced.delayMix;
    in.modTaps = advanced.modTaps;
    in.lfoTrim = dna.lfoTrim;
    return in;
}

const BlockControls& VornDsp::controlsFor(const ControlInputs& in) noexcept
{
    if (!controlsDerived || std::memcmp(&in, &blockInputs, sizeof in) != 0)
    {
        blockControls = deriveControls(in);
        blockInputs = in;
        controlsDerived = true;
    }
    return blockControls;
}

BlockControls VornDsp::deriveControls(const ControlInputs& in) const noexcept
{
    BlockControls k;
    const auto sr = static_cast<float>(sampleRate);
    k.sr = sr;

    // Modulation: the wander oscillators' increments.
    const float r1 = kWanderHz + kWanderHzPerTrim * in.lfoTrim;
    k.wanderIncrementA = kTwoPi * r1 / sr;
    k.wanderIncrementB = kTwoPi * kWanderSecondSine * r1 / sr;

    // The controls of every stage, limited to what the stages can use.
    k.rl = withinRange<parameterIndex("rtLow")>(in.rtLow);
    k.rh = withinRange<parameterIndex("rtHigh")>(in.rtHigh);
    k.diffusion = clamp01(in.preset.diffusion);
    k.softening = clamp01(in.preset.softening);
    k.density = clamp01(in.preset.density);
    k.stereoDepth = clamp01(in.preset.stereoDepth);
    k.headspace = clamp01(in.preset.headspace);
    k.blumlein = clamp01(in.preset.blumlein);
    k.tail = clamp01(in.reverbTail);
    k.dw = clamp01(in.dryWet / 100.0f);
    k.lfo = in.lfoRate != 0.0f ? in.lfoRate : kLfoWhenZeroHz;

    k.lowCutHz = in.lowCut > 0.0f ? in.lowCut : in.preset.lowCutHz;
    k.driftRate = kDriftHz + kDriftHzPerTrim * in.lfoTrim;
    k.link = std::min(in.inputLink, kParameterTable[parameterIndex("inputLink")].maximum);
    k.unlinked = (1.0f - k.link) * 0.5f;
    k.detune = juce::jlimit(-kDetuneLimitCents, kDetuneLimitCents, in.detune);
    k.predelaySamples = std::max(1, juce::roundToInt((in.preset.predelayOffsetMs + in.predelay) * 0.001f * sr));
    k.earlyOn = k.tail > kOffBelow && in.earlyLevel > kOffBelow;
    k.subSamples = std::min(front.predelayLength(), std::max(1, juce::roundToInt(in.subDelay * 0.001f * sr)));

    k.tankOn = k.tail > kOffBelow;
    k.inputDiffusion = k.diffusion * (kInputDiffusion + kInputDiffusionPerDensity * k.density);
    k.decaySeconds = tankDecaySeconds(in.decay);
    k.sizeFactor = kSizeFactor + kSizeFactorRange * std::max(in.size, kSmallestTankSize) / 100.0f;
    k.modRate = kTankModHz + k.lfo * (in.lfoTrim + kTankModTrimOffset);
    k.taps = std::max(in.modTaps, 1);
    k.outputDiffusion = k.diffusion * (kOutputDiffusion + kOutputDiffusionPerDensity * k.density);
    k.stereoAmount = (kStereoAmount + kStereoAmountPerDiffusion * k.diffusion) * k.stereoDepth;
    k.sizeNorm = in.size / 100.0f;
    k.delayMix = clamp01(in.delayMix);
    return k;
}

void VornDsp::prepareBlock(const BlockControls& k, const Advanced& advanced) noexcept
{
    // The banks' decay gains, scaled lengths and depth follow the block's controls alone: the same controls give
    // the same preparation, which is then skipped.
    if (k.tankOn)
    {
        tank.prepareBlock({k.decaySeconds, k.rl, k.rh, k.sizeFactor, advanced.modDepth, k.density, k.taps});
    }
    stereoStages.prepareBlock(k.stereoAmount, k.blumlein, k.headspace, k.sizeNorm);
}

int VornDsp::chunkLimit(const BlockControls& k, const Parameters& parameters) const noexcept
{
    return k.earlyOn ? earlyReflections.chunkLimit(parameters.preset) : Chunk::kLength;
}

void VornDsp::runChunk(int count, const BlockControls& k, const Parameters& parameters,
                       const Advanced& advanced) noexcept
{
    // Each stage runs over the whole chunk before the next, in the order of the signal flow. Only two stages
    // move against it, both free to: the early reflections read the predelay line once the chunk has entered it,
    // and the echo lines run before the reverb unless the reverb feeds them ("Reverb -> Delay"), as neither
    // depends on the other within a sample.
    front.process(count, k, advanced, chunk, wideLanes);
    if (k.earlyOn)
        earlyReflections.process(count, parameters.preset, advanced.earlyLevel, predelayAsRead(), wideLanes,
                                 chunk.earlyL.data(), chunk.earlyR.data());
    else
    {
        std::fill_n(chunk.earlyL.begin(), count, 0.0f);
        std::fill_n(chunk.earlyR.begin(), count, 0.0f);
    }

    // The delay send of the first sample comes from the last echo of the previous chunk.
    const auto [lastEchoL, lastEchoR] = echoes.lastEchoes();
    const float sendBefore = advanced.routing == 1 ? kDelaySend * (lastEchoL + lastEchoR) * 0.5f : 0.0f;
    const bool reverbFeedsEcho = advanced.routing == 2;
    if (!reverbFeedsEcho)
        runEcho(count, advanced, false);
    front.tankInput(count, k, advanced, sendBefore, chunk, wideLanes);
    runTank(count, k);
    if (trace != nullptr)
        traceTank(count);
    runReverbOutput(count, k);
    if (reverbFeedsEcho)
        runEcho(count, advanced, true);
    mix.process(count, k, advanced, chunk);
    if (trace != nullptr)
        traceChunk();
}

void VornDsp::traceTank(int count) noexcept
{
    auto& samples = trace->samples;
    tracedInChunk = std::min(count, static_cast<int>(samples.capacity() - samples.size()));
    for (int j = 0; j < tracedInChunk; ++j)
    {
        StageTrace::Sample sample{};
        sample.tank[0] = chunk.reverbL[j];
        sample.tank[1] = chunk.reverbR[j];
        samples.push_back(sample);
    }
}

void VornDsp::traceChunk() noexcept
{
    auto* sample = trace->samples.data() + trace->samples.size() - static_cast<size_t>(tracedInChunk);
    for (int j = 0; j < tracedInChunk; ++j, ++sample)
    {
        const float frontValues[8] = {chunk.x0[j],    chunk.sub[j],  chunk.wander[j], chunk.drift[j],
                                      chunk.cents[j], chunk.duck[j], chunk.noiseL[j], chunk.noiseR[j]};
        std::copy_n(frontValues, 8, sample->front);
        sample->early[0] = chunk.earlyL[j];
        sample->early[1] = chunk.earlyR[j];
        sample->echo[0] = chunk.echoL[j];
        sample->echo[1] = chunk.echoR[j];
        sample->tankIn[0] = chunk.tankInL[j];
        sample->tankIn[1] = chunk.tankInR[j];
        sample->reverb[0] = chunk.reverbL[j];
        sample->reverb[1] = chunk.reverbR[j];
        sample->out[0] = chunk.outL[j];
        sample->out[1] = chunk.outR[j];
    }
}

void VornDsp::runEcho(int count, const Advanced& advanced, bool withReverb) noexcept
{
    if (advanced.effectMode < 1) // the section is off: silence, without a call per sample
    {
        echoes.switchOff();
        std::fill_n(chunk.echoL.begin(), count, 0.0f);
        std::fill_n(chunk.echoR.begin(), count, 0.0f);
        return;
    }
    // The reverb is sent to the lines only when it feeds them, and then the section runs after it.
    echoes.process(count, echoes.controls(advanced), chunk.mono.data(), chunk.inR.data(),
                   withReverb ? chunk.reverbL.data() : nullptr, withReverb ? chunk.reverbR.data() : nullptr,
                   chunk.echoL.data(), chunk.echoR.data());
}

void VornDsp::runTank(int count, const BlockControls& k) noexcept
{
    // Tank: the two banks; while the tail is off neither is touched.
    if (!k.tankOn)
    {
        std::fill_n(chunk.reverbL.begin(), count, 0.0f);
        std::fill_n(chunk.reverbR.begin(), count, 0.0f);
        return;
    }
    for (int j = 0; j < count; ++j)
        chunk.modRate[j] = chunk.wander[j] * k.modRate;

    tank.process(chunk.tankInL.data(), chunk.tankInR.data(), chunk.modRate.data(), count, chunk.reverbL.data(),
                 chunk.reverbR.data(), wideLanes);
}

void VornDsp::runReverbOutput(int count, const BlockControls& k) noexcept
{
    reverbOutput.process(chunk.reverbL.data(), chunk.reverbR.data(), chunk.scratch.data(), count, k, wideLanes);

    // Detune, while it is on.
    if (k.detune != 0.0f)
        detune.process(chunk.reverbL.data(), chunk.reverbR.data(), chunk.cents.data(), count);

    // Stereo stages: depth, psycho-Blumlein, headspace.
    stereoStages.process(chunk.reverbL.data(), chunk.reverbR.data(), chunk.drift.data(), count, wideLanes);
}

} // namespace vorn
