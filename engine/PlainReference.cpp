// The plain reference: the whole engine for one sample pair in scalar code, one stage after another, with the same
// operations in the same order as the chunked engine (SignalFlow.cpp and the stages' own files), so that the two
// agree bit for bit. This is the engine written down plainly; the chunked one is the same engine made fast, and the
// suite holds it to this one. Nothing here runs in a host.
#include "engine/Voicing.h"
#include "engine/VornDsp.h"

#include <tuple>

namespace vorn
{

using namespace voicing;

VornDsp::StereoPair VornDsp::processSample(float inL, float inR, const Parameters& parameters, const Preset& preset,
                                           const CircuitDna& dna, const Advanced& advanced)
{
    const auto k = deriveControls(controlInputsOf(parameters, preset, dna, advanced));
    prepareBlock(k, advanced);

    const Front::Sample frontOut = front.processSample(inL, inR, k, advanced);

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
        echo = processEcho(frontOut.mono, inR, 0.0f, 0.0f, advanced);

    // Tank input: the predelayed signal and the sub tap, band-limited, through the input diffusers.
    const auto [tankInL, tankInR] = front.tankInputOfSample(send, frontOut, k.inputDiffusion);

    // Tank: the two banks, the right one's modulation a little faster; while the tail is off neither is touched.
    StereoPair reverb{0.0f, 0.0f};
    if (k.tankOn)
    {
        const float modRate = frontOut.wander * k.modRate;
        reverb = {tank.processSample(tank.left(), tankInL, modRate),
                  tank.processSample(tank.right(), tankInR, modRate * Tank::kRightBankRateScale)};
    }
    const float tankOutL = reverb.first, tankOutR = reverb.second;
    reverb = reverbOutputOfSample(reverb.first, reverb.second, frontOut, k);

    if (reverbFeedsEcho)
        echo = processEcho(frontOut.mono, inR, reverb.first, reverb.second, advanced);

    // Mix, converter, dry/wet and the soft limit.
    const StereoPair result =
        mix.processSample({inL, inR, reverb.first, reverb.second, early.first, early.second, echo.first, echo.second,
                           frontOut.duck, frontOut.noiseL, frontOut.noiseR},
                          k, advanced);

    if (trace != nullptr && trace->samples.size() < trace->samples.capacity())
        trace->samples.push_back({{frontOut.x0, frontOut.sub, frontOut.wander, frontOut.drift, frontOut.cents,
                                   frontOut.duck, frontOut.noiseL, frontOut.noiseR},
                                  {early.first, early.second},
                                  {echo.first, echo.second},
                                  {tankInL, tankInR},
                                  {tankOutL, tankOutR},
                                  {reverb.first, reverb.second},
                                  {result.first, result.second}});
    return result;
}

VornDsp::StereoPair VornDsp::reverbOutputOfSample(float l, float r, const Front::Sample& frontOut,
                                                  const BlockControls& k) noexcept
{
    // Bass narrowing, output diffusion and softening.
    std::tie(l, r) = reverbOutput.processSample(l, r, k);

    // Detune, while it is on.
    if (k.detune != 0.0f)
        detune.processSample(l, r, frontOut.cents);

    return stereoStages.processSample(l, r, frontOut.drift);
}

} // namespace vorn
