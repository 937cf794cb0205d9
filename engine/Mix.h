#pragma once

#include "engine/BlockControls.h"
#include "engine/Chunk.h"
#include "engine/EngineRecords.h"
#include "engine/VintageConverter.h"

#include <utility>

namespace vorn
{

/** The end of the signal flow: the ducked wet reverb with the noise floor, the early reflections and echoes (which
    bypass the tank, the stereo stages and the ducking), the vintage converter, then dry/wet and the output's soft
    limit. */
class Mix
{
public:
    using StereoPair = std::pair<float, float>;

    /** What the mix takes for one sample. */
    struct Sample
    {
        float inL, inR, reverbL, reverbR, earlyL, earlyR, echoL, echoR, duck, noiseL, noiseR;
    };

    void prepare(double sampleRate) { converter.prepare(sampleRate); }
    void reset() noexcept { converter.reset(); }

    /** count samples of the chunk into outL/outR, from inL/R, reverbL/R, earlyL/R, echoL/R, duck and noiseL/R. */
    void process(int count, const BlockControls& controls, const Advanced& advanced, Chunk& chunk) noexcept;

    /** One sample, in plain scalar code: what process() gives. */
    StereoPair processSample(const Sample& sample, const BlockControls& controls, const Advanced& advanced) noexcept;

    VintageConverter converter;
};

} // namespace vorn
