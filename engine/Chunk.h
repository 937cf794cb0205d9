#pragma once

namespace vorn
{

/** Per-sample values handed from one stage of the signal flow to the next, for a chunk of samples. The
    block is processed chunk by chunk, each stage over the whole chunk in turn, so that the work of
    neighbouring samples can overlap. */
struct Chunk
{
    static constexpr int kLength = 64;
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

} // namespace vorn
