#pragma once

#include "framework/InternalPlugin.h"
#include "ui/editor/AP_Editor.h"

#include "support/MessagePump.h"
#include "../style/WidgetTestSupport.h"

namespace lumenara::test
{
    /** A processor of the framework whose own view has a size of the test's choosing, and
        optionally the "miniview" mark of views that can shrink. */
    class ViewProcessor : public InternalPlugin
    {
    public:
        ViewProcessor (juce::String nameToUse, int viewWidth, int viewHeight, bool miniview = false)
            : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
              name (std::move (nameToUse)), width (viewWidth), height (viewHeight), mini (miniview)
        {
            addParam ("Amount", juce::NormalisableRange<float> (0.0f, 10.0f));
            initParams();
        }

        const juce::String getName() const override { return name; }
        void prepareToPlay_internal (double, int) override {}
        void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

        juce::Component* createNativeUI() override
        {
            auto* view = new juce::Component ("native");
            view->setSize (width, height);
            if (mini)
                view->getProperties().set ("miniview", true);
            return view;
        }

        AP_Editor* openEditor() { return dynamic_cast<AP_Editor*> (createEditor()); }

        void loadScene (juce::ValueTree) override
        {
            if (sceneLoadDelayMs > 0)
                juce::Thread::sleep (sceneLoadDelayMs);
        }

        /** Stands in for the service download that a refresh asks for. */
        void refreshPreset() override { ++refreshes; }

        int sceneLoadDelayMs = 0, refreshes = 0;

    private:
        juce::String name;
        int width, height;
        bool mini;
    };

    /** Takes a component's press and release as the mouse would deliver them, so that the
        window's own mouse listeners hear them too. */
    inline void pressAndRelease (juce::Component& c, juce::Point<float> at = { 5.0f, 5.0f })
    {
        c.mouseDown (mouseEvent (c, at, at));
        c.mouseUp (mouseEvent (c, at, at));
    }

    /** The processor's favourites and window settings start from nothing in each test. */
    inline juce::ValueTree freshSettingsFor (const juce::String& name)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        auto settings = shared->getSettingsFor (name);
        settings.removeAllProperties (nullptr);
        return settings;
    }
}
