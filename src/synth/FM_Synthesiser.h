#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <utility>

class LumenaraSynthAP;
class Sampler_MPEInstrument;
class ZL_SamplerSound;
class ZL_SamplerVoice;

/** The synthesizer's note allocator over JUCE's MPE synthesiser. It does no synthesis of its
    own: a new note takes a voice (a free one, else one stolen) and starts on it every region
    of the loaded instrument that answers to the note and its velocity (layering), or else the
    nearest region; successive notes alternate in the stereo spread; in mono playing every
    note goes to the first voice, gliding from the note before.

    MIDI events take effect at their own frames, whatever the block's length: a block is cut
    at every event.

    Runs on the audio thread inside the synthesizer's block, which holds the voices' lock
    around renderNextBlock(). Choosing and stealing voices allocates nothing: the steal
    candidates live in storage reserved when voices are added.
    The voices belong to the synthesizer's voice pool; this only points at them. */
class FM_Synthesiser : public juce::MPESynthesiser
{
public:
    FM_Synthesiser (LumenaraSynthAP& owner, Sampler_MPEInstrument& instrument);
    ~FM_Synthesiser() override;

    void handleMidiEvent (const juce::MidiMessage&) override;
    void handleProgramChange (int, int) override {}

    /** Empties the voice list without deleting the voices (the pool owns them). */
    void clearVoicesWithoutDeleting();

    /** Appends a voice of the pool, without taking ownership. */
    void addPoolVoice (ZL_SamplerVoice* voice);

    /** The lock the rendering holds; whoever changes voices holds it too. */
    juce::CriticalSection& getVoicesLock() noexcept    { return voicesLock; }

    ZL_SamplerVoice* getSamplerVoice (int index) const;

    /** Whether any voice plays a note; the caller holds the voices' lock (the block does). */
    bool isAnyVoiceActive() const noexcept;

    /** Whether a span without events would leave every voice as it is and add nothing: no
        voice plays, is mid-span or has a tail left to play out. The caller holds the voices'
        lock. A yes is kept (see isKnownAtRest) until a note starts or the voice list changes:
        nothing else wakes a voice at rest. */
    bool isAtRest() noexcept;

    /** Whether isAtRest() said yes and nothing has woken a voice since: the audio thread asks
        this every segment, without the voices' lock and without visiting the voices. */
    bool isKnownAtRest() const noexcept
    {
        return ! eventSinceTailChoice && knownAtRest.load (std::memory_order_acquire);
    }

    /** Which side the next note of a spread goes to: true gives the left. */
    bool spreadToggle = true;

    /** Where the next block rendered starts within its control block (the synthesizer's
        grid, see ControlGrid): the voices do their control work on that grid. */
    void setControlGridOffset (int offset) noexcept    { gridOffset = offset; }

    /** Whether a voice rendered since the last call (and so wrote its values into the
        parameters it shares); the answer starts over. */
    bool takeVoicesRendered() noexcept                 { return std::exchange (voicesRendered, false); }

protected:
    /** Renders the active voices, each on the control grid; while none is active, the voice
        triggered last plays out its tail (its fade ring, its filter ringing out). */
    void renderNextSubBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples) override;
    using juce::MPESynthesiser::renderNextSubBlock;

    void noteAdded (juce::MPENote newNote) override;
    void notePressureChanged (juce::MPENote changedNote) override;
    void notePitchbendChanged (juce::MPENote changedNote) override;
    void noteTimbreChanged (juce::MPENote changedNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const override;

private:
    void startPoly (juce::MPENote note);
    void startMono (juce::MPENote note);

    /** Starts on the voice every eligible region that applies to the note, else the nearest
        eligible one: a region is eligible when the note-on velocity (1 to 127, as MIDI gives
        it) lies in its velocity range. Returns whether any region started. */
    bool startRegions (ZL_SamplerVoice& voice, int note, int velocity, bool skipUnbuilt);

    /** Starts one region on the voice. Rendered offline, a region whose frames are still being
        decoded is decoded first, so that a render never depends on how fast that went. */
    void startSound (ZL_SamplerVoice& voice, ZL_SamplerSound* sound, int note);
    void spread (ZL_SamplerVoice& voice);

    LumenaraSynthAP& owner;
    Sampler_MPEInstrument& mpeInstrument;

    // Steal candidates, oldest first; reserved for every voice so stealing never allocates.
    mutable juce::Array<juce::MPESynthesiserVoice*> stealCandidates;

    int gridOffset = 0;
    bool voicesRendered = false;
    bool tailPlays = false, eventSinceTailChoice = false;

    // Set by isAtRest(), cleared where a voice may wake: a note starting (the audio thread) or
    // the voice list changing (any thread); always under the voices' lock.
    std::atomic<bool> knownAtRest { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FM_Synthesiser)
};
