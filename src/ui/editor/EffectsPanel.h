#pragma once

#include "framework/MySharedData.h"
#include "framework/PluginReferencer.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"
#include "framework/views/XY_Graph.h"

#include <memory>
#include <vector>

/** Draws the rounded background of a small container view (a slot panel), brighter while the
    mouse is over it and brighter again when it is a window of its own. */
void paintAsSmallContainer (juce::Graphics&, juce::Component*);

/** The name field of an effect slot: it shows what the slot hosts and, when clicked, opens
    the menu of every known effect (internal ones under "Native"/their maker) plus the plug-in
    list manager and the process-wide sort order. A pick loads the effect into the slot, fresh
    and switched on. Message thread only; the menu is asynchronous and acts on the slot bound
    when it opened. */
class EffectSelector : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    explicit EffectSelector (PluginReferencer* slot);
    ~EffectSelector() override;

    /** The menu that a click opens, in the current sort order. */
    juce::PopupMenu buildMenu() const { return buildEffectsMenu(); }

    /** Every known effect in the process-wide sort order, then the plug-in list manager and the
        "Sort By" choices; myMenuCallback completes it. */
    static juce::PopupMenu buildEffectsMenu();

    /** The text the selector shows now. */
    juce::String getDisplayedText() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    /** The room between the name and the menu arrow, in pixels. */
    static constexpr int arrowGap = 4;
    static constexpr int manageCommandId = 204;
    static constexpr int sortIdBase = 1000;

private:
    PluginReferencer::Ptr slot;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSelector)
};

/** Completes an effect menu: a sort choice changes the order of the next menu, an effect
    choice loads it into the slot. */
void myMenuCallback (int result, PluginReferencer* slot);

/** The slot's XY pad: plays the slot's first two parameters and draws a glow at the point. */
class XY_EffectPad : public XY_Graph
{
public:
    XY_EffectPad() : XY_Graph (nullptr, -1, -1) {}
    void refreshGraph() override;
};

/** The view of one effects-chain slot inside the effects rack: selector, on/off switch, the
    loaded plug-in's window and preset browser, and the slot's first parameters on up to four
    sliders or an XY pad, laid out by the panel's size (mini below 100 pixels high, pad when
    roughly square, sliders otherwise). The rack owns it; it holds its slot by reference count
    and listens to it. Message thread only. */
class EffectPanel : public ColorShiftingComponent,
                    public juce::ChangeListener,
                    public juce::DragAndDropTarget
{
public:
    explicit EffectPanel (PluginReferencer::Ptr slot);
    ~EffectPanel() override;

    void setPluginReferencer (PluginReferencer*);
    void refreshUI();
    bool hasEffect() const noexcept;
    PluginReferencer* getPluginReferencer() const noexcept { return slot.get(); }

    enum class Layout { none, mini, pad, sliders };
    Layout getLayout() const noexcept;

    EffectSelector& getSelector() noexcept { return selector; }
    VQ_Button& getPowerButton() noexcept { return powerButton; }
    juce::DrawableButton& getViewButton() noexcept { return viewButton; }
    juce::DrawableButton& getPresetsButton() noexcept { return presetsButton; }
    XY_EffectPad& getPad() noexcept { return pad; }
    int getNumSliders() const noexcept { return (int) sliders.size(); }
    VQ_Slider* getSlider (int i) const noexcept { return sliders[(size_t) i].get(); }

    static constexpr int maxSliders = 4;

    //==========================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseDown (const juce::MouseEvent&) override { repaint(); }
    void resized() override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    VQ_Slider& addSlider();
    void layoutMini();
    void layoutSliders();
    void layoutPad();
    void showPresetBrowser();
    void setDragActive (bool);

    PluginReferencer::Ptr slot;
    EffectSelector selector;
    std::vector<std::unique_ptr<VQ_Slider>> sliders;
    VQ_Button powerButton;
    juce::DrawableButton viewButton { "viewPlugin", juce::DrawableButton::ImageFitted };
    juce::DrawableButton presetsButton { "browse presets", juce::DrawableButton::ImageFitted };
    juce::SharedResourcePointer<MySharedData> sharedData;
    XY_EffectPad pad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};
