/*
 * Draws the wave icons from a private generator that the setters bring in line with another one. A
 * setter stores its value and, where the tables depend on it, triggers a render; the generator's
 * change message then leads to redrawIcons, which rebuilds the items. Layout takes the same path
 * when there are no items yet.
 */
#include "WaveformComboBox.h"

#include "ui/style/StyleSheet.h"

#include <cmath>

WaveformComboBox::WaveformComboBox (const juce::String& name)
    : VQ_IconComboBox (name)
{
    // Listening starts before the first render is asked for, so its change message cannot be
    // missed.
    generator->addChangeListener (this);
    generator->triggerRefresh();
}

WaveformComboBox::~WaveformComboBox()
{
    generator->removeChangeListener (this);
}

namespace
{
    // The tone's distance from the master pitch in semitones: a ratio of 2 over a master offset of
    // 1 gives 12. Both values must be above zero for the logarithms.
    float toneOffsetOf (const WaveGenerator& g)
    {
        return 12.0f * std::log2 (g.toneRatio.load()) - 12.0f * std::log2 (g.masterPitchOffset.load());
    }
}

void WaveformComboBox::setSkew (float skew)
{
    if (skew != generator->skew.load())
    {
        generator->skew = skew;
        generator->triggerRefresh();
    }
}

void WaveformComboBox::setPhase (float angle)
{
    // Sets the target only and asks for no render.
    generator->phaseAngle.setTargetValue (angle);
}

void WaveformComboBox::setStereo (bool stereo)
{
    generator->stereo = stereo;
}

void WaveformComboBox::setHardSync (bool hardSync)
{
    generator->hardSync = hardSync;
}

void WaveformComboBox::setToneOffset (float semitones)
{
    if (semitones != toneOffsetOf (*generator))
    {
        // The inverse of toneOffsetOf: with a master offset of 1, 12 semitones give 2 to the power
        // 12/12, a ratio of 2.
        generator->toneRatio = std::pow (2.0f, (12.0f * std::log2 (generator->masterPitchOffset.load()) + semitones) / 12.0f);
        generator->triggerRefresh();
    }
}

void WaveformComboBox::matchWaveGen (WaveGenerator::Ptr source)
{
    if (source == nullptr)
        return;

    setSkew (source->skew.load());
    setPhase (source->phaseAngle.getTargetValue());
    setStereo (source->stereo.load());
    setHardSync (source->hardSync.load());
    setToneOffset (toneOffsetOf (*source));
    generator->setBlepOvertoneDepth (source->blepOvertoneDepth.load());
    // Needed even when skew and tone offset were equal, since the other setters used here trigger
    // nothing themselves.
    generator->triggerRefresh();
}

void WaveformComboBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    redrawIcons();
}

void WaveformComboBox::resized()
{
    // The box is kept at least twice as wide as high: 30 by 17 becomes 30 by 15. The setSize call
    // re-enters resized, where the test then fails, so it nests only once.
    if ((float) getWidth() / 2.0f < (float) getHeight())
        setSize (getWidth(), getWidth() / 2);

    if (getNumItems() == 0)
        redrawIcons();

    repaint();
}

void WaveformComboBox::redrawIcons()
{
    const auto w = getWidth(), h = getHeight();
    // Without a size there is nothing to scale to; the items stay as they are until a later call.
    if (w == 0 || h == 0)
        return;

    clearItems();

    const auto grey = juce::Colours::lightgrey;
    juce::DrawablePath icon;
    icon.setStrokeFill (grey);
    icon.setFill (grey.withAlpha (0.0f));
    icon.setStrokeThickness (3.0f);

    for (int type = WaveGenerator::sine; type <= WaveGenerator::square; ++type)
    {
        const auto table = generator->renderer.getWaveTable (type);
        const auto n = (int) table.size();
        juce::Path path;

        // One and a half cycles, starting three quarters into the cycle.
        for (int x = 0; x < w; ++x)
        {
            // With n = 400 and w = 30, x = 0 reads entry 300 and x = 15 reads (300 + 300) % 400 =
            // 200. An empty table gives a flat line.
            const auto index = n > 0 ? (int) ((double) n * 0.75 + (double) n * 1.5 * (double) ((float) x / (float) w)) % n : 0;
            const juce::Point<float> point ((float) x, -(n > 0 ? table[(size_t) index] : 0.0f) * (float) h);

            if (x == 0)
                path.startNewSubPath (point);
            path.lineTo (point);
        }

        icon.setPath (path);
        // Items must go in by rising wave type, because getWaveType returns the selected position
        // unconverted.
        addIconItem (icon, type + 1);
    }

    juce::DrawablePath noise;
    // Under another look-and-feel the path stays empty, but the item is still added, so the noise
    // position exists.
    if (const auto* style = dynamic_cast<const StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        noise.setPath (style->waveformIcon.getPath());
    noise.setStrokeFill (grey);
    noise.setFill (grey.withAlpha (0.0f));
    noise.setStrokeThickness (1.5f);
    addIconItem (noise, WaveGenerator::noise + 1);

    repaint();
}
