#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace juce
{
// The framework's own step of its message loop (juce_events, Linux and Windows); modal loops are off, so the
// tests run the queue with it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);

#if JUCE_WINDOWS
extern HWND juce_messageWindowHandle;
#endif
} // namespace juce

namespace vorn_test
{
namespace
{
/** The framework's queue on Windows holds its messages itself and posts its message window one wake-up when the
    first lands in an empty queue. Under Wine, with the machine loaded, that wake-up is at times lost: the window's
    queue is empty while the framework's holds messages, and every later post, finding it not empty, sends none.
    Sending the wake-up again (the framework's own message, which delivers whatever is queued) gets them going. */
void wakeTheQueue()
{
#if JUCE_WINDOWS
    constexpr UINT frameworkWakeUp = WM_USER + 123; // juce_win32_Messaging.cpp, JUCE 7.0.5
    PostMessage(juce::juce_messageWindowHandle, frameworkWakeUp, 0, 0);
#endif
}
} // namespace

void pumpMessages()
{
    // Draining until the system queue looks empty is not enough (see wakeTheQueue): a marker posted last and waited
    // for makes sure everything posted before it has run.
    auto markerRan = std::make_shared<std::atomic<bool>>(false);
    if (!juce::MessageManager::callAsync([markerRan] { *markerRan = true; }))
        *markerRan = true; // no message loop to post to

    const auto start = juce::Time::getMillisecondCounter();
    auto lastWakeUp = start;

    while (!*markerRan && juce::Time::getMillisecondCounter() - start < 10000)
    {
        if (juce::dispatchNextMessageOnSystemQueue(true))
            continue;

        juce::Thread::sleep(1);

        if (juce::Time::getMillisecondCounter() - lastWakeUp > 20)
        {
            wakeTheQueue();
            lastWakeUp = juce::Time::getMillisecondCounter();
        }
    }

    // What the delivered messages posted in turn.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages();
        juce::Thread::sleep(5);
    }

    return true;
}
} // namespace vorn_test
