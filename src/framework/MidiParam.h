#pragma once

#include "AsyncTrigger.h"
#include "BlockRangeConversion.h"
#include "MidiLearner.h"
#include "ParameterValueObject.h"
#include "QuietTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

/** Whether the host takes parameter gestures straight from the block (most hosts). When
    false, gesture begins are posted to the message thread and gesture ends follow once the
    value has rested for 100 ms. Process-wide; the master turns it off for Bitwig Studio. */
extern std::atomic<bool> DawSupportsSyncAutomation;

/** The parameter type of the whole system: a host parameter, a MIDI-learnable control and a
    view of a shared ParameterValueObject, with its scene and settings children.

    Every change of the value goes through updateValue(), from whatever thread; it takes no
    lock. Host notification and, for hosts without synced automation, gesture begins reach
    the host on the message thread. */
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  public juce::Value::Listener,
                  private QuietTimer
{
public:
    /** Where a parameter's scene is saved. */
    enum SaveScope
    {
        saveInScenes = 0,      // presets and host sessions
        saveInSessions = 1,    // host sessions and per-plugin settings
        saveInSettings = 2     // per-plugin settings only
    };

    enum TriggerMode
    {
        continuous = 0,
        toggle = 1,
        momentary = 2
    };

    MidiParam (const juce::String& name, juce::NormalisableRange<float> range);
    MidiParam (const juce::String& name, ParameterValueObject::Ptr value);

    /** A parameter made only to save or load the scene entry named name of a value shared
        elsewhere (a voice's control), then dropped. It listens to nothing, neither the value
        nor its gesture and switch, and tells no host of what it loads (no host holds it, and a
        message to it could reach it as it is dropped), so it may be made and dropped off the
        message thread, where a voice's scene is saved and loaded. */
    struct SceneEntryOnly {};
    MidiParam (const juce::String& name, ParameterValueObject::Ptr value, SceneEntryOnly);
    MidiParam (const juce::String& name, MidiParam& other);
    ~MidiParam() override;

    using MidiLearner::getName;

    //==========================================================================
    ParameterValueObject* getParam() const noexcept { return valueObject.get(); }
    void setParam (ParameterValueObject* value, bool copyRanges);
    void linkToParam (MidiParam* other, bool takeName, bool copyRanges);

    //==========================================================================
    /** The host's normalised value. Final and inline: the audio thread reads it for every
        driven value of every voice each control span. */
    float getValue() const final
    {
        if (valueObject == nullptr)
            return 0.0f;

        const auto n = valueObject->getNormalisedValue();
        return isInverted() ? 1.0f - n : n;
    }
    void setValue (float normalised) override;
    void updateValue (float normalised, bool notify, double time);

    /** The plain value as it plays. Inline: modulators read their settings every span. */
    float getParamValue() const noexcept            { return valueObject != nullptr ? valueObject->getValue() : 0.0f; }
    void setParamValue (float plain);
    float getParamValueProp() const noexcept;
    float quantizeValue (float x) const noexcept;

    bool isEnabled() const;
    void setEnabled (bool);

    /** Host-view conversions with the maximum range of the active quantise mode. */
    float from0to1 (float normalised) const noexcept { return convertFrom0to1 (normalised); }
    float to0to1 (float plain) const noexcept        { return convertTo0to1 (plain); }

    /** from0to1 for the processor's block: the last conversion is kept and given again while
        the value and the range stand still, so that a block costs a parameter nobody moves no
        conversion. Audio thread of the owning processor only. */
    float blockFrom0to1 (float normalised) noexcept;

    //==========================================================================
    juce::NormalisableRange<float>& getCurrentRange();
    juce::NormalisableRange<float>& getMaxRange();
    void setMaxRange (float lo, float hi);
    void setRange (float lo, float hi);
    void setSkewFactor (double skew);
    void setSkewFactorFromMidPoint (double mid);
    float getSkewedValue (float x) const;
    float getUnskewedValue (float x) const;

    juce::String getUnits() const;
    void setUnits (const juce::String&);
    void setDefaultValue (float v, bool isProportion);
    bool isQuantizing() const;
    void setBeatQuant (BeatQuantizations::Beat);
    void setPitchQuant (MusicalScales::Scale);
    void setQKey (int key);
    void setQProps (QuantizeType, juce::NormalisableRange<float>, int key, bool keySelectable);

    //==========================================================================
    void setModValue (float d) noexcept;
    float getModValue() const noexcept;
    float getVisualModValue() const noexcept;
    bool isAutomating() const;

    bool isModulationOn() const noexcept { return modulationOn.load (std::memory_order_relaxed); }
    void setModulationOn (bool b) noexcept
    {
        if (modulationOn.exchange (b) != b)
            ParameterValueObject::modulationLayoutChanged();
    }

    //==========================================================================
    void startGesture();
    void endGesture();
    bool isGesturing() const;

    //==========================================================================
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;
    /** The default in the host's normalised scale: the value the parameter started with when
        its processor took its start values as defaults (what a host's "reset to default" must
        give back), else the stored default. */
    float getDefaultValue() const override;
    /** The default as stored: a linear position in the maximum range. */
    float getDefaultProportion() const;

    /** Whether a host has set this parameter after the host-move clock read `reading`
        (HostParameterMoves), and the normalised value it set last. */
    bool wasSetByHostAfter (std::uint64_t reading, float& normalised) const noexcept;

    /** From now on hosts read the current base value as the default. Message thread, while
        the processor is being built. */
    void takeValueAsHostDefault() noexcept;

    /** Whether hosts are told of the value steps (whole numbers, grids, switches). An LV2 host
        is not: its parameters carry no enumeration, and JUCE's LV2 wrapper would describe the
        steps with points at normalised values under labels of plain ones. */
    void setStepsShownToHost (bool shown) noexcept    { stepsShownToHost = shown; }
    juce::String getText (float normalised, int maximumLength) const override;
    juce::String getCurrentValueAsText() const override;
    float getValueForText (const juce::String&) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return meta; }
    bool isOrientationInverted() const override { return isInverted(); }

    //==========================================================================
    void onMidiMatched (float value, double time) override;
    int getMidiValue() override;

    /** Tells the host of the base value: at once on the message thread or inside a
        ScopedImmediateHostReports on this thread, otherwise through a message. */
    void notifyHost();

    /** Tells the host the base value again, changed or not, the way a change is reported
        from this thread (see setReportsFromBlocks): for a host that hears of values only
        through reports and knows none it was not told. Any thread. */
    void reportAgain() noexcept                        { requestHostReport(); }

    /** Reports wait for the start of the processor's next block, where sendPendingHostReport()
        makes them, instead of going through messages. For a host that hears of values only
        through the plug-in's run (LV2): JUCE's LV2 wrapper drops every report that arrives,
        from whatever thread, while it hands a host's value to any parameter, which a report
        from the message thread cannot rule out. Any thread. */
    void setReportsFromBlocks (bool fromBlocks) noexcept;

    /** Audio thread, at the start of a block: the report waiting for it (see
        setReportsFromBlocks), if any. */
    void sendPendingHostReport();

    /** While one lives, reports made on the thread that made it reach the host before the
        call returns, whatever that thread is. A host hands a state over from a thread of its
        own (in a Linux plug-in that is not the plug-in's message thread) and reads the values
        back, or runs one block to hear of them, as soon as the call returns. */
    struct ScopedImmediateHostReports
    {
        ScopedImmediateHostReports() noexcept;
        ~ScopedImmediateHostReports();
        JUCE_DECLARE_NON_COPYABLE (ScopedImmediateHostReports)
    };

    //==========================================================================
    void saveScene (juce::ValueTree parent);
    void loadScene (juce::ValueTree parent);
    void saveSettings (juce::ValueTree parent);
    void loadSettings (juce::ValueTree parent);

    /** The parameter's child in a scene or settings tree, named by its identifier. */
    juce::Identifier getTreeId() const;

    //==========================================================================
    // The parameter's state as the last scene gave it, with its "value" kept current. None
    // until a scene is loaded (most parameters of an instance never are); loadScene makes the
    // "value" entry, so that a change (some come from the audio thread) only overwrites it and
    // never grows the tree.
    juce::ValueTree paramState;
    bool meta = false;
    juce::StringArray valueTexts;
    bool valueTextsAreValues = false;
    juce::Colour modColour { juce::Colours::white };
    int saveScope = saveInScenes;
    juce::String customPrefix;
    std::atomic<int> midiTriggerMode { continuous };   // the audio thread reads it
    /** Buttons on this parameter draw their icon in a shifted colour while off. */
    bool tintIconWhenOff = false;

    /** Chooses text i of valueTexts (see the class notes of the widget set). */
    void setValueFromText (int index);

private:
    void PVO_Changed (ParameterValueObject&) override;
    void valueChanged (juce::Value&) override;
    void timerCallback() override;
    void listenTo (ParameterValueObject*);
    void stopListening();
    bool isRegistered() const { return getParameterIndex() >= 0; }
    static float wholeIfIntegerOnly (const ParameterValueObject&, float plain) noexcept;
    void keepPlainValueAfterSkewChange();

    ParameterValueObject::Ptr valueObject;
    std::atomic<bool> modulationOn { false };
    std::atomic<juce::uint32> lastChangeMs { 0xffffffffu };
    std::atomic<float> reportedValue { -1.0f };        // the base value the host was last told of
    std::atomic<bool> reportsFromBlocks { false }, reportPending { false };
    std::atomic<float> hostSetValue { 0.0f };           // the normalised value a host set last,
    std::atomic<std::uint64_t> hostSetReading { 0 };    // and the host-move clock's reading then
    float hostDefault = -1.0f;                          // set by takeValueAsHostDefault()
    bool stepsShownToHost = true;
    bool listening = true;                              // false for a SceneEntryOnly parameter: no listening, no host reports

    /** Sends the base value to the host, and remembers it (see isEchoOfReport). */
    void tellHost();

    /** A report made later: in the next block, or in a message (see setReportsFromBlocks). */
    void requestHostReport() noexcept;

    /** Tells the host the base value once more after confirmReportMs. Message thread. */
    void confirmReportLater();
    static constexpr int confirmReportMs = 100;
    bool confirmationPending = false;                   // message thread only
    juce::uint32 confirmationAskedMs = 0;               // message thread only
    bool gestureEndPending = false;                     // message thread only: see timerCallback

    /** Whether a value is one this parameter told the host in the last moments. A VST3 host
        plays what a plug-in reports back to its processor a block or two later, by which
        time a linked copy may have moved on: such an echo is not a move of the host's. */
    bool isEchoOfReport (float normalised) const noexcept;

    struct Report
    {
        std::atomic<float> value { -1.0f };
        std::atomic<juce::uint32> ms { 0 };
    };

    BlockRangeConversion blockConversion;

    std::array<Report, 4> recentReports;
    std::atomic<unsigned int> nextReport { 0 };

    AsyncTrigger hostNotifier { [this] { tellHost(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiParam)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};
