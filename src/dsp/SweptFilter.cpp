#include "SweptFilter.h"

#include "framework/Tolerance.h"
#include "framework/globals.h"

namespace SweptFilterDetail
{
    // Shapes whose stages multiply their resonance, so the usable Q shrinks with the order.
    bool resonanceAddsUp (int type) noexcept
    {
        return type == FilterBand::lowPass || type == FilterBand::highPass
            || type == FilterBand::lowShelf || type == FilterBand::highShelf;
    }

    bool shapeUsesGain (int type) noexcept
    {
        return type >= FilterBand::lowShelf;
    }
}

SweptFilter::SweptFilter()
{
    filterBand.enabled = true;
    filterBand.set = true;
    filterBand.filterType = FilterBand::lowPass;
    filterBand.order = 1;
}

SweptFilter::~SweptFilter()
{
    // Before the owner's broadcaster, which the pending call would use, is gone.
    responseChanged.cancel();
}

std::unique_ptr<MidiParam> SweptFilter::createParameter (Control control)
{
    std::unique_ptr<MidiParam> p;

    switch (control)
    {
        case Control::frequency:
            p = std::make_unique<MidiParam> ("Freq", SpectrumRange::frequencyRange());
            p->setUnits ("Hz");
            p->setDefaultValue (0.5f, true);
            p->setParamValue (8000.1f);
            break;

        case Control::resonance:
            p = std::make_unique<MidiParam> ("Res", juce::NormalisableRange<float> (0.01f, 10.0f));
            p->setSkewFactorFromMidPoint (2.0);
            p->setDefaultValue (0.5f, true);
            p->setParamValue (1.0f);
            break;

        case Control::gain:
            p = std::make_unique<MidiParam> ("Gain", juce::NormalisableRange<float> (-24.0f, 24.0f));
            p->setUnits ("dB");
            p->setSkewFactorFromMidPoint (-6.0);
            p->setDefaultValue (0.0f, false);
            p->setParamValue (0.0f);
            break;
    }

    return p;
}

void SweptFilter::attachParameters (MidiParam& frequency, MidiParam& resonance, MidiParam& gain) noexcept
{
    freqParam = &frequency;
    resParam = &resonance;
    bandGainParam = &gain;
}

float SweptFilter::sharedRate() const noexcept
{
    return (float) shared->getSampleRate();
}

//==============================================================================
void SweptFilter::setFilterType (int type)
{
    if (! FilterBand::isValidFilterType (type))   // a scene's stray value: the filter stays as it is
        return;

    filterBand.filterType = type;
    rebuildFilter();
    getChangeBroadcaster().sendChangeMessage();
}

void SweptFilter::setFilterOrder (int order)
{
    if (! FilterBand::isValidOrder (order))
        return;

    filterBand.order = order;
    rebuildFilter();
    getChangeBroadcaster().sendChangeMessage();
}

void SweptFilter::rebuildFilter()
{
    if (sharedRate() <= 0.0f || resParam == nullptr)
        return;

    auto type = filterBand.filterType.load();
    if (! FilterBand::isValidFilterType (type))
        filterBand.filterType = type = FilterBand::lowPass;

    const auto stages = FilterBand::validOrder (filterBand.order);
    const auto upper = SweptFilterDetail::resonanceAddsUp (type) ? 12.0f / (float) stages : 12.0f;
    highestQ = upper;

    // A range a host has fixed stays as it is (setMaxRange does nothing then), and so does a
    // value within it.
    resParam->setMaxRange (0.1f, upper);
    const auto& range = resParam->getMaxRange();
    const auto q = resParam->getParamValue();
    if (q < range.start || q > range.end)
        resParam->setParamValue (juce::jlimit (range.start, range.end, q));

    bandGainParam->setEnabled (SweptFilterDetail::shapeUsesGain (type));
    moveFilter();
}

void SweptFilter::moveFilter()
{
    const juce::ScopedLock sl (filterBand.bandLock);
    designFromSmoothed();
}

bool SweptFilter::designCoefficients (FilterBand::Coefficients& filter, FilterBand::Coefficients& allPass) const noexcept
{
    const auto rate = (double) sharedRate();
    const auto frequency = (double) smoothedFreq.load();
    const auto q = (double) smoothedQ.load();

    if (! (rate > 0.0) || ! filterBand.enabled || ! filterBand.set || ! (frequency > 0.0) || ! (q > 0.0))
        return false;

    const auto type = filterBand.filterType.load();
    const auto stages = FilterBand::validOrder (filterBand.order);
    const auto gain = (double) smoothedGain.load();
    // The power of one stage is the gain itself, exactly: most bands have one stage.
    const auto gainPerStage = stages == 1 ? gain : std::pow (gain, 1.0 / (double) stages);
    const auto designFrequency = juce::jlimit (20.0, juce::jmin (20000.0, 0.499 * rate), frequency);

    FilterBand::designStageAndAllPass<double> (type, rate, designFrequency, q, gainPerStage, filter, allPass);
    return true;
}

void SweptFilter::designFromSmoothed()
{
    FilterBand::Coefficients filter, allPass;

    if (designCoefficients (filter, allPass))
        filterBand.setDesign (filter, allPass);
}

void SweptFilter::startAtParameters() noexcept
{
    if (freqParam == nullptr)
        return;

    // From the base values: the parameters' present values carry the modulation of whichever
    // voice rendered last (the voices write theirs into the values they share) and a free-
    // running modulator's phase. This voice's own modulation reaches the band with the first
    // block it filters, so its note starts the same whoever played before it.
    const auto base = [] (const MidiParam& p) noexcept { return p.from0to1 (p.getParam()->getNormalisedValue()); };
    retarget (base (*freqParam), base (*resParam), base (*bandGainParam));

    for (auto* smoother : { &filterBand.freqSmoother, &filterBand.gainSmoother, &filterBand.qSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    publishSmoothedValues();
    designPending = false;

    FilterBand::Coefficients filter, allPass;

    if (designCoefficients (filter, allPass))
        filterBand.jumpToDesign (filter, allPass);
}

void SweptFilter::updateFilterParams() noexcept
{
    if (freqParam == nullptr)
        return;

    retarget (freqParam->getParamValue(), resParam->getParamValue(), bandGainParam->getParamValue());
}

void SweptFilter::retarget (float frequency, float q, float gainDb) noexcept
{
    // Every voice retargets once per control span, mostly to the targets it already has: a
    // gain in dB met last time keeps its factor, and a target equal to the present one (which
    // the tolerant setter would leave alone as well) costs a comparison.
    if (! (gainDb == lastGainDb))
    {
        lastGainDb = gainDb;
        lastGain = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb * 0.05f);
    }

    const auto steerTo = [] (juce::SmoothedValue<float>& smoother, float target) noexcept
    {
        if (! (smoother.getTargetValue() == target))
            setTargetTolerant (smoother, target);
    };

    steerTo (filterBand.freqSmoother, frequency);
    steerTo (filterBand.gainSmoother, juce::jlimit (0.001f, 100.0f, lastGain));
    steerTo (filterBand.qSmoother, juce::jlimit (0.01f, highestQ.load (std::memory_order_relaxed), q));
}

void SweptFilter::publishSmoothedValues() noexcept
{
    smoothedFreq.store (filterBand.freqSmoother.getCurrentValue(), std::memory_order_relaxed);
    smoothedQ.store (filterBand.qSmoother.getCurrentValue(), std::memory_order_relaxed);
    smoothedGain.store (filterBand.gainSmoother.getCurrentValue(), std::memory_order_relaxed);
}

//==============================================================================
void SweptFilter::startFromParameters() noexcept
{
    updateFilterParams();
    publishSmoothedValues();
}

void SweptFilter::prepareBand (double sampleRate)
{
    updateFilterParams();

    for (auto* smoother : { &filterBand.freqSmoother, &filterBand.gainSmoother, &filterBand.qSmoother })
        smoother->reset (sampleRate, 0.05);   // and jumps to its target

    publishSmoothedValues();
    moveFilter();
}

void SweptFilter::steerBand (int numFrames) noexcept
{
    updateFilterParams();

    // One design per control block at most; the band's coefficients glide smooth between designs.
    if (filterBand.paramHasChanged())
    {
        for (auto* smoother : { &filterBand.freqSmoother, &filterBand.gainSmoother, &filterBand.qSmoother })
            smoother->skip (numFrames);

        publishSmoothedValues();
        designPending = true;
    }

    // A response read or a design elsewhere holds the band: design again next time.
    if (designPending)
        designPending = ! filterBand.tryDesign ([this] (FilterBand::Coefficients& filter, FilterBand::Coefficients& allPass) noexcept
                                                { return designCoefficients (filter, allPass); });
}

void SweptFilter::filterBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    filterBand.process (buffer);
}

//==============================================================================
void SweptFilter::refreshResponseCurve (int points)
{
    if (! filterBand.responseDirty || points <= 0)
        return;

    auto& response = filterBand.response;
    response.resize (points);

    const auto rate = (double) sharedRate();

    if (filterBand.set && filterBand.enabled && rate > 0.0)
    {
        for (int c = 0; c < points; ++c)
        {
            const auto frequency = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (c + 1) / (float) points);
            const auto magnitude = filterBand.getMagnitudeForFrequency (frequency, rate);
            response.set (c, magnitude > 0.0 ? -juce::jmax (20.0 * std::log10 (magnitude), -100.0) : 100.0);
        }
    }

    filterBand.responseDirty = false;
    responseChanged.trigger();
}

juce::Path& SweptFilter::getFreqResponse()
{
    auto& path = filterBand.responsePath;

    if (path.isEmpty())
        for (int x = 0; x < filterBand.response.size(); ++x)
            path.lineTo ((float) x, (float) filterBand.response[x]);

    return path;
}

//==============================================================================
void SweptFilter::loadShape (const juce::ValueTree& tree)
{
    // Scenes and presets come from outside: a shape or order out of range must never reach
    // the stage arrays, so it falls back to the default low-pass of one stage.
    const auto type = (int) tree.getProperty ("filterType", (int) FilterBand::lowPass);
    const auto order = (int) tree.getProperty ("order", 1);
    filterBand.filterType = FilterBand::isValidFilterType (type) ? type : (int) FilterBand::lowPass;
    filterBand.order = FilterBand::isValidOrder (order) ? order : 1;

    if (resParam != nullptr)
        resParam->setMaxRange (0.01f, 10.0f);

    filterBand.reset (44100.0f);
    rebuildFilter();
}

void SweptFilter::saveShape (juce::ValueTree& tree) const
{
    tree.setProperty ("filterType", filterBand.filterType.load(), nullptr);
    tree.setProperty ("order", filterBand.order.load(), nullptr);
}
