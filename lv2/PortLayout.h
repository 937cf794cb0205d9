#pragma once

#include "engine/ParameterTable.h"

#include <cstddef>
#include <cstdint>

namespace vorn::lv2
{
/** The plug-in's LV2 ports by index. The first nine keep the indices and symbols of the bundle the framework's
    wrapper used to build, so that hosts find a session's connections where they were; the parameters follow, one
    control port each, in the order of the parameter table. */
enum PortIndex : uint32_t
{
    kAudioIn1 = 0,
    kAudioIn2,
    kAudioOut1,
    kAudioOut2,
    kEventsIn,  // the host's time:Position events, for the tempo of synced delays
    kEventsOut, // an empty sequence: kept so that the indices after it stay where they were
    kLatency,
    kFreeWheeling,
    kEnabled,
    kFirstParameterPort
};

inline constexpr uint32_t kPortCount = kFirstParameterPort + uint32_t(kParameterCount);

/** The control port of the parameter at `index` of the table. */
constexpr uint32_t portOfParameter(std::size_t index) noexcept
{
    return kFirstParameterPort + uint32_t(index);
}

/** The table index of a control port's parameter; kParameterCount for a port that carries none. */
constexpr std::size_t parameterOfPort(uint32_t port) noexcept
{
    return port >= kFirstParameterPort && port < kPortCount ? std::size_t(port - kFirstParameterPort) : kParameterCount;
}

/** Names in the plug-in's description and its saved state, below the plug-in's URI. */
inline constexpr const char* kUiSuffix = ":UI";
inline constexpr const char* kStateSuffix = ":StateString";  // the state blob, base64, as the earlier bundle kept it
inline constexpr const char* kPortsSuffix = ":controlPorts"; // present in state saved alongside the control ports
inline constexpr const char* kProgramSuffix = ":program";    // in a factory program's preset: the program's name
} // namespace vorn::lv2
