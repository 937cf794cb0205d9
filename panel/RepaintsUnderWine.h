#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn
{
/** Windows windows repaint on the display's vertical blank: the framework waits for it on a thread of its own and
    only then hands the window system what needs painting. Wine 8 does not implement that wait, so under Wine (which
    Linux users run Windows plug-ins in, through yabridge and the like) a window would keep its first picture for
    good. While one of these lives under Wine, every window of the program is painted from a timer instead; on
    Windows itself, and on any other system, it does nothing. */
class RepaintsUnderWine : private juce::Timer
{
public:
    RepaintsUnderWine();
    ~RepaintsUnderWine() override;

    /** Whether this Windows program runs under Wine. */
    static bool runningUnderWine();

private:
    void timerCallback() override;
};
} // namespace vorn
