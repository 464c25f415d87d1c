#include "OmbrelEQAP.h"


#include "framework/InternalPluginType.h"
#include "framework/TreeValues.h"
#include "framework/globals.h"

#include <cstring>

namespace
{
    constexpr int bandsInUseAtStart = 4;

    bool usesGain (int type) noexcept
    {
        return type >= FilterBand::lowShelf && type <= FilterBand::peakAlt;
    }

    /** A new target only when it moved by more than a thousandth: the ramp is not restarted
        by rounding noise from the parameters. */
    void retarget (juce::SmoothedValue<float>& smoother, float value) noexcept
    {
        if (std::abs (value - smoother.getTargetValue()) > 0.001f)
            smoother.setTargetValue (value);
    }

    juce::Identifier bandKey (const char* name, int band)
    {
        return juce::String (name) + juce::String (band);
    }

    float frequencyOf (const MidiParam& p) noexcept     { return p.getParamValue(); }
    float gainFactorOf (const MidiParam& p) noexcept    { return juce::jlimit (0.001f, 100.0f, juce::Decibels::decibelsToGain (p.getParamValue())); }
    float qOf (const MidiParam& p) noexcept             { return juce::jlimit (0.01f, 20.0f, p.getParamValue()); }
}

OmbrelEQAP::OmbrelEQAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = OMBREL_EQ_TYPE;

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    auto* postGain = addParam ("Post Gain", juce::NormalisableRange<float> (-12.0f, 12.0f));
    postGain->setDefaultValue (0.0f, false);
    postGain->setParamValue (0.0f);

    for (int k = 0; k < numBands; ++k)
    {
        const auto number = juce::String (k + 1);

        // The bands in use start spread over the range, the free ones in the middle (800 Hz).
        const auto position = k < bandsInUseAtStart ? 0.2f * (float) (k + 1) : 0.5f;
        auto* freq = addParam ("Freq " + number, SpectrumRange::frequencyRange());
        freq->setUnits ("Hz");
        freq->setDefaultValue (position, true);
        freq->setParamValue (freq->from0to1 (position));

        auto* gain = addParam ("Gain " + number, juce::NormalisableRange<float> (-30.0f, 30.0f));
        gain->setUnits ("dB");
        gain->setDefaultValue (0.0f, false);
        gain->setParamValue (0.0f);

        // The span every shape but low- and high-pass has (rebuildFilter() narrows those), so
        // a new band and one restored from a scene agree and no stored Q is ever cut.
        auto* q = addParam ("Q " + number, juce::NormalisableRange<float> (0.1f, 12.0f));
        q->setDefaultValue (0.70710677f, false);
        q->setParamValue (2.0f);

        auto* band = bands.add (new FilterBand());
        band->colour = juce::Colours::red.withRotatedHue ((float) k / 10.0f);
        band->filterType = FilterBand::peakAlt;
        band->set = k < bandsInUseAtStart;
        band->enabled = k < bandsInUseAtStart;
    }

    // The smoothers start at the parameters' values, so the first designs (here, for the
    // responses, and in the first block) are the parameters' and nothing sweeps in.
    for (int k = 0; k < numBands; ++k)
    {
        auto& band = *bands.getUnchecked (k);
        band.freqSmoother.setCurrentAndTargetValue (frequencyOf (param (freqIndex (k))));
        band.gainSmoother.setCurrentAndTargetValue (gainFactorOf (param (gainIndex (k))));
        band.qSmoother.setCurrentAndTargetValue (qOf (param (qIndex (k))));
        publishSmoothedValues (k);
        moveFilter (k);
    }

    initParams();
}

void OmbrelEQAP::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);

    for (auto* analyser : { &inputAnalyser, &outputAnalyser, &differenceAnalyser })
        analyser->setPlayHead (head);
}

//==============================================================================
void OmbrelEQAP::publishSmoothedValues (int k) noexcept
{
    const auto& band = *bands.getUnchecked (k);
    smoothed[(size_t) k].frequency = band.freqSmoother.getCurrentValue();
    smoothed[(size_t) k].gain = band.gainSmoother.getCurrentValue();
    smoothed[(size_t) k].q = band.qSmoother.getCurrentValue();
}

void OmbrelEQAP::publishParameterValues (int k) noexcept
{
    smoothed[(size_t) k].frequency = frequencyOf (param (freqIndex (k)));
    smoothed[(size_t) k].gain = gainFactorOf (param (gainIndex (k)));
    smoothed[(size_t) k].q = qOf (param (qIndex (k)));
}

void OmbrelEQAP::updateFilterParams (int k) noexcept
{
    auto& band = *bands.getUnchecked (k);
    retarget (band.freqSmoother, frequencyOf (param (freqIndex (k))));
    retarget (band.gainSmoother, gainFactorOf (param (gainIndex (k))));
    retarget (band.qSmoother, qOf (param (qIndex (k))));
}

void OmbrelEQAP::designFromSmoothed (int k)
{
    auto& band = *bands.getUnchecked (k);
    const auto& values = smoothed[(size_t) k];

    const auto rate = (double) currentRate;
    const auto frequency = (double) values.frequency.load();
    const auto gain = (double) values.gain.load();

    // Stages of a low- or high-pass multiply their resonance: whatever the parameter holds (a
    // shape changed without its slope being re-applied), Q stays within what the slope allows.
    const auto q = juce::jmin ((double) values.q.load(), (double) band.getMaxQRange().getEnd());

    if (! (rate > 0.0) || ! (frequency > 0.0) || ! (q > 0.0))
        return;

    const auto type = FilterBand::validFilterType (band.filterType);
    const auto stages = FilterBand::validOrder (band.order);
    const auto f = juce::jlimit (20.0, juce::jmin (20000.0, 0.499 * rate), frequency);

    band.setDesign (FilterBand::designStage<double> (type, rate, f, q, std::pow (gain, 1.0 / stages)),
                    FilterBand::designAllPass<double> (rate, f, q));
}

void OmbrelEQAP::moveFilter (int k)
{
    if (! juce::isPositiveAndBelow (k, numBands) || sharedData->getSampleRate() <= 0.0)
        return;

    auto& band = *bands.getUnchecked (k);
    if (! (band.set && band.enabled))
        return;

    {
        const juce::ScopedLock sl (band.bandLock);
        designFromSmoothed (k);
    }

    param (gainIndex (k)).setEnabled (usesGain (band.filterType));
}

void OmbrelEQAP::fitQRange (int k)
{
    const auto& band = *bands.getUnchecked (k);
    const auto range = band.getMaxQRange();
    auto& q = param (qIndex (k));

    // Set again even when inside: the normalised value the host and scenes see must be taken
    // on the new range, which a new range alone leaves behind.
    const auto value = q.getParamValue();
    q.setMaxRange (range.getStart(), range.getEnd());
    q.setParamValue (juce::jlimit (range.getStart(), range.getEnd(), value));

    param (gainIndex (k)).setEnabled (usesGain (band.filterType));
}

void OmbrelEQAP::rebuildFilter (int k)
{
    if (! juce::isPositiveAndBelow (k, numBands) || sharedData->getSampleRate() <= 0.0)
        return;

    auto& band = *bands.getUnchecked (k);
    if (band.filterType == 0)
        band.filterType = FilterBand::lowPass;

    fitQRange (k);
    moveFilter (k);
}

//==============================================================================
void OmbrelEQAP::prepareToPlay_internal (double sampleRate, int blockSize)
{
    for (auto* analyser : { &inputAnalyser, &outputAnalyser, &differenceAnalyser })
        analyser->prepareToPlay (sampleRate, blockSize);

    inputCopy.setSize (2, blockSize);
    bandCheck.setSize (2, blockSize);

    const auto rampLength = (int) std::floor (sampleRate * 0.05);

    for (int k = 0; k < numBands; ++k)
    {
        auto& band = *bands.getUnchecked (k);
        updateFilterParams (k);

        for (auto* smoother : { &band.freqSmoother, &band.gainSmoother, &band.qSmoother })
            smoother->reset (rampLength);   // and stands at its target

        band.reset ((float) sampleRate);
        publishSmoothedValues (k);

        // Each band in use is designed afresh as its first block starts.
        running[(size_t) k] = false;
        designPending[(size_t) k] = false;
    }
}

void OmbrelEQAP::processBand (int k, juce::AudioBuffer<float>& buffer) noexcept
{
    auto& band = *bands.getUnchecked (k);
    auto& isRunning = running[(size_t) k];
    auto& pending = designPending[(size_t) k];
    auto& tracker = transparency[(size_t) k];

    if (! (band.set && band.enabled))
    {
        isRunning = false;
        return;
    }

    updateFilterParams (k);

    const auto starting = ! isRunning;
    const std::array<juce::SmoothedValue<float>*, 3> smoothers { &band.freqSmoother, &band.gainSmoother, &band.qSmoother };

    // A new shape or slope (set from a view) may have been designed elsewhere already.
    const auto shape = band.filterType * 16 + band.order;
    if (starting || shape != runningShape[(size_t) k])
    {
        runningShape[(size_t) k] = shape;
        tracker.restart();
    }

    if (starting)
    {
        // A band coming into use starts where its parameters are, not where it last was.
        for (auto* smoother : smoothers)
            smoother->setCurrentAndTargetValue (smoother->getTargetValue());

        publishSmoothedValues (k);
        pending = true;
    }
    else if (band.paramHasChanged() && getControlGridOffset() == 0)
    {
        // One design per control block while the parameters glide; the coefficients glide in
        // between.
        for (auto* smoother : smoothers)
            smoother->skip (ControlGrid::frames);

        publishSmoothedValues (k);
        pending = true;
    }

    if (pending)
    {
        // A response being computed holds the band: design next block instead of waiting.
        const juce::ScopedTryLock sl (band.bandLock);

        if (sl.isLocked())
        {
            designFromSmoothed (k);
            pending = false;

            // A peak or shelf at exactly 0 dB has b = a: it passes everything as it is.
            tracker.designed (usesGain (band.filterType) && smoothed[(size_t) k].gain.load() == 1.0f);
        }
        else if (starting)
        {
            return;   // it comes into use with its own design, not with whatever it held
        }
    }

    isRunning = true;

    if (tracker.canSkip())
        return;

    // Coming into use, the band takes its design at once: gliding there would start from the
    // silence of a band never designed, or from a design long gone.
    if (starting)
        band.reset (0.0f);

    const auto n = buffer.getNumSamples();
    const auto check = tracker.wantsCheck ((int) (currentRate / 100.0f)) && n <= bandCheck.getNumSamples();
    if (check)
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            bandCheck.copyFrom (c, 0, buffer, c, 0, n);

    band.process (buffer);

    if (starting)
        band.reset (currentRate);

    auto unchanged = check;
    for (int c = 0; unchanged && c < juce::jmin (2, buffer.getNumChannels()); ++c)
        unchanged = std::memcmp (bandCheck.getReadPointer (c), buffer.getReadPointer (c), sizeof (float) * (size_t) n) == 0;

    tracker.processed (n, unchanged);
}

void OmbrelEQAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The analysers only record. They are fed directly: through their framework block their
    // stages, which fade in when new, would reach into the audio.
    inputAnalyser.processBlock_internal (buffer, midi);
    inputCopy.makeCopyOf (buffer, true);

    // The dry signal for the framework's mix stays as it came: an all-passed copy would not
    // share the bands' phase, and at part mix it would cancel at their frequencies.
    for (int k = 0; k < numBands; ++k)
        processBand (k, buffer);

    outputAnalyser.processBlock_internal (buffer, midi);
    differenceAnalyser.process_difference (inputCopy, buffer);

    applyPostGain (buffer);
    limiter.process (buffer);
}

void OmbrelEQAP::applyPostGain (juce::AudioBuffer<float>& buffer) noexcept
{
    // From the factor at the end of the last control block to the new one across this one; a
    // clear block stays untouched but the ramp moves on.
    postGainRamp.apply (buffer, getControlGridOffset(), juce::Decibels::decibelsToGain (param (postGainIndex).getParamValue()));
}

//==============================================================================
void OmbrelEQAP::refreshResponseCurves (int points)
{
    if (points <= 0)
        return;

    // At the rate the bands are designed at, or the curves would sit beside the sound.
    const auto rate = (double) currentRate;

    if (frequencies.size() != points)
    {
        ++responseVersion;
        frequencies.resize (points);

        for (int c = 0; c < points; ++c)
            frequencies.set (c, SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (c + 1) / (float) points));
    }

    if (cosRate != rate || cosW.size() != points)
    {
        cosRate = rate;
        cosW.resize (points);
        cos2W.resize (points);
        for (int c = 0; c < points; ++c)
        {
            const auto w = rate > 0.0 ? juce::MathConstants<double>::twoPi * frequencies[c] / rate : 0.0;
            cosW.set (c, std::cos (w));
            cos2W.set (c, std::cos (2.0 * w));
        }
    }

    for (auto* band : bands)
    {
        const juce::ScopedLock sl (band->bandLock);
        auto& response = band->response;

        if (response.size() != points)
        {
            response.resize (points);
            response.fill (1.0);
            band->responseDirty = true;
        }

        if (! (band->set && band->enabled) || rate <= 0.0 || ! band->responseDirty.exchange (false))
            continue;

        ++responseVersion;
        band->getMagnitudes (cosW.getRawDataPointer(), cos2W.getRawDataPointer(), response.getRawDataPointer(), points);
    }

    totalResponse.resize (points);
    totalResponse.fill (1.0);

    // A band on one channel only is drawn, but it is not part of what both channels get.
    for (auto* band : bands)
    {
        if (! (band->set && band->enabled && band->use_L && band->use_R))
            continue;

        const juce::ScopedLock sl (band->bandLock);
        for (int c = 0; c < points; ++c)
            totalResponse.getReference (c) *= band->response[c];
    }

    responsesChanged.trigger();
}

void OmbrelEQAP::dropResponsePaths()
{
    for (auto* band : bands)
        band->responsePath.clear();

    totalResponsePath.clear();
}

juce::Path OmbrelEQAP::getFreqResponse (int k)
{
    const auto n = frequencies.size();

    if (k == -1)
    {
        if (totalResponsePath.isEmpty())
            for (int x = 0; x < totalResponse.size(); ++x)
                totalResponsePath.lineTo ((float) x, juce::Decibels::gainToDecibels (totalResponse[x]));

        return totalResponsePath;
    }

    if (! juce::isPositiveAndBelow (k, numBands))
        return {};

    auto& band = *bands.getUnchecked (k);
    auto& path = band.responsePath;

    if (path.isEmpty())
    {
        if (band.set && band.enabled)
            for (int x = 0; x < juce::jmin (n, band.response.size()); ++x)
                path.lineTo ((float) x, juce::Decibels::gainToDecibels (band.response[x]));

        path.lineTo ((float) (n - 1), 1.0f);
    }

    return path;
}

void OmbrelEQAP::focusBand (int k)
{
    // Views index the bands with it: anything but a band is "none".
    if (! juce::isPositiveAndBelow (k, numBands))
        k = -1;

    if (k == focusedBand)
        return;

    if (k >= 0 && ! bands.getUnchecked (k)->set)
    {
        param (freqIndex (k)).updateValue (0.5f, true, 0.0);   // 800 Hz
        bringIntoUse (k);
    }

    focusedBand = k;
    sendChangeMessage();
}

void OmbrelEQAP::bringIntoUse (int k)
{
    if (! juce::isPositiveAndBelow (k, numBands))
        return;

    auto& band = *bands.getUnchecked (k);
    publishParameterValues (k);
    band.set = true;
    band.enabled = true;
    moveFilter (k);
}

//==============================================================================
void OmbrelEQAP::loadScene (juce::ValueTree tree)
{
    for (int k = 0; k < numBands; ++k)
    {
        auto& band = *bands.getUnchecked (k);

        // Scenes and presets come from outside: a shape or slope the band cannot take must
        // never reach its stage arrays.
        band.enabled = (bool) tree.getProperty (bandKey ("enabled", k), false);
        band.set = (bool) tree.getProperty (bandKey ("set", k), false);
        band.order = FilterBand::validOrder ((int) tree.getProperty (bandKey ("order", k), FilterBand::defaultOrder));
        band.use_L = (bool) tree.getProperty (bandKey ("use_L", k), true);
        band.use_R = (bool) tree.getProperty (bandKey ("use_R", k), true);
        band.filterType = FilterBand::validFilterType ((int) tree.getProperty (bandKey ("filterType", k), FilterBand::defaultFilterType));

        fitQRange (k);
        moveFilter (k);
    }

    restoreQValues (tree);
    limiter.loadScene (tree);
}

void OmbrelEQAP::restoreQValues (const juce::ValueTree& tree)
{
    // The framework restored the Q values before the bands' shapes, within the ranges the
    // previous shapes left, which may have cut them short: read them again within the new ones.
    for (int k = 0; k < numBands; ++k)
    {
        auto& q = param (qIndex (k));
        const auto child = tree.getChildWithName (q.getTreeId());
        if (! child.hasProperty ("value"))
            continue;

        const auto& range = q.getMaxRange();
        q.setParamValue (juce::jlimit (range.start, range.end, readFiniteFloat (child, "value", q.getParamValue())));
    }
}

void OmbrelEQAP::saveScene (juce::ValueTree tree)
{
    for (int k = 0; k < numBands; ++k)
    {
        const auto& band = *bands.getUnchecked (k);
        tree.setProperty (bandKey ("enabled", k), band.enabled.load(), nullptr);
        tree.setProperty (bandKey ("set", k), band.set.load(), nullptr);
        tree.setProperty (bandKey ("filterType", k), band.filterType.load(), nullptr);
        tree.setProperty (bandKey ("order", k), band.order.load(), nullptr);
        tree.setProperty (bandKey ("use_L", k), band.use_L.load(), nullptr);
        tree.setProperty (bandKey ("use_R", k), band.use_R.load(), nullptr);
    }

    limiter.saveScene (tree);
}
