#include "plugin/FileReplacement.h"

#if JUCE_WINDOWS
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace vorn
{
bool replaceFileAtomically(const juce::File& written, const juce::File& target)
{
#if JUCE_WINDOWS
    // Windows renames over an existing file only when asked to, and refuses while anyone holds the target open (another
    // instance reading the folder, a virus scanner): such readers let go within moments, so the move is tried again
    // for up to a second. (ReplaceFile, which the framework uses, may leave a temporary file of its own behind when it
    // fails.)
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        if (MoveFileExW(written.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return true;
        if (const auto error = GetLastError(); error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return false;
        Sleep(25);
    }
    return false;
#else
    return std::rename(written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
}
} // namespace vorn
