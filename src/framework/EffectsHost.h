#pragma once

#include "ControlGrid.h"
#include "PluginReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The master's chain of effect slots. At the start of each control block the owner hands it
    the MIDI that came since the last one, for the learnt controls (processMidi); each segment
    it hands it the audio (applyEffects): the slots run in series on the same buffer, each
    hosted effect receiving the segment's MIDI and starting its control blocks where the
    owner's start, and the result is blended with the unprocessed audio by "FX Mix" while
    "FX Enable" switches the chain, both ramped over 50 ms a step per frame. The chain saves itself in the owner's scene ("effectsChain") and the slots'
    MIDI maps in its settings ("plugRef" + slot), exposes the hosted effects' parameters
    under control ids (2000 + 50 × slot + parameter) and supplies its views.

    Slots are only ever added, never taken out: unloading empties a slot. The slot array's
    own lock is held only to append, exchange or fetch one slot; every user takes a counted
    reference and calls into the slot after releasing it. */
class EffectsHost : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public ObjectWithParamArray
{
public:
    explicit EffectsHost (InternalPlugin* owner);
    ~EffectsHost() override;

    //==========================================================================
    MidiParam* getControlParameter (int controlId) const override;
    juce::String getControlParameterName (int controlId) const override;
    virtual juce::StringArray getListOfControls();
    virtual juce::Component* createCustomControl (int index);
    virtual void focus() {}
    /** The chain's panels: its mix, its controls, a row per effect. Defined with the views
        (ui/editor/EffectsHostViews.cpp), like getControlComp. Message thread. */
    virtual juce::Array<juce::Component*> buildUIArray();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==========================================================================
    /** Appends an empty slot; false when the calling thread is being stopped. */
    bool addEffect();
    int getNumEffects() const;

    /** Slot index, adding slots until it exists; null for a negative index. */
    PluginReferencer::Ptr getPluginRef (int index);
    juce::AudioPluginInstance* getPlugin (int index) const;
    PluginEffect* getEffect (int index) const;
    PluginEffect* getLastEffect() const;
    int getEffectWithName (const juce::String& name) const;
    int getIndexOfEffect (int uid) const;

    /** Chooses the description for the first slot without a plug-in, adding a slot when all
        are taken. True when a slot took it (the plug-in is built later). */
    bool loadEffect (std::unique_ptr<juce::PluginDescription> description);
    bool loadEffect (int knownListIndex);

    /** Hosts an instance in the first slot without a plug-in, adding one when all are taken. */
    void loadEffect (std::unique_ptr<juce::AudioPluginInstance> instance);

    void removeEffect (PluginEffect* effect);
    void swapEffects (int a, int b);

    void setName (const juce::String& name);
    void setName (const juce::String& name, const juce::String& nameToDisplay);
    juce::String getName() const { return name.toString(); }

    /** Whether a slot's internal effect is still loading; never waits. */
    bool isLoading() const;

    void setFadeSpeed (int numSamples);

    /** The name of the plug-in in a slot when the parameter is one of that slot's (or shares
        its value); empty otherwise. Any thread. */
    juce::String getLoadedPluginNameFor (int slot, const MidiParam* param) const;

    /** Closes the editor windows of every plug-in in the chain. Message thread. */
    void closePluginWindows();

    //==========================================================================
    void prepareToPlay (double sampleRate, int blockSize);
    void setPlayHead (juce::AudioPlayHead*);
    void processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& midiOut);
    void applyEffects (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ControlGrid& ownerGrid);

    /** Whether applying the chain to silence now would leave it silent and change nothing: the
        chain is off and faded out, or it holds no effect and its mix stands still (the mix
        takes its target first, as applyEffects does). Audio thread. */
    bool restsOnSilence();

    /** A slot's effect tells its chain when it comes to host a plug-in (true) and when it
        stops (false), under its own lock, so that the audio thread knows an empty chain
        without visiting its slots. */
    void slotHostingChanged (bool hosts) noexcept;

    //==========================================================================
    void saveEffectsChain (juce::ValueTree ownerScene);

    /** Runs on the owner's load/save thread; stops between slots when it is asked to. */
    void loadEffectsChain (juce::ValueTree ownerScene);

    void saveMap (juce::ValueTree settings);
    void loadMap (juce::ValueTree settings);

    //==========================================================================
    juce::PopupMenu getEffectsAsMenu (int tickedId);

    juce::Array<juce::Component*> getUIArray();
    juce::Component* getControlComp (int index);
    void saveUIState (juce::Array<juce::Component*> views);
    void reloadUIState (juce::Array<juce::Component*> views);
    juce::Component* createControlWithName (const juce::String& controlName);

    //==========================================================================
    /** The mix panel at the first position of the chain's views. */
    class EffectsMixUI : public ColorShiftingComponent
    {
    public:
        void paint (juce::Graphics&) override;
    };

    static constexpr int maxSceneSlots = 12;
    static constexpr int firstControlId = 2000;
    static constexpr int controlIdsPerSlot = 50;

    juce::String displayName;
    MidiParam fxMix { "FX Mix", { 0.0f, 1.0f } };
    MidiParam fxEnable;

private:
    PluginReferencer::Ptr getSlot (int index) const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Value name;
    juce::ValueTree uiState { "UIState" };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain { 0.0f };
    juce::AudioBuffer<float> dryBuffer;
    juce::MidiBuffer effectMidi;
    InternalPlugin* owner;
    std::atomic<int> hostingSlots { 0 };   // slots whose effect hosts a plug-in
    juce::ReferenceCountedArray<PluginReferencer, juce::CriticalSection> slots;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsHost)
    JUCE_DECLARE_NON_COPYABLE (EffectsHost)
};
