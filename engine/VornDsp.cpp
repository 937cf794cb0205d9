#include "engine/VornDsp.h"

namespace vorn
{

namespace
{
/** A sample that is not finite enters as silence, and levels far beyond full scale are limited: either would
    otherwise overflow into the recirculating lines and filters and stay there for good. */
float safeInput(float x) noexcept
{
    constexpr float kLimit = 1000.0f; // +60 dBFS
    return std::isfinite(x) ? juce::jlimit(-kLimit, kLimit, x) : 0.0f;
}
} // namespace

VornDsp::VornDsp() = default;

void VornDsp::prepare(double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite(newSampleRate) ? newSampleRate : 48000.0;
    controlsDerived = false; // the sample rate and the lines' lengths are among what the controls follow

    // The stages allocate their buffers in this order on purpose (and the front and the stereo stages theirs in their
    // own order): where the buffers land in memory moves the engine's speed by several per cent, as lines that share
    // cache sets evict each other. This order keeps the layout the speed figures were measured with.
    tank.prepare(sampleRate);
    front.prepare(sampleRate);
    reverbOutput.prepare(sampleRate);
    stereoStages.prepare(sampleRate);
    detune.prepare(sampleRate);
    echoes.prepare(sampleRate);
    earlyReflections.prepare(sampleRate, front.predelayLength());
    mix.prepare(sampleRate);
    prepared = true;
    reset();
}

void VornDsp::reset()
{
    front.reset();
    echoes.reset();
    tank.reset();
    reverbOutput.reset();
    detune.reset();
    stereoStages.reset();
    mix.reset();
}

void VornDsp::process(juce::AudioBuffer<float>& buffer, const Parameters& parameters, const Advanced& advanced,
                      const CircuitDna& dna)
{
    const Preset& preset = presetForIndex(parameters.preset);
    const int numSamples = buffer.getNumSamples();

    // Before the first prepare every buffer is empty: the block passes through untouched.
    if (numSamples <= 0 || !prepared || buffer.getNumChannels() < 1)
        return;

    const auto& controls = controlsFor(controlInputsOf(parameters, preset, dna, advanced));
    prepareBlock(controls, advanced);

    const int limit = chunkLimit(controls, parameters);
    const bool stereo = buffer.getNumChannels() >= 2;
    float* left = buffer.getWritePointer(0);
    float* right = stereo ? buffer.getWritePointer(1) : nullptr;
    for (int start = 0; start < numSamples; start += limit)
    {
        const int count = std::min(limit, numSamples - start);
        for (int j = 0; j < count; ++j)
        {
            const float l = safeInput(left[start + j]);
            chunk.inL[j] = l;
            chunk.inR[j] = stereo ? safeInput(right[start + j]) : l;
        }
        runChunk(count, controls, parameters, advanced);
        std::copy_n(chunk.outL.begin(), count, left + start);
        if (stereo)
            std::copy_n(chunk.outR.begin(), count, right + start);
    }
}

} // namespace vorn
