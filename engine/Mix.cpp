#include "engine/Mix.h"

#include "engine/LaneMath.h"
#include "engine/Voicing.h"

namespace vorn
{

using namespace lanes;
using namespace voicing;

void Mix::process(int count, const BlockControls& k, const Advanced& advanced, Chunk& chunk) noexcept
{
    // The ducking gain and the noise floor come from the front.
    // The rest is independent from sample to sample but for the converter: four samples at a time.
    // Mix: the wet reverb, then the early reflections and echoes, which bypass the tank, the stereo stages and the
    // ducking.
    const Float4 tail = splat<Float4>(k.tail), gain = splat<Float4>(advanced.outputGain),
                 delayMix = splat<Float4>(k.delayMix);
    const Float4 dry = splat<Float4>(1.0f - k.dw), wet = splat<Float4>(k.dw), knee = splat<Float4>(kOutputKnee);
    float* outL = chunk.outL.data();
    float* outR = chunk.outR.data();
    for (int j = 0; j < count; j += 4)
    {
        const Float4 duck4 = load<Float4>(chunk.duck.data() + j);
        const Float4 wetL =
            load<Float4>(chunk.reverbL.data() + j) * tail * gain * duck4 + load<Float4>(chunk.noiseL.data() + j);
        const Float4 wetR =
            load<Float4>(chunk.reverbR.data() + j) * tail * gain * duck4 + load<Float4>(chunk.noiseR.data() + j);
        store(outL + j, (wetL + tail * load<Float4>(chunk.earlyL.data() + j) * gain) +
                            load<Float4>(chunk.echoL.data() + j) * delayMix * gain);
        store(outR + j, (wetR + tail * load<Float4>(chunk.earlyR.data() + j) * gain) +
                            load<Float4>(chunk.echoR.data() + j) * delayMix * gain);
    }

    // Converter.
    if (advanced.vintageConv)
        converter.process(outL, outR, count);

    // Dry/wet and limit: the soft limit only for the rare sample beyond its knee.
    for (int j = 0; j < count; j += 4)
        for (float* channel : {outL, outR})
        {
            const float* in = channel == outL ? chunk.inL.data() : chunk.inR.data();
            const Float4 out = load<Float4>(in + j) * dry + wet * load<Float4>(channel + j);
            store(channel + j, out);
            const Int4 beyond = (out > knee) | (out < -knee);
            if (anyLane(beyond))
                for (int i = j; i < j + 4; ++i)
                    channel[i] = softLimitOutput(channel[i]);
        }
}

Mix::StereoPair Mix::processSample(const Sample& s, const BlockControls& k, const Advanced& advanced) noexcept
{
    // The ducked wet reverb and the noise floor, then the early reflections and echoes.
    const float tail = k.tail, gain = advanced.outputGain;
    const float wetL = s.reverbL * tail * gain * s.duck + s.noiseL;
    const float wetR = s.reverbR * tail * gain * s.duck + s.noiseR;
    StereoPair out{(wetL + tail * s.earlyL * gain) + s.echoL * k.delayMix * gain,
                   (wetR + tail * s.earlyR * gain) + s.echoR * k.delayMix * gain};

    if (advanced.vintageConv)
        out = converter.processSample(out.first, out.second);

    // Dry/wet and the soft limit.
    return {softLimitOutput(s.inL * (1.0f - k.dw) + k.dw * out.first),
            softLimitOutput(s.inR * (1.0f - k.dw) + k.dw * out.second)};
}

} // namespace vorn
