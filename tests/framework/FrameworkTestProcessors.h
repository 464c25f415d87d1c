#pragma once

#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "modulation/WaveRenderQueue.h"

#include "support/MessagePump.h"

namespace lumenara::test
{
    /** A processor of the framework that halves its input, with a name of the caller's choice,
        one parameter of each save scope and an optionally slow scene load. */
    class ScaleProcessor : public InternalPlugin
    {
    public:
        explicit ScaleProcessor (juce::String nameToUse = "Scaler", int channels = 2)
            : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::canonicalChannelSet (channels), true)
                                               .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (channels), true)),
              name (std::move (nameToUse))
        {
            pluginId = 99;
            addParam ("Amount", juce::NormalisableRange<float> (0.0f, 10.0f));
            auto* session = addParam ("SessionOnly", juce::NormalisableRange<float> (0.0f, 10.0f));
            session->saveScope = MidiParam::saveInSessions;
            auto* settings = addParam ("SettingsOnly", juce::NormalisableRange<float> (0.0f, 10.0f));
            settings->saveScope = MidiParam::saveInSettings;
            initParams();
        }

        const juce::String getName() const override { return name; }
        void prepareToPlay_internal (double, int) override {}
        void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.applyGain (scale); }
        juce::Component* createNativeUI() override { return new juce::Component(); }

        void loadScene (juce::ValueTree t) override
        {
            if (sceneLoadDelayMs > 0)
                juce::Thread::sleep (sceneLoadDelayMs);
            sceneValue = t.getProperty ("sceneValue", 0);
            ++scenesLoaded;
        }

        void saveScene (juce::ValueTree t) override { t.setProperty ("sceneValue", sceneValue, nullptr); }

        float scale = 0.5f;
        int sceneValue = 0;
        std::atomic<int> scenesLoaded { 0 };
        int sceneLoadDelayMs = 0;

    private:
        juce::String name;
    };

    /** Forgets every plug-in's stored settings, the files and this process's cache of them, as
        on a machine where no plug-in has run yet. A test whose masters read or write settings
        starts here: the tests of one program share the folders and the cache, and a master
        would otherwise read what an earlier test's master left (an inverted control, a folder
        in the way). Message thread, with no master alive. */
    inline void forgetPerPluginSettings()
    {
        juce::SharedResourcePointer<MySharedData> shared;
        shared->allSettings.removeAllChildren (nullptr);

        for (const auto& e : juce::RangedDirectoryIterator (SharedFolders::getUserFolder ("Settings"), false, "*.settings",
                                                            juce::File::findFilesAndDirectories))
            e.getFile().deleteRecursively();
    }

    /** Pumps until the processor has nothing loading. The bound only ends a load that hangs:
        on a machine shared by many test programs the wave renderer's thread can wait seconds
        for a core, and a test that went on meanwhile would play its LFOs as silence. */
    inline bool waitUntilLoaded (InternalPlugin& p, int timeoutMs = 60000)
    {
        // The wave tables too: until its generators have their tables an effect's LFOs read
        // silence, and two renders of one input would differ.
        return pumpUntil ([&p] { return ! p.isLoading() && ! WaveRenderQueue::hasUnfinishedJobs(); }, timeoutMs);
    }

    inline juce::AudioBuffer<float> constantBuffer (int channels, int n, float v)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), v, n);
        return b;
    }

    /** Runs blocks of the given length of a constant through the processor; returns the last. */
    inline juce::AudioBuffer<float> runBlocks (InternalPlugin& p, int blocks, int n = 441, float v = 1.0f, int channels = 2)
    {
        juce::AudioBuffer<float> b;
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            b = constantBuffer (channels, n, v);
            p.processBlock (b, midi);
        }
        return b;
    }
}
