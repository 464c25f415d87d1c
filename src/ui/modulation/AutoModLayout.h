#pragma once

#include "ModSlider.h"
#include "ModTilePager.h"
#include "ParamChooser.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/VQ_Slider.h"

class InternalPlugin;

/** The modulation panel: one tab per modulator slot along the top, the focused slot's editor
    below, and at the right a chooser of the processor's parameters, the chosen parameter's
    knob and the slider of how strongly the focused modulator drives it. The right column
    widens (up to a third of the panel) until the chooser shows every parameter's whole name.

    The focused tab's left square switches its modulator on and off; its right square, while
    the modulator is off, empties the slot, or removes an empty one. "+" adds an empty slot.
    The panel follows the control the user pressed last anywhere in the editor.

    Message thread only. The tabs and editors follow the processor's slot list: a slot whose
    modulator was given a new kind is first replaced (InternalPlugin::setMod), then views are
    matched to slots by modulator. The processor outlives the panel. */
class AutoModLayout : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    /** One slot's tab: the on/off symbol, the kind's label and the modulator's recent output. */
    class ModSelector : public juce::TextButton
    {
    public:
        explicit ModSelector (AutoMod::Ptr modulator);

        void paint (juce::Graphics&) override;

        AutoMod::Ptr mod;

    private:
        juce::DrawablePath tabIcon;
        SyncRepaintProxy proxy { this };
    };

    AutoModLayout (InternalPlugin* processor, int paramIndex);
    ~AutoModLayout() override;

    void refreshUI();
    void rebuildEditors();
    void setFocusedParam (int index);

    /** Focuses a slot (taken modulo the slot count). */
    void setFocusedMod (int slot);
    int getFocusedMod() const noexcept { return focusedMod; }
    int getParamIndex() const noexcept { return paramIndex; }

    int getNumTabs() const noexcept { return tabs.size(); }
    ModSelector* getTab (int index) const noexcept { return tabs[index]; }
    juce::Component* getEditor (int index) const noexcept { return editors[index]; }
    ParamChooser& getParamChooser() noexcept { return paramChooser; }
    ModSlider& getAmountSlider() noexcept { return *amountSlider; }
    VQ_Slider& getParamKnob() noexcept { return paramKnob; }
    juce::TextButton& getAddButton() noexcept { return pager.addButton; }
    juce::TextButton& getNextButton() noexcept { return pager.nextButton; }
    juce::TextButton& getPrevButton() noexcept { return pager.prevButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void timerCallback() override;
    void chooseParam (int index);
    void applyAmount();
    void bindKnob();
    /** The right column's width, from the chooser's left edge to the panel's right edge. */
    int columnWidth() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* processor;
    juce::OwnedArray<ModSelector, juce::CriticalSection> tabs;
    juce::OwnedArray<juce::Component> editors;
    std::unique_ptr<MidiParam> placeholder;  // shown while the index names no parameter
    VQ_Slider paramKnob { nullptr };
    ParamChooser paramChooser;
    std::unique_ptr<ModSlider> amountSlider;
    int focusedMod = 0;
    int paramIndex;
    ModTilePager pager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoModLayout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoModLayout)
};
