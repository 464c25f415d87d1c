#pragma once

#include "modulation/AutoMod.h"
#include "ui/style/ColorShiftingComponent.h"

/** The editor of an empty modulator slot: a grid of six buttons, three by two, that choose
    the kind the slot shall hold. A choice only marks the kind on the modulator and raises its
    rebuild flag; the view that shows the slot has the processor replace the modulator.
    Message thread only. */
class BlankModUI : public ColorShiftingComponent
{
public:
    /** One kind's button: its label upper-cased over its icon. */
    class AutoTypeSelect : public juce::TextButton
    {
    public:
        AutoTypeSelect (const juce::String& label, int kindToChoose);

        int getKind() const noexcept { return kind; }
        void paint (juce::Graphics&) override;

    private:
        const int kind;
        std::unique_ptr<juce::DrawablePath> icon;
    };

    explicit BlankModUI (AutoMod::Ptr modulator);
    ~BlankModUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    AutoMod* getMod() const noexcept { return mod.get(); }
    AutoTypeSelect* getButton (int index) const noexcept { return buttons[index]; }
    int getNumButtons() const noexcept { return buttons.size(); }

private:
    AutoMod::Ptr mod;
    juce::OwnedArray<AutoTypeSelect> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlankModUI)
};
