/*
 * Checks once whether the program runs under Wine, by looking for Wine's version export in ntdll.
 * Only then does it run a 60 Hz timer that makes each window paint what is pending. On other
 * systems the timer never starts.
 */
#include "panel/RepaintsUnderWine.h"

#if JUCE_WINDOWS
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vorn
{
namespace
{
constexpr int kRepaintsPerSecond = 60;
} // namespace

bool RepaintsUnderWine::runningUnderWine()
{
#if JUCE_WINDOWS
    // Wine's own ntdll exports its version; Windows' does not.
    static const bool underWine = []
    {
        const auto ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
#else
    return false;
#endif
}

RepaintsUnderWine::RepaintsUnderWine()
{
    if (runningUnderWine())
        startTimerHz(kRepaintsPerSecond);
}

RepaintsUnderWine::~RepaintsUnderWine()
{
    stopTimer();
}

void RepaintsUnderWine::timerCallback()
{
    // Walks the peers from the last down, skipping any index that yields no peer.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer(i))
            peer->performAnyPendingRepaintsNow();
}
} // namespace vorn
