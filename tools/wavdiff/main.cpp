// vorn-wavdiff: how far apart two renders are, for comparing builds whose output is meant to agree (another
// platform's, another compiler's).
//
//   vorn-wavdiff A.wav B.wav
//
// Prints the peak and RMS of the difference in dBFS (-inf when the files are equal sample for sample), over every
// channel. Fails when either file cannot be read or their channels, rates or lengths differ.

#include "WavInput.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
double dbfs(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -std::numeric_limits<double>::infinity();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: vorn-wavdiff A.wav B.wav\n");
        return 2;
    }

    juce::AudioBuffer<float> a, b;
    double rateA = 0.0, rateB = 0.0;
    for (auto [path, audio, rate] : {std::tuple{argv[1], &a, &rateA}, std::tuple{argv[2], &b, &rateB}})
        if (const auto read = vorn::readWav(juce::File::getCurrentWorkingDirectory().getChildFile(path), *audio, *rate);
            read.failed())
        {
            std::fprintf(stderr, "vorn-wavdiff: %s\n", read.getErrorMessage().toRawUTF8());
            return 1;
        }

    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || rateA != rateB)
    {
        std::fprintf(stderr, "vorn-wavdiff: the files differ in shape (%d and %d channels, %d and %d frames)\n",
                     a.getNumChannels(), b.getNumChannels(), a.getNumSamples(), b.getNumSamples());
        return 1;
    }

    double peak = 0.0, sumOfSquares = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto difference = double(a.getSample(ch, i)) - double(b.getSample(ch, i));
            peak = std::max(peak, std::abs(difference));
            sumOfSquares += difference * difference;
        }
    const auto count = double(a.getNumChannels()) * double(a.getNumSamples());
    std::printf("difference: peak %.1f dBFS, rms %.1f dBFS over %d frames\n", dbfs(peak),
                dbfs(count > 0.0 ? std::sqrt(sumOfSquares / count) : 0.0), a.getNumSamples());
    return 0;
}
