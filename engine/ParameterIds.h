/*
 * Turns parameter names into the identifier strings of kParameterTable while compiling. Each entry
 * of ids passes a quoted name to parameterIndex inside a template argument, so the lookup is a
 * constant expression. checkedParameterId then takes that index, stops the build with a
 * static_assert if it is not below kParameterCount, and returns the table entry's id pointer. No
 * name lookup is left for run time.
 */
#pragma once

#include "engine/ParameterTable.h"

#include <cstddef>

namespace vorn
{
/** The identifier of the parameter at `Index` of the table; an index beyond the table does not compile. */
template <std::size_t Index>
constexpr const char* checkedParameterId() noexcept
{
    // Index is unsigned, so this one comparison covers the whole range: an index at or past
    // kParameterCount fails here, before the read below could go beyond the table.
    static_assert(Index < kParameterCount, "no such parameter");
    // Returns the entry's id pointer itself; no string is built.
    return kParameterTable[Index].id;
}

/** Every parameter's identifier by name, for code that names parameters (the panel): a misspelt name does not
    compile, where a misspelt string would be passed over at run time. */
namespace ids
{
// Each variable is inline constexpr, so every file that includes this header shares one pointer,
// fixed before the program runs. The variable's name and the quoted string match, and a rename of
// the parameter has to change both.
inline constexpr const char* decay = checkedParameterId<parameterIndex("decay")>();
inline constexpr const char* predelay = checkedParameterId<parameterIndex("predelay")>();
inline constexpr const char* size = checkedParameterId<parameterIndex("size")>();
inline constexpr const char* character = checkedParameterId<parameterIndex("character")>();
inline constexpr const char* mix = checkedParameterId<parameterIndex("mix")>();
inline constexpr const char* dryWet = checkedParameterId<parameterIndex("dryWet")>();
inline constexpr const char* vintageConv = checkedParameterId<parameterIndex("vintageConv")>();
inline constexpr const char* delaySync = checkedParameterId<parameterIndex("delaySync")>();
inline constexpr const char* preset = checkedParameterId<parameterIndex("preset")>();
inline constexpr const char* reverbTail = checkedParameterId<parameterIndex("reverbTail")>();
inline constexpr const char* modDepth = checkedParameterId<parameterIndex("modDepth")>();
inline constexpr const char* earlyLevel = checkedParameterId<parameterIndex("earlyLevel")>();
inline constexpr const char* subLevel = checkedParameterId<parameterIndex("subLevel")>();
inline constexpr const char* earlyDelay = checkedParameterId<parameterIndex("earlyDelay")>();
inline constexpr const char* subDelay = checkedParameterId<parameterIndex("subDelay")>();
inline constexpr const char* k1 = checkedParameterId<parameterIndex("k1")>();
inline constexpr const char* k2 = checkedParameterId<parameterIndex("k2")>();
inline constexpr const char* t1 = checkedParameterId<parameterIndex("t1")>();
inline constexpr const char* t2 = checkedParameterId<parameterIndex("t2")>();
inline constexpr const char* effectMode = checkedParameterId<parameterIndex("effectMode")>();
inline constexpr const char* lowCut = checkedParameterId<parameterIndex("lowCut")>();
inline constexpr const char* rtLow = checkedParameterId<parameterIndex("rtLow")>();
inline constexpr const char* rtHigh = checkedParameterId<parameterIndex("rtHigh")>();
inline constexpr const char* outputGain = checkedParameterId<parameterIndex("outputGain")>();
inline constexpr const char* width = checkedParameterId<parameterIndex("width")>();
inline constexpr const char* lfoRate = checkedParameterId<parameterIndex("lfoRate")>();
inline constexpr const char* detune = checkedParameterId<parameterIndex("detune")>();
inline constexpr const char* inputLink = checkedParameterId<parameterIndex("inputLink")>();
inline constexpr const char* lowTilt = checkedParameterId<parameterIndex("lowTilt")>();
inline constexpr const char* highCut = checkedParameterId<parameterIndex("highCut")>();
inline constexpr const char* delayMix = checkedParameterId<parameterIndex("delayMix")>();
inline constexpr const char* pingPong = checkedParameterId<parameterIndex("pingPong")>();
// A parameter added to the table gets no name here by itself: it needs its own line in this list.
inline constexpr const char* routing = checkedParameterId<parameterIndex("routing")>();
} // namespace ids
} // namespace vorn
