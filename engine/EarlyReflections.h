#pragma once

#include <array>
#include <utility>

namespace vorn
{

/** The early reflections: the character preset's pattern of taps, read from the predelay line, panned and summed. */
class EarlyReflections
{
public:
    using StereoPair = std::pair<float, float>;

    /** The most samples a chunk holds. */
    static constexpr int kLongestChunk = 64;

    /** The predelay line as the reflections read it: its samples and the write index after the newest. */
    struct Line
    {
        const float* data;
        int length;
        int write;
    };

    /** A pattern worked out for the sample rate: delays in samples and the pan gains, in tap order, lanes beyond
        `count` unused. Taps longer than the predelay line are left out. */
    struct Pattern
    {
        alignas(16) std::array<float, 16> delaySamples{}, gain{}, cosPan{}, sinPan{};
        int count = 0;
        int chunkLimit = 1; // the longest chunk whose reflections can be read after it (set with the taps)
    };

    /** The four patterns for the rate and the predelay line's length. */
    void prepare(double sampleRate, int lineLength);

    /** The longest chunk whose reflections can be read once it has entered the line, for the preset index. */
    int chunkLimit(int index) const noexcept;

    /** count samples of the pattern of preset `index` at E.RFL LEVEL `level`, read once the chunk has entered the
        line: eight lanes wide where `wide` (AVX2), else four. */
    void process(int count, int index, float level, Line line, bool wide, float* left, float* right) const noexcept;

    /** One sample, in plain scalar code, read once the sample has entered the line: what process() gives. */
    StereoPair processSample(int index, float level, Line line) const noexcept;

private:
    int chunkLimitFor(const Pattern& pattern, int lineLength) const noexcept;

    std::array<Pattern, 4> patterns;
};

} // namespace vorn
