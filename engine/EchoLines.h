#pragma once

#include "engine/EngineRecords.h"
#include "engine/Filters.h"
#include "engine/LaneMath.h"
#include "engine/LineStorage.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vorn
{

/** The echo section: two modulated delay lines of 1.1 seconds with filtered feedback, mono, stereo or ping-pong, fed
    by the input and, in "Reverb -> Delay", by the reverb. */
class EchoLines
{
public:
    using StereoPair = std::pair<float, float>;

    /** What the section makes of the records, the same for a whole block. */
    struct Controls
    {
        bool stereo = false, cross = false, reverbSend = false;
        float delayA = 1, delayB = 1, gainA = 0, gainB = 0; // delays in samples, feedback gains
    };

    /** Sizes the lines for the rate (the only allocation), then resets. */
    void prepare(double sampleRate);
    void reset() noexcept;

    /** The section's controls; entering an echo mode, it first clears the lines. */
    Controls controls(const Advanced& advanced) noexcept;

    /** The section is off: it gives silence; the lines, filters and oscillator keep their values until an echo mode
        is entered again, which clears them. */
    void switchOff() noexcept;

    /** count samples: mono and inR are the raw inputs, reverbL/R the stereo-staged reverb (read only when the reverb
        is sent to the lines). */
    void process(int count, const Controls& controls, const float* mono, const float* inR, const float* reverbL,
                 const float* reverbR, float* outL, float* outR) noexcept;

    /** One sample, the section off where the records say so, in plain scalar code: what process() gives. */
    StereoPair processSample(float mono, float inR, float reverbL, float reverbR, const Advanced& advanced) noexcept;

    /** The last echoes given (silence while the section is off): what the tank hears first in "Delay -> Reverb". */
    StereoPair lastEchoes() const noexcept { return {lastL, lastR}; }

private:
    void processSampleBySample(int count, const Controls& controls, const float* mono, const float* inR,
                               const float* reverbL, const float* reverbR, float* outL, float* outR) noexcept;
    /** process() where both taps read further back than the chunk reaches (count at most kRun): the taps first, then
        the filters, then the writes. */
    void processAhead(int count, const Controls& controls, const float* mono, const float* inR, const float* reverbL,
                      const float* reverbR, float* outL, float* outR) noexcept;
    /** The linear reads of four samples' taps a delay (modulated by mod) behind the write positions. */
    static lanes::Float4 taps(const float* line, int n, lanes::Float4 write, float delay, lanes::Float4 mod) noexcept;
    static constexpr std::size_t kRun = 64;

    float sampleRate = 48000.0f;
    float lp11800 = 0.0f, lp6500 = 0.0f; // the taps' and the feedback's low-passes
    float lfoIncrement = 0.0f;           // 2*pi*0.11/sr
    LineStorage echoLines;               // both lines' buffers
    LineBuffer echoLineL, echoLineR;
    int echoWrite = 0;
    bool echoActive = false;
    OnePoleLP echoTapL, echoTapR, echoFeedbackL, echoFeedbackR;
    float echoLfoPhase = 0.0f;
    float lastL = 0.0f, lastR = 0.0f;
};

} // namespace vorn
