#pragma once

#include "FMOscScope.h"
#include "MPE_NoteDisplay.h"
#include "ModWheel.h"
#include "PitchWheel.h"
#include "PresetStepping.h"

#include "dsp/views/FFTGraphView.h"
#include "dsp/views/FilterGraph.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_MidiKeyboardComponent.h"
#include "ui/style/VQ_Slider.h"

class AdBox;
class EffectsRack;
class LumenaraSynthAP;
class ModRow;
class SearchLayout;
class UserLayoutStrip;

/** The synthesizer's own view, the product's main window: 950 x 650 at start, showing or
    hiding five sections with six icon buttons at its top centre.

    - the keyboard strip at the bottom: the on-screen keyboard with the pitch and modulation
      wheels, the "Poly" switch, the bend-range and glide sliders and the display of sounding
      MPE notes over the keys;
    - the modulator row above it;
    - the effects strip at the top right: the rack of the synthesizer's effect slots;
    - the filter strip in the top centre: the voices' filter response over the output
      spectrum, the frequency and resonance sliders and an output meter;
    - the preset search in the top centre, which takes the filter strip's place while shown;
      the editor's preset arrows step through the list it shows while it is shown.

    At the top left, above the sections, the account strip (UserLayoutStrip): the signed-in
    user's picture, name and balance, or the button that opens the account window.

    Behind everything runs the oscilloscope. Over everything the maker's offer of the day may
    show (AdBox): asked for once per view while the service answers, shown one time in twenty. The view keeps no state of its own: a new one
    always starts with the keys, the controls, the search and the modulators on.

    Message thread only. The processor is not owned and outlives the view; everything else
    the view builds it owns. It listens to the processor's change broadcasts and re-reads the
    poly and MPE flags and the filter's shape from them. */
class LumenaraSynthUI : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::TooltipClient,
                        public juce::ChangeListener,
                        public PresetStepping
{
public:
    /** The index of a view button. */
    enum ViewMode { All = 0, Keys, Controls, Browse, Mods, Empty, numViewModes };

    explicit LumenaraSynthUI (LumenaraSynthAP* processor);
    ~LumenaraSynthUI() override;

    /** What a click on a view button means: "All" turns every section on, "Empty" every
        section off, and a section's own button leaves the rest as they are. */
    void setView (ViewMode mode);

    /** Places the sections as the four section buttons say. */
    void applyViewState();

    /** Re-reads the processor: the poly flag, which axis the filter graph drives, which
        sliders apply. */
    void refreshUI();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getTooltip() override;
    bool stepShownPreset (int delta) override;

    //==========================================================================
    /** The sections: plain containers that take no clicks themselves. */
    class KeyboardContainer;
    class FilterContainer;
    class EffectsContainer;

    juce::DrawableButton& getViewButton (ViewMode mode) const noexcept { return *viewButtons[(int) mode]; }
    juce::Component& getKeyboardStrip() const noexcept;
    juce::Component& getFilterStrip() const noexcept;
    juce::Component& getEffectsStrip() const noexcept;
    SearchLayout& getPresetSearch() const noexcept        { return *searchLayout; }
    FilterGraph& getFilterGraph() const noexcept          { return *filterGraph; }
    FFTGraphView& getSpectrumView() const noexcept        { return *spectrumView; }
    ModRow& getModRow() const noexcept                    { return *modRow; }
    FMOscScope& getScope() const noexcept                 { return *scope; }
    VQ_MidiKeyboardComponent& getKeyboard() const noexcept { return *keyboard; }
    MPE_NoteDisplay& getNoteDisplay() const noexcept      { return *noteDisplay; }
    PitchWheel& getPitchWheel() const noexcept            { return *pitchWheel; }
    ModWheel& getModWheel() const noexcept                { return *modWheel; }
    juce::TextButton& getPolyButton() noexcept            { return polyButton; }
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    int getNumSliders() const noexcept                    { return sliders.size(); }
    AudioLevelIndicator& getOutputMeter() const noexcept  { return *outputMeter; }
    UserLayoutStrip& getUserStrip() const noexcept        { return *userStrip; }
    /** The offer card over the view, or null once closed (or when the service was offline). */
    AdBox* getOfferCard() const noexcept;

    static constexpr int startWidth = 950, startHeight = 650;
    static constexpr int buttonSize = 25, buttonStep = 27, buttonTop = 3;
    /** The account strip's height: it ends above the sections, which start at y = 31. */
    static constexpr int userStripHeight = 30;

private:
    void buildViewButtons();
    /** The graph's shape or order boxes changed: every voice takes the choice. */
    void filterChosen();
    /** Puts the graph on the filter of the voice triggered last, once the voices exist. */
    void attachFilterGraph();
    /** Glide applies to a mono instrument only and the bend range outside MPE (a zone sets
        its own). */
    void showWhichControlsApply();
    void toggle (ViewMode mode, bool on);
    bool isOn (ViewMode mode) const;

    LumenaraSynthAP* const processor;
    juce::OwnedArray<VQ_Slider> sliders;
    std::unique_ptr<FilterGraph> filterGraph;
    ViewFeed<FFTProcessor>::Attachment spectrumAnalyser;   // made for the spectrum view, which goes first
    std::unique_ptr<FFTGraphView> spectrumView;
    std::unique_ptr<VQ_MidiKeyboardComponent> keyboard;
    std::unique_ptr<MPE_NoteDisplay> noteDisplay;
    std::unique_ptr<PitchWheel> pitchWheel;
    std::unique_ptr<ModWheel> modWheel;
    juce::TextButton polyButton { "Poly" };
    std::unique_ptr<EffectsContainer> effectsContainer;
    std::unique_ptr<KeyboardContainer> keyboardContainer;
    std::unique_ptr<FilterContainer> filterContainer;
    std::unique_ptr<SearchLayout> searchLayout;
    std::unique_ptr<ModRow> modRow;
    juce::OwnedArray<juce::DrawableButton> viewButtons;
    juce::OwnedArray<juce::Drawable> viewIcons;
    std::unique_ptr<FMOscScope> scope;
    std::unique_ptr<AudioLevelIndicator> outputMeter;
    std::unique_ptr<UserLayoutStrip> userStrip;
    /** Deletes itself on "Close"; the view deletes it when it goes first. */
    juce::Component::SafePointer<juce::Component> offerCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumenaraSynthUI)
};
