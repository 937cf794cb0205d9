/*
 * Copies the parameter store's tree and overwrites each parameter child's "value" with what the
 * ports last applied. It then serialises the tree as the processor's binary state, or returns an
 * empty block if XML conversion fails.
 */
#include "lv2/StateBlob.h"

namespace vorn::lv2
{
juce::MemoryBlock stateBlobOf(VornReverbAudioProcessor& processor, const PortParameters& ports)
{
    auto state = processor.parameters().copyState();
    for (std::size_t i = 0; i < kParameterCount; ++i)
        if (auto child = state.getChildWithProperty("id", kParameterTable[i].id); child.isValid())
            child.setProperty("value", ports.valueOf(i), nullptr);

    juce::MemoryBlock blob;
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}
} // namespace vorn::lv2
