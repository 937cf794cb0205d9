// Writes the LV2 bundle's description beside its binary: manifest.ttl, dsp.ttl (the plug-in and its ports),
// ui.ttl (the panel) and programs.ttl (the factory programs as presets), all from the parameter table and the
// factory programs, so that the description cannot drift from the code.
//
//   vorn-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME
//
// A file is replaced only once its successor is complete.

#include "engine/ParameterTable.h"
#include "lv2/PortLayout.h"
#include "plugin/FactoryPresets.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
using vorn::kParameterTable;
using vorn::ParameterKind;

// Every subject, group and preset URI in the four files is built from this build-time URI.
const std::string kUri = VORN_LV2_URI;

// Thrown by any writer when the table or file system cannot give a valid description; main prints
// the message and exits with 1, so no partial file replaces a good one.
struct Failure
{
    std::string message;
};

void writeFile(const std::string& path, const std::string& text)
{
    // The text goes to a ".part" file beside the target, and only a complete, flushed file is
    // renamed over it.
    const auto temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // A stream that failed to open also fails here, because operator! checks the fail bit, so
        // both open and write errors throw.
        if (!out.flush())
            throw Failure{"cannot write " + temporary};
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader sees either the
    // old file or the new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw Failure{"cannot replace " + path};
}

/** A number as a Turtle decimal or double, so that every reader takes it as a float (an integer literal would
    reach some hosts as an atom:Int). */
std::string number(double value)
{
    std::ostringstream out;
    // The general format with 7 significant digits: 0.5 gives "0.5", 20000 gives "20000" (then
    // "20000.0"), 12345678 gives "1.234568e+07".
    out.precision(7);
    out << value;
    auto text = out.str();
    // Text holding a point, an exponent or the 'n' of "inf" or "nan" is left as it is; only bare
    // integers get ".0".
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

/** A string as a Turtle literal. */
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const auto c : text)
    {
        // Only the quote and the backslash are escaped; every other character is copied unchanged.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/** A file name as a relative IRI. */
std::string iriOf(const std::string& fileName)
{
    std::string out;
    for (const auto c : fileName)
    {
        // Spaces are the only characters percent-encoded.
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return "<" + out + ">";
}

/** Lower case with hyphens: "Guitar Dub" becomes "guitar-dub", for a preset's URI. */
std::string slugOf(const std::string& name)
{
    std::string slug;
    for (const auto c : name)
    {
        // Runs of non-alphanumeric characters collapse into one hyphen, and leading ones are
        // dropped because the slug is still empty: "Hall (Large)" becomes "hall-large".
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    // Removes the hyphen that a trailing space or symbol leaves behind.
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

/** The unit of a parameter's port, in the units extension's terms; empty when it has none. */
std::string unitOf(const std::string& unit)
{
    // A unit the table uses but this function does not know throws, so a new unit in the table
    // needs a mapping here before the bundle can be written.
    if (unit == "ms")
        return "units:ms";
    if (unit == "Hz")
        return "units:hz";
    if (unit == "%")
        return "units:pc";
    if (unit == "cents")
        return "units:cent";
    if (unit == "dB")
        return "units:db";
    if (unit == "x")
        return "[ a units:Unit ; rdfs:label \"times\" ; units:symbol \"x\" ; units:render \"%.2fx\" ]";
    if (unit.empty())
        return {};
    throw Failure{"no LV2 unit for \"" + unit + "\""};
}

// Every file starts with the full prefix set whether it uses each prefix or not.
const char* const kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                              "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string presetUri(const vorn::FactoryPreset& program)
{
    // Two programs whose names reduce to the same slug would get the same URI; manifest checks for
    // that.
    return "<" + kUri + ":programs/" + slugOf(program.name) + ">";
}

std::string manifest(const std::string& binary)
{
    std::ostringstream out;
    out << kPrefixes;
    // The plug-in and its UI name the same binary; each subject points to the file that describes
    // it further.
    out << "<" << kUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary " << iriOf(binary) << " ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    out << "<" << kUri << vorn::lv2::kUiSuffix << ">\n\ta ui:X11UI ;\n\tlv2:binary " << iriOf(binary)
        << " ;\n\trdfs:seeAlso <ui.ttl> .\n";

    std::set<std::string> uris;
    for (const auto& program : vorn::kFactoryPresets)
    {
        // The set's insert reports false for a URI already seen, so a slug collision stops the
        // whole run.
        if (!uris.insert(presetUri(program)).second)
            throw Failure{"two factory programs share the preset URI " + presetUri(program)};
        // The manifest lists each preset with its label and points to programs.ttl, which holds
        // the port values.
        out << "\n"
            << presetUri(program) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label "
            << quoted(program.name) << " ;\n\trdfs:seeAlso <programs.ttl> .\n";
    }
    return out.str();
}

std::string audioPort(uint32_t index, bool input, int channel)
{
    // Channel 1 is the left side and any other channel the right side.
    const auto side = channel == 1 ? "left" : "right";
    std::ostringstream out;
    // audioPort(kAudioIn1, true, 1) yields symbol "audio_in_1", name "Audio In 1", group input and
    // designation pg:left.
    out << "[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n\t\tlv2:index " << index
        << " ;\n\t\tlv2:symbol \"audio_" << (input ? "in_" : "out_") << channel << "\" ;\n\t\tlv2:name \"Audio "
        << (input ? "In " : "Out ") << channel << "\" ;\n\t\tpg:group <" << kUri << (input ? ":input" : ":output")
        << "> ;\n\t\tlv2:designation pg:" << side << " ;\n\t]";
    return out.str();
}

std::string parameterPort(std::size_t index)
{
    const auto& row = kParameterTable[index];
    std::ostringstream out;
    // The symbol is the table's id, and programs.ttl addresses ports by that same symbol, so the
    // two stay in step.
    out << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << vorn::lv2::portOfParameter(index)
        << " ;\n\t\tlv2:symbol \"" << row.id << "\" ;\n\t\tlv2:name " << quoted(row.name) << " ;\n\t\tlv2:default "
        << number(row.defaultValue) << " ;\n\t\tlv2:minimum " << number(row.minimum) << " ;\n\t\tlv2:maximum "
        << number(row.maximum) << " ;\n";

    switch (row.kind)
    {
    case ParameterKind::toggle:
        out << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
        break;
    case ParameterKind::choice:
    {
        // Labels are split on '|' and numbered from 0 in order: "Off|On|Auto" yields scale points
        // 0.0, 1.0 and 2.0.
        out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint";
        std::istringstream choices(row.choices);
        std::string label;
        for (int value = 0; std::getline(choices, label, '|'); ++value)
            out << (value > 0 ? " ," : "") << " [ rdfs:label " << quoted(label) << " ; rdf:value " << number(value)
                << " ]";
        out << " ;\n";
        break;
    }
    case ParameterKind::number:
        // A step of exactly 1 marks the port integer; another positive step gives the count of
        // steps: range 0 to 1 with step 0.25 gives round(4) + 1 = 5; no step leaves the port
        // continuous.
        if (row.step == 1.0f)
            out << "\t\tlv2:portProperty lv2:integer ;\n";
        else if (row.step > 0.0f)
            out << "\t\tpprop:rangeSteps " << std::lround((row.maximum - row.minimum) / row.step) + 1 << " ;\n";
        break;
    }
    // A parameter without a unit gets no units line.
    if (const auto unit = unitOf(row.unit); !unit.empty())
        out << "\t\tunits:unit " << unit << " ;\n";
    out << "\t]";
    return out.str();
}

/** How the units the ports use are shown, as the units extension describes them: a host reads this from the units
    extension's own bundle, which not every machine has, so the description carries it too. */
const char* const kUnitDescriptions =
    "units:ms rdfs:label \"milliseconds\" ; units:symbol \"ms\" ; "
    "units:render \"%f ms\" .\n"
    "units:hz rdfs:label \"hertz\" ; units:symbol \"Hz\" ; units:render \"%f Hz\" .\n"
    "units:pc rdfs:label \"percent\" ; units:symbol \"%\" ; units:render \"%f%%\" .\n"
    "units:cent rdfs:label \"cents\" ; units:symbol \"ct\" ; units:render \"%f ct\" .\n"
    "units:db rdfs:label \"decibels\" ; units:symbol \"dB\" ; units:render \"%f dB\" .\n"
    "units:frame rdfs:label \"audio frames\" ; units:symbol \"frames\" ; "
    "units:render \"%f frames\" .\n\n";

// Builds the plug-in description: two stereo groups, then the fixed ports (four audio, atom in and
// out, latency, free-wheeling, enabled), then one control port per table row.
std::string dsp()
{
    using namespace vorn::lv2;
    std::ostringstream out;
    out << kPrefixes << kUnitDescriptions;
    // The first letter tells the two groups apart, giving the Input or Output group class and
    // label.
    for (const auto* group : {"input", "output"})
        out << "<" << kUri << ":" << group << ">\n\ta pg:StereoGroup , pg:" << (group[0] == 'i' ? "Input" : "Output")
            << "Group ;\n\tlv2:symbol \"" << group << "\" ;\n\trdfs:label \"" << (group[0] == 'i' ? "Input" : "Output")
            << "\" .\n\n";

    // Name, maintainer, release and version numbers come from build-time definitions.
    out << "<" << kUri << ">\n"
        << "\ta lv2:Plugin , lv2:ReverbPlugin ;\n"
        << "\tdoap:name " << quoted(VORN_PRODUCT_NAME) << " ;\n"
        << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted(VORN_COMPANY_NAME)
        << " ;\n\t\tfoaf:homepage <" << VORN_COMPANY_WEBSITE << "> ;\n\t\tfoaf:mbox <mailto:" << VORN_COMPANY_EMAIL
        << "> ;\n\t] ;\n"
        << "\tdoap:release [ a doap:Version ; doap:revision " << quoted(VORN_VERSION) << " ] ;\n"
        << "\tlv2:minorVersion " << VORN_VERSION_MINOR << " ;\n\tlv2:microVersion " << VORN_VERSION_PATCH << " ;\n"
        << "\tlv2:requiredFeature urid:map ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
        << "\topts:supportedOption bufs:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << kUri << kUiSuffix << "> ;\n"
        << "\tpg:mainInput <" << kUri << ":input> ;\n\tpg:mainOutput <" << kUri << ":output> ;\n"
        << "\tlv2:port " << audioPort(kAudioIn1, true, 1) << " , " << audioPort(kAudioIn2, true, 2) << " , "
        << audioPort(kAudioOut1, false, 1) << " , " << audioPort(kAudioOut2, false, 2) << " , [\n"
        << "\t\ta lv2:InputPort , atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tatom:supports time:Position ;\n\t\tlv2:designation lv2:control ;\n"
        << "\t\tlv2:index " << kEventsIn << " ;\n\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n\t] , [\n"
        << "\t\ta lv2:OutputPort , atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tlv2:index " << kEventsOut << " ;\n\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n"
        << "\t\tlv2:portProperty lv2:connectionOptional ;\n\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:index " << kLatency << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
        << "\t\tlv2:index " << kFreeWheeling << " ;\n\t\tlv2:symbol \"freeWheeling\" ;\n"
        << "\t\tlv2:name \"Free Wheeling\" ;\n\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:index " << kEnabled << " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
        << "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t]";
    // Each parameter port is joined with " , " so all ports form one object list, which the " ."
    // after the loop closes.
    for (std::size_t i = 0; i < vorn::kParameterCount; ++i)
        out << " , " << parameterPort(i);
    out << " .\n";
    return out.str();
}

std::string ui(const std::string& binary)
{
    std::ostringstream out;
    out << kPrefixes;
    // The UI is an X11 UI that requires a parent window, the idle interface and access to the
    // plug-in instance.
    out << "<" << kUri << vorn::lv2::kUiSuffix << ">\n"
        << "\ta ui:X11UI ;\n\tlv2:binary " << iriOf(binary) << " ;\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return out.str();
}

/** A factory program's value of a parameter, as the parameter holds it: within its range. */
float programValue(const vorn::FactoryPreset& program, const vorn::ParameterInfo& row)
{
    // The table row is matched to a factory key by id; the value is then clamped into the row's
    // range, so 1.2 with range 0 to 1 is written as 1.0.
    for (int k = 0; k < vorn::kNumFactoryKeys; ++k)
        if (std::string(vorn::kFactoryKeys[k]) == row.id)
            return std::fmin(std::fmax(program.values[k], row.minimum), row.maximum);
    // A parameter that no factory key covers throws, so a table row added without program values
    // stops the build.
    throw Failure{std::string("the factory programs have no value for ") + row.id};
}

std::string programs()
{
    std::ostringstream out;
    out << kPrefixes;
    // Each preset carries the program's name in its state under the program key and a value for
    // every parameter port, addressed by symbol.
    for (const auto& program : vorn::kFactoryPresets)
    {
        out << presetUri(program) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label "
            << quoted(program.name) << " ;\n\tstate:state [ <" << kUri << vorn::lv2::kProgramSuffix << "> "
            << quoted(program.name) << " ] ;\n\tlv2:port";
        for (std::size_t i = 0; i < vorn::kParameterCount; ++i)
            out << (i > 0 ? " ," : "") << " [ lv2:symbol \"" << kParameterTable[i].id << "\" ; pset:value "
                << number(programValue(program, kParameterTable[i])) << " ]";
        out << " .\n\n";
    }
    return out.str();
}
} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count prints the usage and exits with 2, apart from the exit code 1 of a
    // failed write.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: vorn-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME\n");
        return 2;
    }
    const std::string bundle = argv[1], binary = argv[2];
    // The files are written in order, so a failure leaves the earlier ones already replaced and
    // the later ones untouched.
    try
    {
        writeFile(bundle + "/manifest.ttl", manifest(binary));
        writeFile(bundle + "/dsp.ttl", dsp());
        writeFile(bundle + "/ui.ttl", ui(binary));
        writeFile(bundle + "/programs.ttl", programs());
    }
    catch (const Failure& failure)
    {
        std::fprintf(stderr, "vorn-lv2-ttl: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
