#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

#if JUCE_WINDOWS
#include <cerrno>
#include <direct.h>
#endif

namespace vorn::test
{

/** Makes a new, empty folder in the temporary directory, named PREFIX-XXXXXX, created in one step that fails when
    the name is taken: no other test, in this process or a parallel one, can be given the same folder. (Picking a
    name that does not exist yet and creating it afterwards lets two processes pick the same one.) Returns a
    non-existent file only if the folder cannot be made. */
inline juce::File makeScratchFolder(const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(prefix + "-");
#if JUCE_WINDOWS
    // Windows has no mkdtemp; _wmkdir fails with EEXIST on a name that is taken, which makes the claim atomic too.
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = juce::File(base.getFullPathName() + juce::String::toHexString(random.nextInt64()));
        if (_wmkdir(folder.getFullPathName().toWideCharPointer()) == 0)
            return folder;
        if (errno != EEXIST)
            break;
    }
    return {};
#else
    auto pattern = (base.getFullPathName() + "XXXXXX").toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(juce::String(pattern));
#endif
}

} // namespace vorn::test
