/*
 * Turns parameter values and ranges into panel text, taking the number of decimals from each
 * parameter's step; the decay parameter is always shown in seconds with one decimal, and every
 * other parameter is shown as a plain number with its unit.
 */
#include "editor/ParameterText.h"

#include "engine/DecayScale.h"
#include "engine/ParameterIds.h"

namespace vorn
{
namespace
{
bool isDecay(const ParameterInfo& info)
{
    return juce::String(info.id) == vorn::ids::decay;
}

juce::String withUnit(const juce::String& number, const char* unit)
{
    return juce::String(unit).isEmpty() ? number : number + " " + unit;
}
} // namespace

int decimalsFor(const ParameterInfo& info) noexcept
{
    // A step of 1 or more gives 0 decimals, 0.5 gives 1, and 0.05 gives 2.
    return info.step >= 1.0f ? 0 : (info.step >= 0.1f ? 1 : 2);
}

juce::String plainNumber(float value, int decimals)
{
    auto text = juce::String(value, decimals);

    // Only numbers that contain a point are trimmed, so that "100" keeps its zeros while "2.50"
    // becomes "2.5" and "3.00" becomes "3".
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");

    return text;
}

juce::String rangeLegend(const ParameterInfo& info)
{
    const auto decimals = decimalsFor(info);
    return plainNumber(info.minimum, decimals) + "-" + plainNumber(info.maximum, decimals);
}

juce::String rangeInWords(const ParameterInfo& info)
{
    if (isDecay(info))
        return juce::String(decaySecondsFor(info.minimum), 1) + " to " +
               juce::String(decaySecondsFor(info.maximum), 1) + " s";

    const auto decimals = decimalsFor(info);
    return withUnit(plainNumber(info.minimum, decimals) + " to " + plainNumber(info.maximum, decimals), info.unit);
}

juce::String valueWithUnit(const ParameterInfo& info, float value)
{
    if (isDecay(info))
        return juce::String(decaySecondsFor(value), 1) + " s";

    // Unlike the range texts, trailing zeros stay here, so a value keeps a fixed number of
    // decimals.
    return withUnit(juce::String(value, decimalsFor(info)), info.unit);
}
} // namespace vorn
