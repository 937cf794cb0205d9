#pragma once

#include "support/ScratchFolder.h"

#include <cstdlib>
#include <string>

namespace vorn::test
{

/** A user profile of the test's own, so that the user preset folder (and the panel's size memory beside it) is a
    scratch one that no other test touches.

    On Linux HOME points at a fresh folder for the test's lifetime. Windows keeps the application-data folder in the
    user's profile whatever the environment says, so there the tests run in a throwaway profile of their own (the
    Wine prefix scripts/windows/run-tests.sh makes for each run, which sets VORN_SCRATCH_PROFILE): the program's
    folder in it is emptied before and after each test. Elsewhere on Windows a test that needs the folder skips,
    since the folder would be a real user's. */
class ScratchProfile
{
public:
    /** False when no scratch profile can be had; the test then skips with `reason`. */
    bool begin()
    {
#if JUCE_WINDOWS
        if (std::getenv("VORN_SCRATCH_PROFILE") == nullptr)
            return false;
        clearOurFolder();
        return true;
#else
        keep("HOME", oldHome);
        keep("XDG_CONFIG_HOME", oldXdg);
        home = makeScratchFolder("vorn-home");
        if (!home.isDirectory())
            return false;
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        return true;
#endif
    }

    void end()
    {
#if JUCE_WINDOWS
        if (std::getenv("VORN_SCRATCH_PROFILE") != nullptr)
            clearOurFolder();
#else
        restore("HOME", oldHome);
        restore("XDG_CONFIG_HOME", oldXdg);
        home.deleteRecursively();
#endif
    }

    /** The folder the test owns: the scratch HOME, or on Windows the program's folder in the application-data
        folder. */
    juce::File folder() const
    {
#if JUCE_WINDOWS
        return ourFolder();
#else
        return home;
#endif
    }

    static constexpr const char* reason =
        "the user preset folder would be a real user's: run the Windows tests through scripts/windows/run-tests.sh";

private:
#if JUCE_WINDOWS
    static juce::File ourFolder()
    {
        return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("OSKVAR");
    }

    static void clearOurFolder()
    {
        ourFolder().deleteRecursively();
    }
#else
    struct Saved
    {
        bool present = false;
        std::string text;
    };

    static void keep(const char* name, Saved& saved)
    {
        const auto* text = std::getenv(name);
        saved.present = text != nullptr;
        saved.text = text != nullptr ? text : "";
    }

    static void restore(const char* name, const Saved& saved)
    {
        if (saved.present)
            setenv(name, saved.text.c_str(), 1);
        else
            unsetenv(name);
    }

    juce::File home;
    Saved oldHome, oldXdg;
#endif
};

} // namespace vorn::test
