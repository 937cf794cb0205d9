#pragma once

#include "engine/AllpassDiffuser.h"
#include "engine/BlockControls.h"
#include "engine/Chunk.h"
#include "engine/CircuitDna.h"
#include "engine/DelayReads.h"
#include "engine/EarlyReflections.h"
#include "engine/EchoLines.h"
#include "engine/EngineRecords.h"
#include "engine/Filters.h"
#include "engine/Front.h"
#include "engine/LaneMath.h"
#include "engine/Mix.h"
#include "engine/PitchShifter.h"
#include "engine/Random.h"
#include "engine/ReverbOutput.h"
#include "engine/StereoStages.h"
#include "engine/Tank.h"
#include "engine/TankBank.h"
#include "engine/VintageConverter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace vorn
{

/** The reverb engine: turns a stereo (or mono) block into the processed block, in chunks of up to 64 samples that
    each stage runs over in turn, from the records the processor builds for every block. Every buffer is allocated in
    prepare. */
class VornDsp
{
public:
    using Bank = TankBank;
    using StereoPair = std::pair<float, float>;

    VornDsp();

    /** Sizes every buffer for the sample rate (48000 if it is not a positive number), then resets. */
    void prepare(double newSampleRate, int blockSize);

    /** Clears the running state without reallocating. */
    void reset();

    /** Processes a block in place. Input samples that are not finite enter as silence. */
    void process(juce::AudioBuffer<float>& buffer, const Parameters& parameters, const Advanced& advanced,
                 const CircuitDna& dna);

    /** The plain reference: the whole engine for one sample pair in scalar code, stage after stage, with the same
        operations in the same order as process(), which agrees with it bit for bit. */
    StereoPair processSample(float inL, float inR, const Parameters& parameters, const Preset& preset,
                             const CircuitDna& dna, const Advanced& advanced);

    double getSampleRate() const noexcept { return sampleRate; }

    //==================================================================================================
    // The stages, each reachable on its own so that it can be measured.

    /** The tank's input band limiter: 30 Hz high-pass, then two 13 kHz low-passes. */
    float bandlimit(float x) noexcept { return front.bandlimit(x); }

    /** Runs one bank of the tank for one sample and returns its output. */
    float processDelayBank(Bank& bank, float input, float decaySeconds, float rtLow, float rtHigh, float sizeFactor,
                           float modDepth, float modRateHz, int taps, float density) noexcept
    {
        return tank.processBank(bank, input, {decaySeconds, rtLow, rtHigh, sizeFactor, modDepth, density, taps},
                                modRateHz);
    }

    Bank& leftBank() noexcept { return tank.left(); }
    Bank& rightBank() noexcept { return tank.right(); }

    /** Reads the predelay line delaySamples behind its write index, then writes h and advances. */
    float advancePredelay(float h, int delaySamples) noexcept { return front.advancePredelay(h, delaySamples); }

    /** The early-reflection pattern of a character preset, read from the predelay line. */
    StereoPair processEarlyReflections(int index, float level) noexcept
    {
        return earlyReflections.processSample(index, level, predelayAsRead());
    }

    /** Mid/side rotation, cross-channel reflections and high side, then the psycho-Blumlein stage. */
    StereoPair applyStereoDepth(float l, float r, float amount, float blend, float lfo) noexcept
    {
        return stereoStages.stereoDepth(l, r, amount, blend, lfo);
    }

    /** Adds a decorrelated, band-limited side signal and saturates the side against the mid. */
    StereoPair applyPsychoBlumlein(float mid, float side, float amount, float lfo) noexcept
    {
        return stereoStages.psychoBlumlein(mid, side, amount, lfo);
    }

    /** Room-size dependent delayed, filtered side components, side saturated again. */
    StereoPair applyHeadspace(float l, float r, float amount, float sizeNorm) noexcept
    {
        return stereoStages.headspace(l, r, amount, sizeNorm);
    }

    /** 13.5 kHz low-pass, 16-bit truncation, a slight non-linearity and dither. */
    StereoPair processVintageConverter(float l, float r) noexcept { return mix.converter.processSample(l, r); }

    /** The two echo lines for one sample; mono and inR are the raw inputs, reverbL/R the stereo-staged reverb. */
    StereoPair processEcho(float mono, float inR, float reverbL, float reverbR, const Advanced& advanced) noexcept
    {
        return echoes.processSample(mono, inR, reverbL, reverbR, advanced);
    }

    /** The ducking gain: 1.055 at rest, down towards 0.91 under loud input. */
    float getDuckGain() const noexcept { return front.duckingGain(); }

    /** Whether this processor can run the tank and the early reflections eight lanes wide; the engine then does
        so unless told not to. */
    static bool wideLanesAvailable() noexcept { return lanes::eightLanesAvailable(); }

    /** Chooses the code path (for comparing the two); a request for the wide one is ignored where the processor
        lacks it. */
    void useWideLanes(bool wide) noexcept { wideLanes = wide && wideLanesAvailable(); }

    PitchShifter& leftShifter() noexcept { return detune.left; }
    PitchShifter& rightShifter() noexcept { return detune.right; }

    /** What the stages give for each sample, recorded while a trace is attached: so that a test comparing the
        chunked engine with the plain reference can name the first stage where they part. */
    struct StageTrace
    {
        struct Sample
        {
            float front[8];  // predelayed signal, sub tap, wander, drift, detune cents, ducking gain, noise L and R
            float early[2];  // early reflections
            float echo[2];   // echoes
            float tankIn[2]; // tank input after the input diffusers
            float tank[2];   // the banks' outputs
            float reverb[2]; // after the output stages and the stereo stages
            float out[2];    // the engine's output
        };
        /** Recording stops when `samples` reaches its capacity, reserved by the test: nothing is allocated. */
        std::vector<Sample> samples;
    };
    void attachTrace(StageTrace* newTrace) noexcept { trace = newTrace; }

private:
    /** Everything deriveControls reads, and nothing else, so that a block whose inputs equal the last block's,
        bit for bit, keeps its controls. Floats and ints only: no padding can hide in the comparison. */
    struct ControlInputs
    {
        Preset preset;
        float decay, predelay, size, dryWet;
        float rtLow, rtHigh, reverbTail, lfoRate, lowCut, inputLink, detune, earlyLevel, subDelay, delayMix;
        int modTaps;
        float lfoTrim;
    };
    static_assert(sizeof(ControlInputs) == sizeof(Preset) + 16 * sizeof(float));

    static ControlInputs controlInputsOf(const Parameters& parameters, const Preset& preset, const CircuitDna& dna,
                                         const Advanced& advanced) noexcept;
    BlockControls deriveControls(const ControlInputs& in) const noexcept;
    /** The block's controls, derived again only when their inputs changed. */
    const BlockControls& controlsFor(const ControlInputs& in) noexcept;

    // The plain reference's stages (PlainReference.cpp and the stages' files), one sample at a time.

    /** Bass narrowing, output diffusion, softening, detune and the stereo stages, of the banks' outputs. */
    StereoPair reverbOutputOfSample(float l, float r, const Front::Sample& frontSample,
                                    const BlockControls& controls) noexcept;

    /** The work the chunks need done once per block before they run; what follows from controls that have not
        changed since the last block is kept. */
    void prepareBlock(const BlockControls& controls, const Advanced& advanced) noexcept;

    /** How many samples a chunk may hold under the block's controls (at least 1). */
    int chunkLimit(const BlockControls& controls, const Parameters& parameters) const noexcept;

    /** The whole signal flow for the first count samples of `chunk` (inL, inR in; outL, outR out). */
    void runChunk(int count, const BlockControls& controls, const Parameters& parameters,
                  const Advanced& advanced) noexcept;

    // The stages of runChunk.

    void runEcho(int count, const Advanced& advanced, bool withReverb) noexcept;

    void runTank(int count, const BlockControls& controls) noexcept;
    void runReverbOutput(int count, const BlockControls& controls) noexcept;

    double sampleRate = 48000.0;
    bool prepared = false;
    bool wideLanes = wideLanesAvailable();

    Tank tank;
    BlockControls blockControls; // the controls of the last block, derived from blockInputs
    ControlInputs blockInputs{};
    bool controlsDerived = false;
    Front front;
    ReverbOutput reverbOutput;

    Detune detune;

    EarlyReflections earlyReflections;
    /** The predelay line as the early reflections read it. */
    EarlyReflections::Line predelayAsRead() const noexcept
    {
        return {front.predelay(), front.predelayLength(), front.predelayPosition()};
    }

    StereoStages stereoStages;
    EchoLines echoes;

    Mix mix; // with the vintage converter, whose dither runs on across resets

    Chunk chunk;
    StageTrace* trace = nullptr;
    int tracedInChunk = 0;
    /** Records the banks' outputs of the chunk's samples (before the output stages overwrite them), then the rest. */
    void traceTank(int count) noexcept;
    void traceChunk() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornDsp)
};

} // namespace vorn
