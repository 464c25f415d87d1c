#pragma once

#include "DoubledFrames.h"
#include "OversampledReads.h"
#include "OversampledSum.h"
#include "ZL_SamplerSound.h"
#include "dsp/CubicHermiteReader.h"
#include "dsp/HalfBandDecimator.h"

/** Plays one region inside a sampler voice: keeps the read position in the region's stretch
    (in internal 96 kHz frames), follows the region's loop, applies its fades, its key-
    crossfade gain, its volume and its pan, and reads the region's sample at the pitch the
    voice asks for.

    A block is rendered in passes over the whole block rather than sample by sample: first
    every read position, then the values there, then the step down to the output rate. The
    values are read at twice the output rate from the sample's band-limited copy that holds
    nothing above what twice the output rate can carry, by cubic interpolation, and a half-band
    filter brings them down to the output rate: whatever the pitch, what rises above the
    output's Nyquist limit is filtered away rather than folded back into the audible band. A
    copy read slowly (at its root, or below) is first doubled in rate by the same half-band
    filter, so that the interpolation does not dull what lies near its Nyquist limit. With the anti-alias filtering switched off the sample's own
    frames are read once per output frame, by linear interpolation.

    A held pitch is read ahead: a piece whose steps are all the step of the piece before reads
    the frames of the next pieces at that step too (up to readAheadFrames of them), and the
    next pieces that hold the step only hand on what lies ready, so the fixed work of a read
    (positions, loop, copy, fades, bounds) is paid once for several pieces. Reads are a matter
    of the positions alone, and positions of the running sum of the steps, so what was read
    ahead is what those pieces would have read. Whatever changes what the next frames read
    drops the reads ahead, and the position goes back to the first frame not yet played: a
    step that changes, a loop that ends, a restart, a switch of the filtering.

    A voice owns a few of these as its slots and gives all of them the same per-frame
    playback steps each block. Only the audio thread starts, plays and resets a slot. */
class PlayingSound
{
public:
    /** The region's own pitch ratio is limited to six octaves either way (the voice limits
        its own step the same way). Root keys and transposes come from the instrument file. */
    static constexpr double minPitchRatio = 1.0 / 64.0;
    static constexpr double maxPitchRatio = 64.0;

    /** The most internal frames one output frame may advance, whatever the voice's and the
        region's pitch together ask for. */
    static constexpr float maxStep = 256.0f;

    /** The most frames a held pitch is read past the piece that plays: with a voice's 32-frame
        pieces, one read in eight pieces. A short loop cuts every read where it turns back, so
        the fewer reads, the fewer cuts; longer runs would make a block that reads for all the
        pieces after it cost more still, for a few per cent less in all. */
    static constexpr int readAheadFrames = 224;

    PlayingSound() = default;

    /** Allocates everything a block of up to maxBlockFrames frames needs; longer blocks are
        played in pieces. A prepared slot never allocates while it plays; an unprepared one
        grows to the largest block met. Not on the audio thread. */
    void prepare (int maxBlockFrames);

    /** Starts the slot on a region at note; does nothing for an empty or unbuilt region. */
    void startSound (ZL_SamplerSound::Ptr sound, int note);

    /** Adds one block into the first frames of both channels of out. steps holds one step per
        output frame: internal frames to advance, before the region's own pitch ratio. At most
        out.getNumSamples() frames are played. */
    void buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out);

    /** The same, but the anti-aliased reads go into sum, which the caller brings down to the
        output rate once for all its slots (begin() it first, for up to out's frames); reads
        without the anti-alias filtering are added into out as before. stepsEven says the
        caller knows every step is the same (a held pitch); false leaves the slot to look. */
    void buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out, OversampledSum& sum,
                         bool stepsEven = false);

    /** Begins a control span whose largest step (before the region's pitch ratio) is
        largestStep. What a piece would otherwise settle from its own frames is settled here,
        once a span, so that a span played in pieces of any length reads the same as one
        played whole: whether the stretch is over (its last reads have left the filter) and
        which copy of the sample the reads take. A slot never told of spans settles both
        per piece, and plays on past its end adding silence. Audio thread. */
    void beginSpan (float largestStep) noexcept;

    /** Lets the slot take what `other` (a slot that plays before it in the same voice) has
        done already rather than do it again: a voice's regions over one sample often read the
        same frames. A slot read slowly reads the frames other has doubled (a doubled frame
        depends on the sample alone); and where other has just read the same positions of the
        same stretch of the sample, the same way, the slot takes its values. other must
        outlive the slot's reads; nullptr for none. */
    void readDoubledFramesOf (const PlayingSound* other) noexcept  { doubledBefore = other; }

    /** Frees the slot. */
    void resetSound (int = 0) noexcept;

    /** Ends the loop of a sustain-looped region: the slot plays on to the end of its stretch. */
    void stopLooping() noexcept                        { dropReadAhead(); looping = false; }

    /** Switches the anti-alias filtering (on by default). Off, the sample's own frames are read
        once per output frame: cheaper, and what rises above the output's Nyquist limit folds. */
    void setUseAntiAliasFilters (bool shouldFilter) noexcept;

    bool isActive() const noexcept                     { return active; }
    bool isLooping() const noexcept                    { return looping; }
    bool holdsSound() const noexcept                   { return sound != nullptr; }
    const ZL_SamplerSound::Ptr& getSound() const noexcept { return sound; }
    int getNote() const noexcept                       { return note; }
    double getPitchRatio() const noexcept              { return pitchRatio; }

    /** The read position of the next frame to play in the region's stretch, in internal frames. */
    double getPosition() const noexcept                { return aheadFrames > 0 ? framePositions[aheadIndex] : position; }

    /** The output frames by which the anti-aliased read lags the position (the half-band
        filter's delay at the output rate). */
    static constexpr int latencyFrames = HalfBandDecimator::evenHistory;

private:
    static constexpr int evenHistory = HalfBandDecimator::evenHistory;

    /** Where a piece reads: the lowest and highest position of its reads, and whether its
        positions climb without a loop turning them back. */
    struct Span
    {
        double lowest = 0.0, highest = 0.0, largestStep = 0.0;
        bool climbing = true;
    };

    /** What reads are made from: two channels of frames, and how positions of the stretch
        map onto them. */
    struct Source
    {
        const float* left = nullptr;
        const float* right = nullptr;
        const std::int16_t* leftIntegers = nullptr;   // set instead of left and right for
        const std::int16_t* rightIntegers = nullptr;  // 16-bit frames
        int last = -1;               // the last frame
        double framesPerInternal = 1.0;
        double origin = 0.0;         // the stretch's start, in internal frames
        double shift = 0.0;          // frames of the copy before the first one held: a read at
                                     // q is at (origin + q) x framesPerInternal - shift
    };

    /** A copy read at no more than this many of its frames per read is read at twice its own
        rate (doubled on the fly): short interpolators dull what lies near a copy's Nyquist
        limit, and twice over it lies far from it. */
    static constexpr double doubleBelowFramesPerRead = 0.7;

    void ensureCapacity (int frames);
    void buildInto (const juce::Array<float>& steps, juce::AudioBuffer<float>& out, OversampledSum* sum, bool stepsEven);
    bool holdsFramesFor (const float* steps, int numFrames) noexcept;
    int playPiece (const float* steps, int numFrames, juce::AudioBuffer<float>& out, int outStart, OversampledSum* sum,
                   bool stepsEven) noexcept;
    void readRun (const float* steps, int numFrames, bool stepsAreEven, int at) noexcept;
    int aheadFor (float step, int numFrames) const noexcept;
    void dropReadAhead() noexcept;
    Span advancePositions (const float* steps, int numFrames, bool stepsAreEven, bool twoReadsPerFrame, double* frames,
                           double* halves, int& framesCovered) noexcept;
    int chooseLevel (double largestStep, int readsPerFrame) noexcept;
    bool takeReadsBefore (int from, int count, double largestStep, int level, const Span& span, float* const (&to)[4]) const noexcept;
    const Source& levelSource (int level) noexcept;
    bool doubleSource (const Span& span, Source& source, int mostFrames) noexcept;

    using Run = CubicHermiteReader::Run;

    /** Reads the source at the frames' own positions and at the ones half a step on, pair by
        pair, by cubic interpolation; or, with no positions in halves, at the frames' own
        positions alone, by linear interpolation (the reads without the anti-alias filtering). */
    void readValues (Run frames, Run halves, int count, const Source& source, const Span& span) noexcept;

    template <typename Frame>
    void readFrames (Run frames, Run halves, int count, const Frame* l, const Frame* r, float scale, const Source& source,
                     const Span& span) noexcept;

    /** Reads from..to - 1 of run one by one, each checked: silent outside the region, its
        points held inside the source; by cubic interpolation, or linear. */
    template <typename Frame>
    void readChecked (const Run& run, int from, int to, const Frame* l, const Frame* r, float gain, const Source& source,
                      bool cubic) const noexcept;

    bool active = false;
    ZL_SamplerSound::Ptr sound;

    // What the region's copies look like to a read, worked out as each level is first read;
    // and the level last chosen, with the step it was chosen for.
    std::array<Source, SampleData::maxLevels> sources;
    std::uint32_t knownSources = 0;
    double levelChosenFor = -1.0;
    int chosenLevel = 0;
    double position = 0.0;
    bool looping = false;
    int note = 0;
    double pitchRatio = 1.0;
    bool framesHeld = true;   // every frame the region reads is in (see ZL_SamplerSound::holdsAllFrames)
    float regionGain = 1.0f;   // the region's key crossfade for the note, times its volume
    bool antiAlias = true;

    // Output frames played since the stretch ended: once the half-band filter holds nothing
    // but silence, the slot has nothing left to add.
    int framesSinceEnd = 0;
    bool stretchOver = false;   // as it stood when the span began (see beginSpan)
    double spanLargestStep = -1.0;   // the span's largest step with the pitch ratio; below 0 before any span

    // Frames read past those played: their positions start at framePositions[aheadIndex], and
    // position is where the reads go on after them. The step of the last piece played, as bits.
    int aheadFrames = 0, aheadIndex = 0;
    std::uint32_t lastStep = 0xffffffffu;

    // Work storage for one piece and the frames read ahead: the read positions of each frame
    // and half a step on, and per channel the reads of each phase, behind the filter's history
    // of that phase. capacity is the most frames of one piece.
    int capacity = 0;
    juce::HeapBlock<double> framePositions, halfStepPositions;
    OversampledReads reads;

    // The sample's own frames at twice their rate, for slow reads, and the slot whose doubled
    // frames and reads are looked at first (see readDoubledFramesOf).
    DoubledFrames doubled;
    const PlayingSound* doubledBefore = nullptr;

    // The last run read (see readRun), for the slot after this one: its positions are those in
    // framePositions and halfStepPositions from the first, its reads of both phases lie from
    // `reads` on. frames is 0 while there is none, or once the reads are overwritten or moved.
    // Every stretch of it read the copy at level, chosen for largestStep (doubled where that
    // asks for it).
    struct LastRun
    {
        const float* reads[4] = {};
        int frames = 0, level = 0;
        double largestStep = -1.0;
    };

    LastRun lastRun;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayingSound)
};
