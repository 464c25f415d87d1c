#pragma once

#include "PluginRow.h"
#include "framework/MySharedData.h"
#include "presets/views/PresetsComboBox.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/VQ_Slider.h"

/** The full row of an effect slot in a chain view: a load menu (or unload, once loaded), the
    plug-in's window, preset saving and browsing for an internal effect, the slot's level, and
    the effect itself inside the row: an internal effect's own view, embedded, or knobs on an
    external plug-in's first parameters.

    Rows that embed a view are listed process-wide, so that a slot removing its processor can
    take the views off it first (clearEffectRowsFor). Message thread only. */
class EffectRowUI : public PluginRow,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    explicit EffectRowUI (PluginReferencer* slot);
    ~EffectRowUI() override;

    void refreshUI() override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}

    /** Delete or Backspace while the row itself has the focus unloads the slot. */
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;

    void unloadEffect();
    juce::String getTooltip() override;

    /** Removes every view of the instance embedded in a row before the instance goes away; a
        row whose slot still hosts the instance also empties its slot. */
    static void clearEffectRowsFor (juce::AudioPluginInstance* instance);
    static int getNumEmbeddingRows() noexcept;

    juce::Component* getEmbeddedView() const noexcept { return embeddedView.get(); }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }
    juce::DrawableButton& getViewButton() noexcept { return viewButton; }
    juce::DrawableButton& getSaveButton() noexcept { return saveButton; }
    juce::DrawableButton& getBrowseButton() noexcept { return browseButton; }
    PresetsComboBox& getPresets() noexcept { return presets; }
    AudioLevelIndicator& getMeter() noexcept { return meter; }
    int getNumParamSliders() const noexcept { return paramSliders.size(); }
    VQ_Slider* getParamSlider (int i) const noexcept { return paramSliders[i]; }

private:
    void removeEmbeddedView();
    void embedNativeView();
    void layoutParameterGrid (int w, int h);
    void showInOverlay (juce::Component* content, const juce::String& title);
    juce::AudioPluginInstance* instance() const;

    std::unique_ptr<juce::Component> embeddedView;
    const juce::AudioPluginInstance* embeddedFor = nullptr;   // the processor the view shows
    AudioLevelIndicator meter;
    PresetsComboBox presets;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted },
                         viewButton { "view", juce::DrawableButton::ImageFitted },
                         saveButton { "save", juce::DrawableButton::ImageFitted },
                         browseButton { "browse presets", juce::DrawableButton::ImageFitted };
    juce::OwnedArray<VQ_Slider> paramSliders;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectRowUI)
};
