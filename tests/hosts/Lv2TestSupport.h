#pragma once

#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <memory>

namespace vorn::test
{
/** The state the plug-in saves for a host's session (the framework's XML blob, base64 in a string property), or
    null when it saved none. */
inline std::unique_ptr<juce::XmlElement> savedXml(Lv2Host& host)
{
    for (const auto& [key, text] : host.saveState())
    {
        juce::MemoryBlock blob;
        if (!blob.fromBase64Encoding(juce::String(text)))
            continue;
        auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
        if (xml != nullptr && xml->hasTagName("PARAMETERS"))
            return xml;
    }
    return nullptr;
}

/** A parameter's value in that state, or NaN when the state has none. */
inline float savedValue(Lv2Host& host, const juce::String& id)
{
    if (const auto xml = savedXml(host))
        if (const auto* parameter = xml->getChildByAttribute("id", id))
            return float(parameter->getDoubleAttribute("value"));
    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace vorn::test
