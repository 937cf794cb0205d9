/*
 * Loads one LV2 plug-in through lilv and drives it offline for tests. The constructor builds a
 * lilv world, finds the plug-in by URI, offers URID map and unmap, options, bounded block length
 * and worker scheduling, instantiates it, connects each port to storage the host owns and
 * activates it. Callers queue parameter and tempo events and set control inputs, then call run,
 * which packs the events into an input sequence at frame 0, copies audio in, runs the instance,
 * carries out scheduled worker jobs at once and copies audio out. The map, unmap and state
 * callbacks share one name list, so a URID always names the same string. State goes out and in
 * through lilv state files, lilv presets or the plug-in's own state interface into a string map.
 */
#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorn
{

namespace
{
// Capacity in bytes of the atom sequence built for the plug-in's event input and offered for its
// event output; run leaves out queued events that would not fit.
constexpr size_t kEventBufferBytes = 1 << 16;

/** A node that frees itself. */
struct NodeDeleter
{
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// Frees a node list, so the lists from lilv_plugin_get_related and lilv_port_get_value are
// released on every return path.
struct NodesDeleter
{
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

/** The one value of a property of a subject, as a number, or the fallback when the description has none. */
float numberOf(LilvWorld* world, const LilvNode* subject, const LilvNode* property, float fallback)
{
    const Node value{lilv_world_get(world, subject, property, nullptr)};
    // Only float or integer literals count; a string value, for instance, gives the fallback just
    // as a missing one does.
    if (value == nullptr || !(lilv_node_is_float(value.get()) || lilv_node_is_int(value.get())))
        return fallback;
    return lilv_node_as_float(value.get());
}

std::string textOf(LilvWorld* world, const LilvNode* subject, const LilvNode* property)
{
    const Node value{lilv_world_get(world, subject, property, nullptr)};
    // A missing value and an empty one both come back as the empty string.
    return value != nullptr ? lilv_node_as_string(value.get()) : "";
}

/** Appends one atom (header and body), padded to 8 bytes, to a byte list. */
void appendAtom(std::vector<unsigned char>& out, const LV2_Atom* atom)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(atom);
    const size_t total = sizeof(LV2_Atom) + atom->size;
    out.insert(out.end(), bytes, bytes + total);
    // Pads to the next multiple of 8, as events in a sequence must be: a 12-byte body gives 8 + 12
    // = 20 bytes, 20 % 8 = 4, so 4 zero bytes follow for 24; a 16-byte body gives 24 and no
    // padding.
    out.resize(out.size() + ((8 - total % 8) % 8), 0);
}
} // namespace

// maxBlock is at least 1, so a zero or negative block size still gives one-frame buffers.
Lv2Host::Lv2Host(const std::string& pluginUri, const std::string& bundlePath, double sampleRate, int maxBlockSize)
    : uri(pluginUri), maxBlock(std::max(1, maxBlockSize))
{
    world = lilv_world_new();
    if (bundlePath.empty())
    {
        // With no bundle given, every bundle lilv finds on the LV2 search path is loaded.
        lilv_world_load_all(world);
    }
    else
    {
        auto dir = bundlePath;
        // bundlePath is not empty here, so back() is valid; the slash makes the file URI name the
        // directory itself.
        if (dir.back() != '/')
            dir += '/';
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, dir.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }

    LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr)
    {
        // Construction stops with plugin null and instance null; the other methods check these and
        // do nothing or return empty.
        errorText = "no LV2 plug-in with URI " + uri;
        return;
    }

    sequenceType = map(LV2_ATOM__Sequence);
    chunkType = map(LV2_ATOM__Chunk);
    maxBlockOption = maxBlock;
    sampleRateOption = float(sampleRate);
    // The options list ends with the all-zero entry; its values are members the entries point at.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), map(LV2_ATOM__Int),
         &maxBlockOption},
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), map(LV2_ATOM__Int),
         &minBlockOption},
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_PARAMETERS__sampleRate), sizeof(float), map(LV2_ATOM__Float),
         &sampleRateOption},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapF{LV2_URID__map, &mapFeature};
    const LV2_Feature unmapF{LV2_URID__unmap, &unmapFeature};
    const LV2_Feature optionsF{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    // This feature carries no data; run keeps its promise by clamping every call to maxBlock
    // frames.
    const LV2_Feature boundedF{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // Work the plug-in schedules is only recorded by scheduleWork; runScheduledWork performs it
    // after each run.
    const LV2_Feature scheduleF{LV2_WORKER__schedule, &scheduleFeature};
    const LV2_Feature* features[] = {&mapF, &unmapF, &optionsF, &boundedF, &scheduleF, nullptr};

    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(numPorts, 0.0f);
    // Only defaults are read here; the minimum and maximum outputs are not wanted.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    controlValues.assign(numPorts, 0.0f);

    instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (instance == nullptr)
    {
        errorText = "cannot instantiate " + uri;
        return;
    }

    // Null when the plug-in has no worker interface; runScheduledWork then returns at once.
    worker =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);

    // Both event buffers are sized before any port is connected so their addresses stay fixed;
    // every atom input shares eventIn and every atom output shares eventOut.
    eventIn.assign(kEventBufferBytes / 8, 0);
    eventOut.assign(kEventBufferBytes / 8, 0);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool isInput = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            auto& list = isInput ? audioInputs : audioOutputs;
            list.push_back({i, std::vector<float>(size_t(maxBlock), 0.0f)});
            lilv_instance_connect_port(instance, i, list.back().buffer.data());
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            // A port with no default yields NaN, which becomes 0.
            controlValues[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            if (isInput)
                controlInputBySymbol[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
            // controlValues was sized to numPorts before the loop and is never resized, so this
            // address stays valid.
            lilv_instance_connect_port(instance, i, &controlValues[i]);
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            lilv_instance_connect_port(instance, i, isInput ? eventIn.data() : eventOut.data());
        }
        else
        {
            // Ports of any other kind are explicitly left unconnected.
            lilv_instance_connect_port(instance, i, nullptr);
        }
    }
    // Audio buffers moved while the lists grew: connect them again at their final addresses.
    for (auto* list : {&audioInputs, &audioOutputs})
        for (auto& port : *list)
            lilv_instance_connect_port(instance, port.index, port.buffer.data());

    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);

    // Activated only once every port is connected.
    lilv_instance_activate(instance);
}

Lv2Host::~Lv2Host()
{
    // instance is null when construction stopped early; the world exists in every case.
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_world_free(world);
}

// Ids are positions in nameByUrid, so unmapping is an index lookup; a name seen before gets its
// first id back.
LV2_URID Lv2Host::map(const char* name)
{
    const auto found = uridByName.find(name);
    if (found != uridByName.end())
        return found->second;
    const auto urid = LV2_URID(nameByUrid.size());
    nameByUrid.emplace_back(name);
    uridByName.emplace(name, urid);
    return urid;
}

LV2_URID Lv2Host::mapCallback(LV2_URID_Map_Handle handle, const char* name)
{
    return static_cast<Lv2Host*>(handle)->map(name);
}

const char* Lv2Host::unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& names = static_cast<Lv2Host*>(handle)->nameByUrid;
    // Ids of 0 or past the list give null.
    return urid > 0 && urid < names.size() ? names[urid].c_str() : nullptr;
}

LV2_Worker_Status Lv2Host::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the plug-in may reuse its buffer once this returns.
    static_cast<Lv2Host*>(handle)->scheduled.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2Host::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Responses are collected the same way and handed back only after all jobs have run.
    static_cast<Lv2Host*>(handle)->responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void Lv2Host::runScheduledWork()
{
    if (worker == nullptr)
        return;
    // The list is taken out and emptied before the loop so anything added while jobs run lands in
    // a fresh list instead of the one being walked.
    auto jobs = std::move(scheduled);
    scheduled.clear();
    for (const auto& job : jobs)
        worker->work(lilv_instance_get_handle(instance), &Lv2Host::respond, this, uint32_t(job.size()), job.data());
    auto answers = std::move(responses);
    responses.clear();
    for (const auto& answer : answers)
        worker->work_response(lilv_instance_get_handle(instance), uint32_t(answer.size()), answer.data());
    // end_run is optional in the worker interface, so it is called only when present.
    if (worker->end_run != nullptr)
        worker->end_run(lilv_instance_get_handle(instance));
}

bool Lv2Host::setControlPort(const std::string& symbol, float value)
{
    const auto found = controlInputBySymbol.find(symbol);
    if (found == controlInputBySymbol.end())
        return false;
    // The port is connected to this slot, so the plug-in sees the value on its next run.
    controlValues[found->second] = value;
    return true;
}

// Forges one patch:Set object whose property is the URID of the plug-in URI, a colon and id (URI
// urn:x with id gain gives urn:x:gain) and whose value is a float; 256 aligned bytes hold one such
// object.
void Lv2Host::queueParameter(const std::string& id, float value)
{
    alignas(8) unsigned char scratch[256];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &mapFeature);
    lv2_atom_forge_set_buffer(&forge, scratch, sizeof scratch);
    LV2_Atom_Forge_Frame frame;
    const auto ref = lv2_atom_forge_object(&forge, &frame, 0, map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, map((uri + ":" + id).c_str()));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &frame);
    // The object is copied out of the scratch buffer, which ends with this call.
    appendAtom(pendingEvents, lv2_atom_forge_deref(&forge, ref));
}

// A time:Position object with the tempo and a speed of 1, so the plug-in sees a rolling transport.
void Lv2Host::queueTempo(double beatsPerMinute)
{
    alignas(8) unsigned char scratch[256];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &mapFeature);
    lv2_atom_forge_set_buffer(&forge, scratch, sizeof scratch);
    LV2_Atom_Forge_Frame frame;
    const auto ref = lv2_atom_forge_object(&forge, &frame, 0, map(LV2_TIME__Position));
    lv2_atom_forge_key(&forge, map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge, float(beatsPerMinute));
    lv2_atom_forge_key(&forge, map(LV2_TIME__speed));
    lv2_atom_forge_float(&forge, 1.0f);
    lv2_atom_forge_pop(&forge, &frame);
    appendAtom(pendingEvents, lv2_atom_forge_deref(&forge, ref));
}

void Lv2Host::run(const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numFrames)
{
    if (instance == nullptr || numFrames <= 0)
        return;
    // With maxBlock 512, a call for 2000 frames processes 512; the rest of the caller's buffers is
    // left untouched.
    numFrames = std::min(numFrames, maxBlock);

    // Input sequence: every queued event at frame 0.
    auto* bytes = reinterpret_cast<unsigned char*>(eventIn.data());
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(bytes);
    sequence->atom.type = sequenceType;
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    // Events start after the sequence header, the atom header plus the unit and pad fields.
    size_t offset = sizeof(LV2_Atom_Sequence);
    for (size_t pos = 0; pos < pendingEvents.size();)
    {
        const auto* atom = reinterpret_cast<const LV2_Atom*>(pendingEvents.data() + pos);
        const size_t atomBytes = sizeof(LV2_Atom) + atom->size;
        const size_t padded = atomBytes + (8 - atomBytes % 8) % 8;
        // Each event takes its 8-byte frame time plus the padded atom, 32 bytes for a 24-byte
        // atom; the first event that would overflow ends the loop and it and all later ones are
        // dropped, since the queue is cleared below.
        if (offset + sizeof(int64_t) + padded > kEventBufferBytes)
            break;
        const int64_t frames = 0;
        std::memcpy(bytes + offset, &frames, sizeof frames);
        std::memcpy(bytes + offset + sizeof frames, atom, atomBytes);
        offset += sizeof frames + padded;
        pos += padded;
    }
    pendingEvents.clear();
    // An atom's size counts its body only, so the 8-byte header is left out.
    sequence->atom.size = uint32_t(offset - sizeof(LV2_Atom));

    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventOut.data());
    // The output is offered as a Chunk whose size is all the room after the header, which is how
    // much the plug-in may write.
    out->atom.type = chunkType;
    out->atom.size = uint32_t(kEventBufferBytes - sizeof(LV2_Atom));

    for (size_t i = 0; i < audioInputs.size(); ++i)
    {
        // With no inputs every port gets silence; with fewer inputs than ports the last is reused,
        // so one mono input feeds both ports of a stereo plug-in; a null entry also gives silence.
        const float* source = inputs.empty() ? nullptr : inputs[std::min(i, inputs.size() - 1)];
        auto& buffer = audioInputs[i].buffer;
        if (source != nullptr)
            std::copy(source, source + numFrames, buffer.begin());
        else
            std::fill(buffer.begin(), buffer.begin() + numFrames, 0.0f);
    }

    lilv_instance_run(instance, uint32_t(numFrames));
    // Work scheduled during this run is done before run returns, so its responses reach the
    // plug-in at once.
    runScheduledWork();

    // Only as many outputs as both sides have are filled; extra caller buffers are left as they
    // were.
    for (size_t i = 0; i < outputs.size() && i < audioOutputs.size(); ++i)
        std::copy(audioOutputs[i].buffer.begin(), audioOutputs[i].buffer.begin() + numFrames, outputs[i]);
}

std::vector<Lv2ControlPort> Lv2Host::describeControlPorts() const
{
    std::vector<Lv2ControlPort> result;
    if (plugin == nullptr)
        return result;

    const Node controlClass{lilv_new_uri(world, LILV_URI_CONTROL_PORT)};
    const Node inputClass{lilv_new_uri(world, LILV_URI_INPUT_PORT)};
    const Node integer{lilv_new_uri(world, LV2_CORE__integer)};
    const Node enumeration{lilv_new_uri(world, LV2_CORE__enumeration)};
    const Node toggled{lilv_new_uri(world, LV2_CORE__toggled)};
    const Node notOnGui{lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#notOnGUI")};
    const Node unitProperty{lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit")};

    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(numPorts), maximum(numPorts), defaults(numPorts);
    // One call fills the ranges of every port, indexed by port number.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        // Only ports that are both control and input are described.
        if (!lilv_port_is_a(plugin, port, controlClass.get()) || !lilv_port_is_a(plugin, port, inputClass.get()))
            continue;
        Lv2ControlPort description;
        description.index = i;
        description.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const Node name{lilv_port_get_name(plugin, port)};
        description.name = name != nullptr ? lilv_node_as_string(name.get()) : "";
        description.minimum = minimum[i];
        description.maximum = maximum[i];
        description.defaultValue = defaults[i];
        description.integer = lilv_port_has_property(plugin, port, integer.get());
        description.enumeration = lilv_port_has_property(plugin, port, enumeration.get());
        description.toggled = lilv_port_has_property(plugin, port, toggled.get());
        description.hidden = lilv_port_has_property(plugin, port, notOnGui.get());
        const Nodes units{lilv_port_get_value(plugin, port, unitProperty.get())};
        // Only the first unit value is used, and only when it is a URI.
        if (units != nullptr && lilv_nodes_size(units.get()) > 0 && lilv_node_is_uri(lilv_nodes_get_first(units.get())))
            description.unit = lilv_node_as_uri(lilv_nodes_get_first(units.get()));

        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH(scale_points, j, points)
        {
            const auto* point = lilv_scale_points_get(points, j);
            description.namedValues.push_back({lilv_node_as_string(lilv_scale_point_get_label(point)),
                                               lilv_node_as_float(lilv_scale_point_get_value(point))});
        }
        lilv_scale_points_free(points);
        // Named values are sorted ascending by value whatever order the description lists them in.
        std::sort(description.namedValues.begin(), description.namedValues.end(),
                  [](const auto& a, const auto& b) { return a.value < b.value; });
        result.push_back(std::move(description));
    }
    return result;
}

bool Lv2Host::setControlPortAt(uint32_t index, float value)
{
    // A linear search of the symbol map; an index that is not a control input gives false.
    for (const auto& [symbol, port] : controlInputBySymbol)
        if (port == index)
        {
            controlValues[index] = value;
            return true;
        }
    return false;
}

float Lv2Host::controlPort(const std::string& symbol) const
{
    const auto found = controlInputBySymbol.find(symbol);
    // An unknown symbol gives NaN.
    return found != controlInputBySymbol.end() ? controlValues[found->second] : std::nanf("");
}

// lilv calls this while saving state with port values: each control input symbol gets its current
// float, anything else size and type 0 and null.
const void* Lv2Host::portValue(const char* symbol, void* handle, uint32_t* size, uint32_t* type)
{
    auto& host = *static_cast<Lv2Host*>(handle);
    const auto found = host.controlInputBySymbol.find(symbol);
    if (found == host.controlInputBySymbol.end())
    {
        *size = *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = host.map(LV2_ATOM__Float);
    return &host.controlValues[found->second];
}

// Float, double and 32-bit integer values are accepted and stored as floats; values of any other
// type or size are ignored.
void Lv2Host::setPortValue(const char* symbol, void* handle, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<Lv2Host*>(handle);
    if (type == host.map(LV2_ATOM__Float) && size == sizeof(float))
        host.setControlPort(symbol, *static_cast<const float*>(value));
    else if (type == host.map(LV2_ATOM__Double) && size == sizeof(double))
        host.setControlPort(symbol, float(*static_cast<const double*>(value)));
    else if (type == host.map(LV2_ATOM__Int) && size == sizeof(int32_t))
        host.setControlPort(symbol, float(*static_cast<const int32_t*>(value)));
}

bool Lv2Host::saveStateTo(const std::string& folder, bool withPortValues)
{
    if (instance == nullptr)
        return false;
    // With withPortValues false no port callback is passed, so only the plug-in's own properties
    // are captured; files it writes go under folder.
    LilvState* state = lilv_state_new_from_instance(plugin, instance, &mapFeature, nullptr, nullptr, nullptr,
                                                    folder.c_str(), withPortValues ? &Lv2Host::portValue : nullptr,
                                                    this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (state == nullptr)
        return false;
    // Writes folder/state.ttl; lilv_state_save returns 0 on success.
    const auto saved = lilv_state_save(world, &mapFeature, &unmapFeature, state, nullptr, folder.c_str(), "state.ttl");
    lilv_state_free(state);
    return saved == 0;
}

bool Lv2Host::restore(LilvState* state)
{
    if (state == nullptr || instance == nullptr)
        return false;
    const LV2_Feature mapF{LV2_URID__map, &mapFeature};
    const LV2_Feature* features[] = {&mapF, nullptr};
    // State is restored with only the map feature and flags 0; port values come back through
    // setPortValue.
    lilv_state_restore(state, instance, &Lv2Host::setPortValue, this, 0, features);
    lilv_state_free(state);
    return true;
}

bool Lv2Host::restoreStateFrom(const std::string& stateFile)
{
    return restore(lilv_state_new_from_file(world, &mapFeature, nullptr, stateFile.c_str()));
}

std::vector<std::string> Lv2Host::presetLabels()
{
    std::vector<std::string> labels;
    if (plugin == nullptr)
        return labels;
    const Node presetClass{lilv_new_uri(world, LV2_PRESETS__Preset)};
    // Presets are told apart by their rdfs label.
    const Node label{lilv_new_uri(world, LILV_NS_RDFS "label")};
    const Nodes presets{lilv_plugin_get_related(plugin, presetClass.get())};
    LILV_FOREACH(nodes, i, presets.get())
    {
        const auto* preset = lilv_nodes_get(presets.get(), i);
        // A preset's description is loaded first so its label is known to the world.
        lilv_world_load_resource(world, preset);
        labels.push_back(textOf(world, preset, label.get()));
    }
    return labels;
}

bool Lv2Host::loadPreset(const std::string& wanted)
{
    if (plugin == nullptr)
        return false;
    const Node presetClass{lilv_new_uri(world, LV2_PRESETS__Preset)};
    const Node label{lilv_new_uri(world, LILV_NS_RDFS "label")};
    const Nodes presets{lilv_plugin_get_related(plugin, presetClass.get())};
    LILV_FOREACH(nodes, i, presets.get())
    {
        const auto* preset = lilv_nodes_get(presets.get(), i);
        lilv_world_load_resource(world, preset);
        // The first preset whose label matches is restored; later ones with the same label are
        // never reached.
        if (textOf(world, preset, label.get()) == wanted)
            return restore(lilv_state_new_from_world(world, &mapFeature, preset));
    }
    return false;
}

// Records one property under its URI name, with a trailing NUL stripped from strings; a key with
// no name gives an error, and the flags are ignored.
LV2_State_Status Lv2Host::storeProperty(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                        uint32_t type, uint32_t)
{
    auto& host = *static_cast<Lv2Host*>(handle);
    const auto* bytes = static_cast<const char*>(value);
    std::string stored(bytes, bytes + size);
    if (type == host.map(LV2_ATOM__String) && !stored.empty() && stored.back() == '\0')
        stored.pop_back();
    if (key == 0 || key >= host.nameByUrid.size())
        return LV2_STATE_ERR_UNKNOWN;
    host.storedState[host.nameByUrid[key]] = std::move(stored);
    return LV2_STATE_SUCCESS;
}

std::map<std::string, std::string> Lv2Host::saveState()
{
    // Results gather in storedState through storeProperty; it is emptied first so no earlier
    // call's entries remain.
    storedState.clear();
    if (instance == nullptr)
        return {};
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (state == nullptr)
        return {};
    const LV2_Feature mapF{LV2_URID__map, &mapFeature};
    const LV2_Feature* features[] = {&mapF, nullptr};
    state->save(lilv_instance_get_handle(instance), &Lv2Host::storeProperty, this,
                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    // Hands back the collected map and leaves storedState empty.
    return std::exchange(storedState, {});
}

} // namespace vorn
