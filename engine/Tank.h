#pragma once

#include "engine/TankBank.h"

#include <array>
#include <utility>

namespace vorn
{

/** The reverb's tank: two banks of eight modulated delay lines, heard left and right, each mixed by an orthonormal
    Hadamard matrix with per-line decay gains and band splits in its feedback. */
class Tank
{
public:
    using Bank = TankBank;
    using StereoPair = std::pair<float, float>;

    /** The line lengths in samples, left bank 0..7 then right bank 0..7, at every sample rate. */
    static const std::array<int, 16> kLineLengths;

    /** The right bank's modulation runs this much faster than the left's, so that the two sides move apart. */
    static constexpr float kRightBankRateScale = 1.13f;

    /** The most samples process() takes at once. */
    static constexpr int kLongestRun = 64;

    /** What the banks are prepared for, compared bit for bit. */
    struct Controls
    {
        float decaySeconds, rtLow, rtHigh, sizeFactor, modDepth, density;
        int taps;
    };

    /** Fresh banks for the rate: one second of zeros per line, lengths from the table, phases and rates per line,
        empty decay caches. */
    void prepare(double sampleRate);

    /** Clears the lines; the banks keep their lengths, phases, rates, band-split filters and decay caches. */
    void reset() noexcept;

    /** Sets both banks up for a block's controls; the same controls as last time keep their preparation. */
    void prepareBlock(const Controls& controls) noexcept;

    /** count samples (at most kLongestRun) of both banks, from their inputs and the modulation rate in Hz: a run of
        samples at a time, eight lanes wide where `wide` (AVX2) else four, where the lines allow, else sample by
        sample. */
    void process(const float* inputL, const float* inputR, const float* modRate, int count, float* outL, float* outR,
                 bool wide) noexcept;

    /** One bank for one sample, line by line in plain scalar code: what process() gives. */
    float processSample(Bank& bank, float input, float modRateHz) noexcept;

    /** One bank prepared for `controls` and run for one sample, for measuring it; the next block prepares both banks
        for its own controls. */
    float processBank(Bank& bank, float input, const Controls& controls, float modRateHz) noexcept;

    Bank& left() noexcept { return bankL; }
    Bank& right() noexcept { return bankR; }

private:
    /** A bank's cached decay gains (recomputed only when their keys change), scaled lengths, modulation depth and
        input gain for the controls. */
    void prepareBank(Bank& bank, const Controls& controls) noexcept;

    /** process() for count samples within the run limit, in four passes. */
    void processRun(const float* inputL, const float* inputR, const float* modRate, int count, float* outL, float* outR,
                    bool wide) noexcept;

    /** The most samples a bank may run in passes (every read behind the run's first write); 0 where it cannot. */
    int runLimitOf(const Bank& bank) const noexcept;

    float sampleRate = 48000.0f;
    float c200 = 0.0f, c2500 = 0.0f; // the band splits
    Bank bankL, bankR;
    LineStorage lines; // the sixteen lines' buffers
    Controls prepared{};
    bool banksPrepared = false; // false: none yet
    int runLimit = 0;
};

} // namespace vorn
