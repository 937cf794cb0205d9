// The framework's helper for plug-in message threads on Linux names its X11 window system, which its GUI header
// declares only with the X headers; this file alone reads them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// After the modules it needs, which say which platform this is.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace vorn::lv2
{
struct InstanceMessageThread::Shared
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

InstanceMessageThread::InstanceMessageThread() : shared(std::make_unique<Shared>()) {}
InstanceMessageThread::~InstanceMessageThread() = default;

struct HostDrivenMessageLoop::Shared
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessageLoop::HostDrivenMessageLoop() : shared(std::make_unique<Shared>()) {}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;

void HostDrivenMessageLoop::processPendingEvents()
{
    shared->loop->processPendingEvents();
}
} // namespace vorn::lv2
