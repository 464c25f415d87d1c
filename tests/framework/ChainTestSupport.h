#pragma once

#include "FrameworkTestProcessors.h"

#include "framework/EffectsHost.h"
#include "framework/GainProcessor.h"
#include "framework/InternalPluginType.h"

#include <gtest/gtest.h>

namespace lumenara::test
{
    /** A master that keeps its effects chain in its scene, as the synthesizer does. */
    class ChainMaster : public ScaleProcessor
    {
    public:
        ChainMaster() : ScaleProcessor ("ChainMaster")
        {
            setAsMasterProcessor (true);

            // A master reads its per-plugin settings first and passes blocks through meanwhile.
            waitUntilLoaded (*this);
        }

        void saveScene (juce::ValueTree t) override
        {
            ScaleProcessor::saveScene (t);
            getEffectsHost()->saveEffectsChain (t);
        }

        void loadScene (juce::ValueTree t) override
        {
            ScaleProcessor::loadScene (t);
            getEffectsHost()->loadEffectsChain (t);
        }

        EffectsHost& chain() { return *getEffectsHost(); }
        PluginReferencer& slot (int i) { return *chain().getPluginRef (i); }
    };

    /** The known list's entry of an internal effect. */
    inline juce::PluginDescription nativeEntry (int type)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto& d : shared->knownPluginList.getTypes())
            if (d.category == "Native" && d.uniqueId == type)
                return d;

        ADD_FAILURE() << "no native entry for type " << type;
        return {};
    }

    /** Chooses a plug-in for a slot as a user does and waits until the slot hosts it. */
    inline bool loadInto (PluginReferencer& slot, const juce::PluginDescription& d)
    {
        slot.loadPlugin (d, true);
        return pumpUntil ([&] { return slot.getEffect()->getPluginIdentifier() == d.createIdentifierString(); }, 60000);
    }

    inline GainProcessor* gainIn (PluginReferencer& slot)
    {
        return dynamic_cast<GainProcessor*> (slot.getEffect()->getPlugin());
    }

    /** Restores a master's host state and waits until its load and the slots' reconciliation
        have run. */
    inline void restoreState (InternalPlugin& master, const juce::MemoryBlock& state)
    {
        master.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (waitUntilLoaded (master));
        pumpMessages (100);
    }

    inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock m;
        p.getStateInformation (m);
        return m;
    }

    inline void prepare (InternalPlugin& p, double rate = 44100.0, int block = 441)
    {
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    /** A hosted plug-in that silences what it is given, with as many channels as asked for,
        so a hosted effect's mix can be read off exactly. */
    class Silencer : public juce::AudioPluginInstance
    {
    public:
        explicit Silencer (int channels = 2)
            : juce::AudioPluginInstance (BusesProperties().withInput ("In", juce::AudioChannelSet::canonicalChannelSet (channels), true)
                                                          .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (channels), true))
        {
        }

        void fillInPluginDescription (juce::PluginDescription& d) const override
        {
            d.name = d.descriptiveName = "Silencer";
            d.pluginFormatName = "Test";
            d.fileOrIdentifier = "silencer";
            d.uniqueId = 7007;
        }

        void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
        {
            ++blocks;
            b.clear();
        }

        const juce::String getName() const override { return "Silencer"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        std::atomic<int> blocks { 0 };
    };
}
