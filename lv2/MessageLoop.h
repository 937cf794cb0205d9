#pragma once

#include <memory>

namespace vorn::lv2
{
/** The framework's message loop inside a host, one per process as the framework's own plug-in wrappers keep it:
    a thread of its own while plug-in instances live and no UI is open, the host's UI thread (driven by its idle
    calls) while a UI is. Timers, the parameter store's updates and the panel run on it. */
class InstanceMessageThread
{
public:
    InstanceMessageThread();
    ~InstanceMessageThread();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

/** Held while a UI lives: the calling thread (the host's UI thread) becomes the message thread, and the thread of
    its own pauses until the last UI is gone. */
class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();

    /** Delivers every message waiting; the host calls this through the UI's idle interface. */
    void processPendingEvents();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};
} // namespace vorn::lv2
