/*
 * Loads one plug-in bundle through lilv, finds plug-ins in it by URI, and runs an instance of one
 * with its ports connected to memory. Lv2World owns the lilv world, and the LilvPlugin pointers it
 * hands out belong to that world, so it must outlive each Lv2Instance made from them. The
 * instance's constructor connects every port but the audio ones to its controls vector, and run
 * connects the audio ports to the caller's buffers. Callers check isValid first, then activate,
 * run and deactivate.
 */
#include "Lv2Host.h"

#include <cmath>
#include <stdexcept>

namespace
{
// Owns a lilv node for one scope, so early returns free it too. Copying is deleted because two
// owners would free the same node twice. The pointer may be null, which lilv_node_free accepts.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};
} // namespace

Lv2World::Lv2World (const std::string& bundleFolder) : world (lilv_world_new())
{
    // The specifications only, from the system: a copy of the plug-in installed for the user
    // would describe the same URIs.
    const Node systemPath (lilv_new_string (world, "/usr/lib/lv2"));
    // load_all searches the path as it stands when called, so the option has to be set first.
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, systemPath.node);
    lilv_world_load_all (world);

    auto folder = bundleFolder;
    // A bundle's URI ends in a slash, against which the files inside it are resolved: "/tmp/x.lv2"
    // becomes "/tmp/x.lv2/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
    lilv_world_load_bundle (world, bundle);
}

Lv2World::~Lv2World()
{
    // The node was made in the world, so it is freed while the world still exists.
    lilv_node_free (bundle);
    lilv_world_free (world);
}

const LilvPlugin* Lv2World::plugin (const std::string& uri) const
{
    const Node node (lilv_new_uri (world, uri.c_str()));
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node.node);

    // The two URIs must match exactly, final slash included, which the constructor has seen to.
    if (found == nullptr || ! lilv_node_equals (lilv_plugin_get_bundle_uri (found), bundle))
        return nullptr;

    return found;
}

std::vector<std::string> Lv2World::requiredFeatures (const std::string& uri) const
{
    std::vector<std::string> uris;

    // An unknown URI gives an empty list, the same as a plug-in that requires nothing.
    if (const auto* found = plugin (uri))
    {
        auto* features = lilv_plugin_get_required_features (found);

        LILV_FOREACH (nodes, i, features)
            uris.emplace_back (lilv_node_as_uri (lilv_nodes_get (features, i)));

        // Unlike the plug-in, this list is the caller's to free. The strings were copied into uris
        // before.
        lilv_nodes_free (features);
    }

    return uris;
}

Lv2Instance::Lv2Instance (const Lv2World& world, const LilvPlugin* pluginToUse, double sampleRate,
                          const LV2_Feature* const* features)
    : plugin (pluginToUse)
{
    // LV2 features are an array ended by null, so offering none takes an array that holds just the
    // terminator.
    static const LV2_Feature* const noFeatures[] = { nullptr };

    if (plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (plugin, sampleRate, features != nullptr ? features : noFeatures);

    if (instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized before any port is connected and not resized after: the plug-in keeps pointers into
    // this vector, and a reallocation would leave them dangling.
    controls.assign (numPorts, 0.0f);
    // NAN marks a value the plug-in's description leaves out; the loop below puts a usable number
    // in its place.
    std::vector<float> minima (numPorts, NAN), maxima (numPorts, NAN), defaults (numPorts, NAN);
    lilv_plugin_get_port_ranges_float (plugin, minima.data(), maxima.data(), defaults.data());

    const Node audio (lilv_new_uri (world.get(), LILV_URI_AUDIO_PORT));
    const Node input (lilv_new_uri (world.get(), LILV_URI_INPUT_PORT));
    const Node control (lilv_new_uri (world.get(), LILV_URI_CONTROL_PORT));
    const Node toggled (lilv_new_uri (world.get(), LV2_CORE__toggled));
    const Node enabled (lilv_new_uri (world.get(), LV2_CORE__enabled));
    const auto* enablingPort = lilv_plugin_get_port_by_designation (plugin, input.node, enabled.node);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const auto isInput = lilv_port_is_a (plugin, port, input.node);

        if (lilv_port_is_a (plugin, port, audio.node))
        {
            (isInput ? audioInputs : audioOutputs).push_back (i);
            // Audio ports stay unconnected until run, which is given their buffers.
            continue;
        }

        controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
        lilv_instance_connect_port (instance, i, &controls[i]);

        if (! lilv_port_is_a (plugin, port, control.node))
            continue;

        // The name is a new node to be freed, hence the Node; the symbol belongs to the port and
        // must not be freed.
        const Node name (lilv_port_get_name (plugin, port));
        Lv2ControlPort description;
        description.index = i;
        description.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        description.name = name.node != nullptr ? lilv_node_as_string (name.node) : description.symbol;
        description.minimum = std::isnan (minima[i]) ? 0.0f : minima[i];
        description.maximum = std::isnan (maxima[i]) ? 1.0f : maxima[i];
        description.defaultValue = controls[i];
        description.isInput = isInput;
        description.toggled = lilv_port_has_property (plugin, port, toggled.node);
        // Ports are compared by address. With no designated port enablingPort is null, and this is
        // false for each port.
        description.enablesPlugin = port == enablingPort;
        controlPorts.push_back (description);
    }
}

Lv2Instance::~Lv2Instance()
{
    if (instance == nullptr)
        return;

    // LV2 pairs each activate with a deactivate before cleanup, so an instance left active is
    // stopped first.
    if (active)
        lilv_instance_deactivate (instance);

    lilv_instance_free (instance);
}

std::string Lv2Instance::getName() const
{
    const Node name (lilv_plugin_get_name (plugin));
    return name.node != nullptr ? lilv_node_as_string (name.node) : std::string();
}

uint32_t Lv2Instance::port (const std::string& symbol) const
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin);

    for (uint32_t i = 0; i < numPorts; ++i)
        if (symbol == lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i))))
            return i;

    throw std::out_of_range ("no port " + symbol);
}

void Lv2Instance::setControl (const std::string& symbol, float value)
{
    controls.at (port (symbol)) = value;
}

float Lv2Instance::control (const std::string& symbol) const
{
    return controls.at (port (symbol));
}

void Lv2Instance::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

void Lv2Instance::deactivate()
{
    lilv_instance_deactivate (instance);
    active = false;
}

void Lv2Instance::run (const float* const* in, float* const* out, uint32_t frames)
{
    // Channels follow the audio ports in index order, whatever lies between them: with audio
    // inputs at ports 0 and 3, in[1] goes to port 3. The caller must supply getNumAudioInputs()
    // pointers, and likewise for the outputs. The cast is needed because connect_port takes a
    // plain pointer for both directions.
    for (size_t c = 0; c < audioInputs.size(); ++c)
        lilv_instance_connect_port (instance, audioInputs[c], const_cast<float*> (in[c]));

    for (size_t c = 0; c < audioOutputs.size(); ++c)
        lilv_instance_connect_port (instance, audioOutputs[c], out[c]);

    lilv_instance_run (instance, frames);
}
