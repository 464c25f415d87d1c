/*
 * Drives one LV2 plug-in through lilv so that tests can exchange events, audio and state with it.
 * The constructor loads the bundle, finds the plug-in, reads its parameters and atom ports, and
 * builds the feature list. An Instance then connects and activates the plug-in; its run() forges a
 * block's events into the control buffer, runs the plug-in and reads the notify buffer back into
 * Reports. The looping runs are built on run(), while states and presets reach the control ports
 * through controlNamed(). Options and features point into the host, and an Instance keeps a
 * reference to it, so the host must outlive its instances.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
    // Owns a collection that lilv hands to the caller. One object must own one collection: a copy
    // would free it twice.
    struct Nodes
    {
        explicit Nodes (LilvNodes* n) : nodes (n) {}
        ~Nodes() { lilv_nodes_free (nodes); }
        LilvNodes* nodes;
    };

    // Owns a single node in the same way, including the temporary URI nodes used as predicates in
    // queries.
    struct Node
    {
        explicit Node (LilvNode* n) : node (n) {}
        ~Node() { lilv_node_free (node); }
        LilvNode* node;
    };

    // Accepts integers as well as floats, because Turtle reads a plain 1 as an integer. A missing
    // node or one of another type gives the fallback.
    float floatOr (const LilvNode* node, float fallback)
    {
        return node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)) ? lilv_node_as_float (node) : fallback;
    }
}

Lv2TestHost::Lv2TestHost (const std::string& bundleDirectory, const std::string& pluginUri, int blockSize)
    : blockLength (blockSize)
{
    world = lilv_world_new();
    // lilv expects a bundle URI to end in a slash, and a file URI needs an absolute path.
    auto bundle = std::filesystem::absolute (bundleDirectory).string() + "/";
    Node bundleUri (lilv_new_file_uri (world, nullptr, bundle.c_str()));
    lilv_world_load_bundle (world, bundleUri.node);

    Node uriNode (uri (pluginUri.c_str()));
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode.node);
    // The ports then stay at UINT32_MAX and foundPlugin() gives false, so an Instance made from
    // this host is not valid.
    if (plugin == nullptr)
        return;

    Node patchWritable (uri (LV2_PATCH__writable)), label (uri (LILV_NS_RDFS "label")), minimum (uri (LV2_CORE__minimum)),
         maximum (uri (LV2_CORE__maximum)), fallback (uri (LV2_CORE__default)), minimumSize (uri (LV2_RESIZE_PORT__minimumSize)),
         control (uri (LV2_CORE__control)), designation (uri (LV2_CORE__designation)), input (uri (LV2_CORE__InputPort)), atomPort (uri (LV2_ATOM__AtomPort));

    Nodes writable (lilv_plugin_get_value (plugin, patchWritable.node));
    LILV_FOREACH (nodes, i, writable.nodes)
    {
        const auto* property = lilv_nodes_get (writable.nodes, i);
        // lilv_world_get returns a node the caller must free. The lambda returns the Node as a
        // temporary, which C++17 builds directly in the caller's variable, so no copy is made and
        // the node is freed once.
        auto get = [&] (const LilvNode* predicate) { return Node (lilv_world_get (world, property, predicate, nullptr)); };
        const auto l = get (label.node), lo = get (minimum.node), hi = get (maximum.node), d = get (fallback.node);
        // The strings are copied here, since the nodes they come from are freed at the end of the
        // pass. A property without a range gets 0 to 1 with default 0.
        parameters.push_back ({ lilv_node_as_uri (property), l.node != nullptr ? lilv_node_as_string (l.node) : "",
                                map (lilv_node_as_uri (property)), floatOr (lo.node, 0.0f), floatOr (hi.node, 1.0f), floatOr (d.node, 0.0f) });
    }

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (! lilv_port_is_a (plugin, port, atomPort.node))
            continue;

        Nodes sizes (lilv_port_get_value (plugin, port, minimumSize.node));
        // 8192 bytes stand in when the port states no minimum size.
        const auto size = (size_t) floatOr (lilv_nodes_get_first (sizes.nodes), 8192.0f);
        Nodes designations (lilv_port_get_value (plugin, port, designation.node));

        // An atom output becomes the notify port without further conditions, so the last one wins.
        // An atom input must also be designated lv2:control; other atom inputs are passed over and
        // stay unconnected.
        if (! lilv_port_is_a (plugin, port, input.node))
        {
            notifyPort = i;
            notifySize = size;
        }
        else if (lilv_nodes_contains (designations.nodes, control.node))
        {
            controlPort = i;
            controlSize = size;
        }
    }

    // The option has room for one sequence size, so the larger port decides: 4096 and 65536 bytes
    // give 65536.
    sequenceSize = (int32_t) std::max (controlSize, notifySize);
    const auto atomInt = map (LV2_ATOM__Int), atomFloat = map (LV2_ATOM__Float);
    // The options hold the addresses of members, not their values, so those members must keep
    // their place as long as the plug-in may read them. The entry of zeros ends the list.
    options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &blockLength },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockLength },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &rate },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    // This takes the address of the options' storage, and featureList below takes the addresses of
    // the features. Each vector must therefore be complete before the next is built, and growing
    // one later would leave dangling pointers.
    features = { { LV2_URID__map, &mapFeatureData },
                 { LV2_URID__unmap, &unmapFeatureData },
                 { LV2_OPTIONS__options, options.data() },
                 { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    for (auto& f : features)
        featureList.push_back (&f);
    // LV2 feature arrays end with a null pointer.
    featureList.push_back (nullptr);
}

Lv2TestHost::~Lv2TestHost()
{
    lilv_world_free (world);
}

LilvNode* Lv2TestHost::uri (const char* text) const
{
    return lilv_new_uri (world, text);
}

// The pointer leads into the parameters vector, which is filled in the constructor and not changed
// afterwards. The first match wins; null means no such label.
const Lv2TestHost::Parameter* Lv2TestHost::parameterLabelled (const std::string& text) const
{
    for (auto& p : parameters)
        if (p.label == text)
            return &p;
    return nullptr;
}

std::string Lv2TestHost::presetLabelled (const std::string& text) const
{
    Node presetClass (uri (LV2_PRESETS__Preset)), label (uri (LILV_NS_RDFS "label"));
    Nodes presets (lilv_plugin_get_related (plugin, presetClass.node));
    LILV_FOREACH (nodes, i, presets.nodes)
    {
        const auto* preset = lilv_nodes_get (presets.nodes, i);
        // A preset's label may live in a file of its own that the bundle's manifest only refers
        // to, so the resource is loaded before the label is asked for. This also leaves the
        // preset's data in the world for loadPreset().
        lilv_world_load_resource (world, preset);
        Node name (lilv_world_get (world, preset, label.node, nullptr));
        if (name.node != nullptr && text == lilv_node_as_string (name.node))
            return lilv_node_as_uri (preset);
    }
    return {};
}

LV2_URID Lv2TestHost::map (const char* text)
{
    const std::lock_guard<std::mutex> lock (uridLock);
    // URIDs count from 1, because 0 is not a valid URID in LV2. The first text gets 1 and is
    // stored at uris[0]. For a known text emplace inserts nothing and yields the existing entry,
    // so uris must grow only when something was added.
    const auto [it, added] = urids.emplace (text, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (text);
    return it->second;
}

LV2_URID Lv2TestHost::mapUri (LV2_URID_Map_Handle host, const char* text)
{
    return static_cast<Lv2TestHost*> (host)->map (text);
}

const char* Lv2TestHost::unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    auto& host = *static_cast<Lv2TestHost*> (handle);
    const std::lock_guard<std::mutex> lock (host.uridLock);
    // The inverse of map(): URID 3 reads uris[2]. Zero and numbers not yet given out yield null.
    return urid >= 1 && urid <= host.uris.size() ? host.uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
Lv2TestHost::Instance::Instance (Lv2TestHost& h)
    : host (h)
{
    // Both atom ports are required, as run() writes one and reads the other. Without them the
    // instance stays null and valid() gives false; check that before running or saving.
    if (host.plugin == nullptr || host.controlPort == UINT32_MAX || host.notifyPort == UINT32_MAX)
        return;

    instance = lilv_plugin_instantiate (host.plugin, host.rate, host.featureList.data());
    if (instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    // Both vectors get their final size before any port is connected, because the plug-in keeps
    // the addresses it is given.
    audio.resize (numPorts);
    controls.resize (numPorts);
    // Rounds up to whole 8-byte words: 8192 bytes give 1025 words, and 8190 give 1024. The sizes
    // the plug-in is told are still the exact port sizes.
    controlIn.resize (host.controlSize / sizeof (uint64_t) + 1);
    notifyOut.resize (host.notifySize / sizeof (uint64_t) + 1);

    Node audioPort (host.uri (LV2_CORE__AudioPort)), controlClass (host.uri (LV2_CORE__ControlPort));
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (host.plugin, minimum.data(), maximum.data(), defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
        if (i == host.controlPort)
            lilv_instance_connect_port (instance, i, controlIn.data());
        else if (i == host.notifyPort)
            lilv_instance_connect_port (instance, i, notifyOut.data());
        else if (lilv_port_is_a (host.plugin, port, audioPort.node))
            lilv_instance_connect_port (instance, i, (audio[i] = std::vector<float> ((size_t) host.blockLength)).data());
        else if (lilv_port_is_a (host.plugin, port, controlClass.node))
            lilv_instance_connect_port (instance, i, &(controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i]));
    }

    lilv_instance_activate (instance);
}

Lv2TestHost::Instance::~Instance()
{
    // An instance that was never created was never activated either, so there is nothing to undo.
    if (instance == nullptr)
        return;

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

Lv2TestHost::Reports Lv2TestHost::Instance::run (bool askForValues, const std::map<LV2_URID, float>& sets, const std::vector<MidiMessage>& midi)
{
    const auto sequence = host.map (LV2_ATOM__Sequence), object = host.map (LV2_ATOM__Object), blank = host.map (LV2_ATOM__Blank),
               urid = host.map (LV2_ATOM__URID), atomFloat = host.map (LV2_ATOM__Float), patchSet = host.map (LV2_PATCH__Set),
               patchGet = host.map (LV2_PATCH__Get), property = host.map (LV2_PATCH__property), value = host.map (LV2_PATCH__value);
    // For a block of 512 frames this is frame 511.
    const auto lastFrame = (int64_t) host.blockLength - 1;

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.mapFeatureData);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlIn.data()), host.controlSize);
    LV2_Atom_Forge_Frame events, message;
    // The events written from here on count towards this sequence until its frame is popped. Unit
    // 0 means that time stamps are in frames.
    lv2_atom_forge_sequence_head (&forge, &events, 0);

    // Events in a sequence must be in time order, so the MIDI at frame 0 is written before the
    // patch messages at the last frame.
    for (const auto& message : midi)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        // This writes just the atom's header; the next call adds the bytes and pads them to 8. A
        // three-byte message thus takes 24 bytes: 8 for the time stamp, 8 for the header, 3 of
        // data and 5 of padding.
        lv2_atom_forge_atom (&forge, (uint32_t) message.size(), host.map (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
    }

    for (const auto& [key, v] : sets)
    {
        lv2_atom_forge_frame_time (&forge, lastFrame);
        lv2_atom_forge_object (&forge, &message, 0, patchSet);
        lv2_atom_forge_key (&forge, property);
        lv2_atom_forge_urid (&forge, key);
        lv2_atom_forge_key (&forge, value);
        lv2_atom_forge_float (&forge, v);
        // The object's frame must be closed before the next event, or that event would be counted
        // as part of this object.
        lv2_atom_forge_pop (&forge, &message);
    }

    // The request follows the sets at the same frame, so a plug-in that reads in order meets the
    // new values first.
    if (askForValues)
    {
        lv2_atom_forge_frame_time (&forge, lastFrame);
        lv2_atom_forge_object (&forge, &message, 0, patchGet);
        lv2_atom_forge_pop (&forge, &message);
    }

    lv2_atom_forge_pop (&forge, &events);

    // The notify port: a chunk as large as the description asks, which the plug-in fills.
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*> (notifyOut.data());
    notify->atom.type = host.map (LV2_ATOM__Chunk);
    // An atom's size leaves out its own 8-byte header: a port of 8192 bytes offers 8184. It is set
    // again before each run because the plug-in overwrites it with what it wrote.
    notify->atom.size = (uint32_t) (host.notifySize - sizeof (LV2_Atom));

    lilv_instance_run (instance, (uint32_t) host.blockLength);

    Reports reports;
    // The vectors of ports that carry no audio are empty and add nothing. The peak is taken before
    // the notify port is judged, so it is reported even when no sequence came back.
    for (const auto& channel : audio)
        for (auto sample : channel)
            reports.peak = std::max (reports.peak, std::abs (sample));

    // The type is still Chunk if the plug-in wrote no sequence, and then there are no events to
    // walk.
    if (notify->atom.type != sequence)
        return reports;

    LV2_ATOM_SEQUENCE_FOREACH (notify, event)
    {
        // Blank is the older type for the same object layout, so both are read.
        if (event->body.type != object && event->body.type != blank)
            continue;

        const auto* obj = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (obj->body.otype != patchSet)
            continue;

        const LV2_Atom* p = nullptr;
        const LV2_Atom* v = nullptr;
        // The zero ends the list of keys. A key the object lacks leaves its pointer null, which
        // counts as unreadable below.
        lv2_atom_object_get (obj, property, &p, value, &v, 0);

        if (p != nullptr && v != nullptr && p->type == urid && v->type == atomFloat)
            reports.values[reinterpret_cast<const LV2_Atom_URID*> (p)->body] = reinterpret_cast<const LV2_Atom_Float*> (v)->body;
        else
            ++reports.unreadable;
    }

    return reports;
}

// Sends nothing itself, so it drains what earlier runs set off. Quiet means a block without a
// patch:Set; audio and other events do not matter.
bool Lv2TestHost::Instance::runUntilQuiet (int maxBlocks)
{
    for (int i = 0; i < maxBlocks; ++i)
    {
        const auto reports = run();
        if (reports.values.empty() && reports.unreadable == 0)
            return true;
    }
    return false;
}

bool Lv2TestHost::Instance::runInRealTimeUntil (const std::function<bool (int, const Reports&)>& done, int timeoutMs,
                                               const std::function<std::vector<MidiMessage> (int)>& midiFor)
{
    // Whole microseconds: 512 frames at 48000 Hz give 10666.
    const auto block = std::chrono::microseconds ((int64_t) host.blockLength * 1000000 / (int64_t) host.rate);
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    auto next = std::chrono::steady_clock::now();

    for (int n = 0; next < giveUpAt; ++n)
    {
        if (done (n, run (false, {}, midiFor != nullptr ? midiFor (n) : std::vector<MidiMessage>())))
            return true;

        // The deadline moves by a fixed step instead of being counted from now, so a late block
        // does not shift those after it. If the deadline has already passed, the sleep returns at
        // once and the loop catches up.
        std::this_thread::sleep_until (next += block);
    }
    return false;
}

// lilv asks the plug-in for its own state and calls portValue() for the control ports. The four
// nulls are directories for files, which are not used here. The returned pointer frees the state
// itself.
Lv2TestHost::States Lv2TestHost::Instance::saveState()
{
    return States (lilv_state_new_from_instance (host.plugin, instance, &host.mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                                 portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.featureList.data()),
                   lilv_state_free);
}

void Lv2TestHost::Instance::restoreState (const LilvState& state)
{
    // Control values arrive through setPortValue() in the buffers the plug-in is connected to, so
    // it sees them at its next run.
    lilv_state_restore (&state, instance, setPortValue, this, 0, host.featureList.data());
}

// The preset's data must already be in the world; presetLabelled() loads it while looking for the
// URI. Without a state to build, nothing is changed and the result is false.
bool Lv2TestHost::Instance::loadPreset (const std::string& presetUri)
{
    Node preset (host.uri (presetUri.c_str()));
    const States state (lilv_state_new_from_world (host.world, &host.mapFeatureData, preset.node), lilv_state_free);
    if (state == nullptr)
        return false;

    restoreState (*state);
    return true;
}

// Gives the address the port is connected to, so writing there changes what the plug-in reads. An
// unknown symbol gives null.
float* Lv2TestHost::Instance::controlNamed (const char* symbol)
{
    Node name (lilv_new_string (host.world, symbol));
    const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, name.node);
    return port != nullptr ? &controls[lilv_port_get_index (host.plugin, port)] : nullptr;
}

const void* Lv2TestHost::Instance::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& instance = *static_cast<Instance*> (self);
    *size = sizeof (float);
    *type = instance.host.map (LV2_ATOM__Float);
    return instance.controlNamed (symbol);
}

void Lv2TestHost::Instance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& instance = *static_cast<Instance*> (self);
    // The value comes untyped, so anything but a float of the right size is ignored and the
    // control keeps its value.
    if (auto* control = instance.controlNamed (symbol); control != nullptr && size == sizeof (float) && type == instance.host.map (LV2_ATOM__Float))
        std::memcpy (control, value, sizeof (float));
}
