#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include "framework/InternalPlugin.h"

/** The strip of favourite-preset slots under the editor's toolbar: ten slots, of which as many
    show as fit (four below 400 pixels, then one per 100 pixels). A free slot stores the current
    preset when clicked; a filled slot loads its preset, or empties itself when its "x" is
    clicked.

    The names live in the processor's favourites list, which the framework keeps in the
    per-plugin settings ("favorite0" to "favorite9"). Every change is written to the list at
    once, so a settings save while the editor is open already has it.

    The processor must outlive the strip (the editor layout owns it). Message thread only,
    except that processor notifications may arrive on any thread and only post a repaint. */
class PresetQuickLaunch : public ColorShiftingComponent
{
public:
    /** One favourite slot. */
    class PresetButton : public ColorShiftingComponent,
                         private juce::AudioProcessorListener
    {
    public:
        PresetButton (InternalPlugin& processor, int index);
        ~PresetButton() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        const juce::String& getPresetName() const noexcept { return presetName; }

        /** Clicks within this many pixels of the right edge hit the "x" of a filled slot. */
        static constexpr int markWidth = 25;

    private:
        void setPresetName (const juce::String&);
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        InternalPlugin& processor;
        const int index;
        juce::String presetName;

        JUCE_DECLARE_WEAK_REFERENCEABLE (PresetButton)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
    };

    explicit PresetQuickLaunch (InternalPlugin* processor);
    ~PresetQuickLaunch() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    PresetButton& getSlot (int i) const { return *slots[i]; }

    /** How many slots a strip of a width shows. */
    static int visibleSlotsFor (int width) noexcept;

    static constexpr int numSlots = 10;

private:
    InternalPlugin* processor;
    juce::OwnedArray<PresetButton> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetQuickLaunch)
};
