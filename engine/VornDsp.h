#pragma once

#include "engine/AllpassDiffuser.h"
#include "engine/CircuitDna.h"
#include "engine/DelayReads.h"
#include "engine/EarlyReflections.h"
#include "engine/EchoLines.h"
#include "engine/EngineRecords.h"
#include "engine/Filters.h"
#include "engine/LaneMath.h"
#include "engine/PitchShifter.h"
#include "engine/Random.h"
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
    float bandlimit(float x) noexcept;
    float bandlimitWith(OnePoleHP& hp, OnePoleLP& lp1, OnePoleLP& lp2, float x) const noexcept;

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
    float advancePredelay(float h, int delaySamples) noexcept;

    /** advancePredelay on any line of n samples with its write index. */
    static float advanceLine(float* line, int n, int& write, float h, int delaySamples) noexcept;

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
    StereoPair processVintageConverter(float l, float r) noexcept { return converter.processSample(l, r); }

    /** The two echo lines for one sample; mono and inR are the raw inputs, reverbL/R the stereo-staged reverb. */
    StereoPair processEcho(float mono, float inR, float reverbL, float reverbR, const Advanced& advanced) noexcept
    {
        return echoes.processSample(mono, inR, reverbL, reverbR, advanced);
    }

    /** The ducking gain: 1.055 at rest, down towards 0.91 under loud input. */
    float getDuckGain() const noexcept { return duckGain; }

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
    /** Coefficients that depend only on the sample rate, computed by prepare with the stages' own formulas. */
    struct Coefficients
    {
        float lp300 = 0, lp3000 = 0;           // input analysis
        float hp30 = 0, lp13000 = 0;           // band limiter
        float c200 = 0;                        // bass narrowing
        float lp6200 = 0, lp7600 = 0;          // softening, noise
        float duckAttack = 0, duckRelease = 0; // ducking envelope
        float gainFall = 0, gainRise = 0;      // ducking gain
    };

private:
    /** What the stages derive from the records alone: the same for a whole block. */
    struct BlockControls
    {
        float sr = 48000.0f;
        float wanderIncrementA = 0, wanderIncrementB = 0, driftRate = 0;
        float rl = 1, rh = 1, diffusion = 0, softening = 0, density = 0, stereoDepth = 0, headspace = 0, blumlein = 0;
        float tail = 0, dw = 0, lfo = 0, lowCutHz = 0, link = 0, unlinked = 0, detune = 0;
        int predelaySamples = 1, subSamples = 1, taps = 1;
        bool earlyOn = false, tankOn = false;
        float inputDiffusion = 0, decaySeconds = 0, sizeFactor = 0, modRate = 0, outputDiffusion = 0;
        float stereoAmount = 0, sizeNorm = 0, delayMix = 0;
    };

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

    /** Per-sample values handed from one stage of the signal flow to the next, for a chunk of samples. The
        block is processed chunk by chunk, each stage over the whole chunk in turn, so that the work of
        neighbouring samples can overlap. */
    struct Chunk
    {
        static constexpr int kLength = 64;
        static_assert(kLength == EarlyReflections::kLongestChunk);
        /** One value per sample of the chunk, indexed by the sample's place in it. */
        struct Samples
        {
            float& operator[](int i) noexcept { return values[i]; }
            float operator[](int i) const noexcept { return values[i]; }
            float* data() noexcept { return values; }
            const float* data() const noexcept { return values; }
            float* begin() noexcept { return values; }

            alignas(32) float values[kLength]{};
        };
        Samples inL{}, inR{}, outL{}, outR{};
        Samples mono{}, level{}, wander{}, drift{}, cents{}, x0{}, sub{};
        Samples earlyL{}, earlyR{}, echoL{}, echoR{}, tankInL{}, tankInR{}, modRate{}, reverbL{}, reverbR{};
        Samples phaseA{}, phaseB{}, duck{}, noiseL{}, noiseR{};
        Samples bandLimited{}, scratch{};
        Samples duckEnvelope{};
        /** Four values per sample, one row of four after another: what several recursions that run side by side
            take in or give out. */
        struct Rows
        {
            float* data() noexcept { return values; }
            const float* data() const noexcept { return values; }

            alignas(32) float values[4 * kLength]{};
        };
        Rows frontRows{};
    };

    // The plain reference's stages (PlainReference.cpp and the stages' files), one sample at a time.

    /** What the front gives the later stages for one sample. */
    struct FrontSample
    {
        float mono = 0, level = 0, wander = 0, drift = 0, cents = 0, x0 = 0, sub = 0, duck = 0, noiseL = 0, noiseR = 0;
    };
    /** Modulation, input analysis, high-pass, predelay and sub tap, ducking, detune depth and noise floor. */
    FrontSample frontOfSample(float inL, float inR, const BlockControls& controls, const Advanced& advanced) noexcept;
    /** Bass narrowing, output diffusion, softening, detune and the stereo stages, of the banks' outputs. */
    StereoPair reverbOutputOfSample(float l, float r, const FrontSample& front, const BlockControls& controls) noexcept;

    /** The work the chunks need done once per block before they run; what follows from controls that have not
        changed since the last block is kept. */
    void prepareBlock(const BlockControls& controls, const Advanced& advanced) noexcept;

    /** How many samples a chunk may hold under the block's controls (at least 1). */
    int chunkLimit(const BlockControls& controls, const Parameters& parameters) const noexcept;

    /** The whole signal flow for the first count samples of `chunk` (inL, inR in; outL, outR out). */
    void runChunk(int count, const BlockControls& controls, const Parameters& parameters,
                  const Advanced& advanced) noexcept;

    // The stages of runChunk.
    void runFront(int count, const BlockControls& controls, const Advanced& advanced) noexcept;
    void frontInputs(int count) noexcept;
    void frontRecursions(int count, const BlockControls& controls, const Advanced& advanced) noexcept;
    void frontOutputs(int count, const BlockControls& controls) noexcept;

    void runEcho(int count, const Advanced& advanced, bool withReverb) noexcept;

    void runTankInput(int count, const BlockControls& controls, const Advanced& advanced, float sendBefore) noexcept;
    void runTank(int count, const BlockControls& controls) noexcept;
    void runReverbOutput(int count, const BlockControls& controls) noexcept;
    void runMix(int count, const BlockControls& controls, const Advanced& advanced) noexcept;

    static void clear(std::vector<float>& buffer) noexcept;

    double sampleRate = 48000.0;
    bool prepared = false;
    bool wideLanes = wideLanesAvailable();
    Coefficients coeffs;

    Tank tank;
    BlockControls blockControls; // the controls of the last block, derived from blockInputs
    ControlInputs blockInputs{};
    bool controlsDerived = false;
    // Diffusers: input and output pairs.
    std::array<AllpassDiffuser, 2> inDiffL, inDiffR, outDiffL, outDiffR;

    Detune detune;

    // Predelay line (mono), also read by the early reflections and the sub tap.
    std::vector<float> predelayLine;
    int predelayWrite = 0;
    EarlyReflections earlyReflections;
    /** The predelay line as the early reflections read it. */
    EarlyReflections::Line predelayAsRead() const noexcept
    {
        return {predelayLine.data(), static_cast<int>(predelayLine.size()), predelayWrite};
    }

    StereoStages stereoStages;
    EchoLines echoes;

    // Input analysis, input high-pass and band limiter.
    OnePoleLP analysisLow, analysisMid;
    std::array<float, 3> bandEnv{};
    OnePoleHP inputHighPass;
    FollowingCoefficient inputHighPassCoefficient;
    OnePoleHP limiterHp;
    OnePoleLP limiterLp1, limiterLp2;

    // Reverb output path.
    OnePoleLP narrowL, narrowR, softenL, softenR;
    float duckEnv = 0.0f, duckGain = 1.0f;
    juce::uint32 noiseSeed = 2654435769u;
    OnePoleLP noiseLpL, noiseLpR;
    std::array<float, 2> wanderPhase{0.0f, 1.7f};
    std::array<float, 2> driftPhase{0.0f, 1.7f};

    // Vintage converter (its dither runs on across resets).
    VintageConverter converter;

    Chunk chunk;
    StageTrace* trace = nullptr;
    int tracedInChunk = 0;
    /** Records the banks' outputs of the chunk's samples (before the output stages overwrite them), then the rest. */
    void traceTank(int count) noexcept;
    void traceChunk() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornDsp)
};

inline float VornDsp::advancePredelay(float h, int delaySamples) noexcept
{
    return advanceLine(predelayLine.data(), static_cast<int>(predelayLine.size()), predelayWrite, h, delaySamples);
}

inline float VornDsp::advanceLine(float* line, int n, int& write, float h, int delaySamples) noexcept
{
    // Delays longer than the line (out-of-range controls) read its oldest sample.
    const int d = std::min(delaySamples, n);
    const float x0 = line[indexBehind(write, d, n)];
    line[write] = h;
    if (++write >= n)
        write = 0;
    return x0;
}

} // namespace vorn
