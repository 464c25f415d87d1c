// The LV2 plug-in's entry points: JUCE's LV2 plug-in and editor (whose own entry points the
// build renames juce_lv2_descriptor and juce_lv2ui_descriptor), each instance answering a
// host's patch:Get with every parameter's value, which JUCE's wrapper leaves unanswered.
//
// An instance the host holds is an Lv2Instance around JUCE's: the host's calls pass through to
// JUCE's with JUCE's handle, and so do the state interface's and, when the host gives the
// editor access to the instance, the editor's. JUCE's instance ends on the plug-in's message
// thread, where every call the processor left for that thread runs: none of them can run while
// the processor is taken apart, as one could when it ended on the host's thread.

#include "Lv2MessageThreadHold.h"
#include "Lv2PatchGetWatch.h"

#include "synth/LumenaraSynthAP.h"
#include "synth/PluginFactory.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);

namespace
{
    /** One instance as the host holds it: JUCE's, the synthesizer JUCE made for it and the
        watch on the host's control port. Made and ended on the host's thread. */
    struct Lv2Instance
    {
        std::unique_ptr<Lv2MessageThreadHold> messageThread;
        LV2_Handle juce;
        LumenaraSynthAP& synth;
        uint32_t controlPort;
        Lv2PatchGetWatch patchGets;
    };

    const LV2_Descriptor& juceDescriptor()
    {
        return *juce_lv2_descriptor (0);
    }

    LV2_Handle juceHandleOf (LV2_Handle instance) noexcept
    {
        return static_cast<Lv2Instance*> (instance)->juce;
    }

    const LV2_URID_Map* mapIn (const LV2_Feature* const* features) noexcept
    {
        for (auto* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
                return static_cast<const LV2_URID_Map*> ((*f)->data);
        return nullptr;
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
    {
        const auto* map = mapIn (features);
        auto messageThread = std::make_unique<Lv2MessageThreadHold>();
        takeSynthMadeOnThisThread();   // (none made before this call may be taken for its own)

        auto* juce = juceDescriptor().instantiate (&juceDescriptor(), rate, bundle, features);
        auto* synth = takeSynthMadeOnThisThread();
        if (juce == nullptr || synth == nullptr || map == nullptr)
        {
            if (juce != nullptr)
                juceDescriptor().cleanup (juce);
            return nullptr;
        }

        // JUCE's wrapper numbers the audio inputs, then the audio outputs, then the control port.
        const auto controlPort = (uint32_t) (synth->getTotalNumInputChannels() + synth->getTotalNumOutputChannels());
        return new Lv2Instance { std::move (messageThread), juce, *synth, controlPort, Lv2PatchGetWatch (*map, juceDescriptor().URI) };
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        auto& instance = *static_cast<Lv2Instance*> (handle);
        if (port == instance.controlPort)
            instance.patchGets.connect (data);
        juceDescriptor().connect_port (instance.juce, port, data);
    }

    void run (LV2_Handle handle, uint32_t numFrames)
    {
        auto& instance = *static_cast<Lv2Instance*> (handle);

        // Every value is reported in the block this run makes, so the replies follow at once.
        if (instance.patchGets.hostAsked())
            instance.synth.reportValuesToLv2Host();

        juceDescriptor().run (instance.juce, numFrames);
    }

    void activate (LV2_Handle handle)    { if (auto* f = juceDescriptor().activate)   f (juceHandleOf (handle)); }
    void deactivate (LV2_Handle handle)  { if (auto* f = juceDescriptor().deactivate) f (juceHandleOf (handle)); }

    void cleanup (LV2_Handle handle)
    {
        auto* instance = static_cast<Lv2Instance*> (handle);
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* juceHandle) -> void*
        {
            juceDescriptor().cleanup (juceHandle);
            return nullptr;
        }, instance->juce);

        delete instance;
    }

    const LV2_State_Interface* juceState()
    {
        return static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface state
        {
            [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle s, uint32_t flags, const LV2_Feature* const* features)
            {
                return juceState()->save (juceHandleOf (h), store, s, flags, features);
            },
            [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle s, uint32_t flags, const LV2_Feature* const* features)
            {
                return juceState()->restore (juceHandleOf (h), retrieve, s, flags, features);
            }
        };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return juceState() != nullptr ? &state : nullptr;

        return juceDescriptor().extension_data (uri);
    }

    /** JUCE's editor, given access to JUCE's instance where the host gives it the one it holds. */
    LV2UI_Handle instantiateEditor (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                                    LV2UI_Write_Function write, LV2UI_Controller controller,
                                    LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        std::vector<LV2_Feature> given;
        for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        {
            given.push_back (**f);
            if (std::strcmp ((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*f)->data != nullptr)
                given.back().data = juceHandleOf ((*f)->data);
        }

        std::vector<const LV2_Feature*> list;
        for (auto& f : given)
            list.push_back (&f);
        list.push_back (nullptr);

        const auto* juceEditor = juce_lv2ui_descriptor (0);
        return juceEditor->instantiate (juceEditor, pluginUri, bundle, write, controller, widget, list.data());
    }
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || juce_lv2_descriptor (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor { juceDescriptor().URI, instantiate, connectPort, activate, run,
                                             deactivate, cleanup, extensionData };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juceEditor = juce_lv2ui_descriptor (0);
    if (index != 0 || juceEditor == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor { juceEditor->URI, instantiateEditor, juceEditor->cleanup,
                                               juceEditor->port_event, juceEditor->extension_data };
    return &descriptor;
}
