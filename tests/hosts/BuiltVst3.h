#pragma once

#include <juce_core/juce_core.h>

namespace vorn::test
{
/** The built VST3 as the framework's host takes it: the bundle folder "Vorn 77 NL.vst3" (two levels above the
    binary), or on Windows the binary inside it, which is what the framework's host there loads (hosts such as
    Cubase take the bundle). */
inline juce::File builtVst3()
{
    const juce::File binaryFolder(VORN_VST3_BINARY_DIR);
#if JUCE_WINDOWS
    return binaryFolder.getChildFile("Vorn 77 NL.vst3");
#else
    return binaryFolder.getParentDirectory().getParentDirectory();
#endif
}

/** The folder that holds the bundle, as a host's search path would name it. */
inline juce::File builtVst3Folder()
{
    return juce::File(VORN_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getParentDirectory();
}
} // namespace vorn::test
