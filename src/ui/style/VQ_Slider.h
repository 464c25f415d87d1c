#pragma once

#include "ColorShiftingComponent.h"
#include "KnobRefreshDriver.h"
#include "NameAndValueLabel.h"
#include "ParameterMenu.h"
#include "StaticLayer.h"
#include "framework/MidiParam.h"
#include "framework/MySharedData.h"
#include "ParamLinkableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

#include <array>
#include <tuple>

/** The parameter control of every editor: a knob, bar or fader bound to one MidiParam.

    It is no juce::Slider: it reads and writes its parameter directly, through a weak
    reference, so a parameter that goes away leaves an unbound control that draws a dimmed
    fill and ignores input. Its painter follows the parameter and its own shape: a two-state
    icon button for a discrete 0..1 parameter, a horizontal bar when at least twice as wide as
    high, a vertical bar when more than twice as high as wide, a linear fader for any style but
    the knob family, and otherwise a knob of value, range and modulation arcs under recoloured
    vector layers. It carries its own NameAndValueLabel, tints itself while its parameter
    learns MIDI, and repaints every 33 ms while the parameter is modulated. A change of its
    parameter reaches the picture on the next tick of the shared KnobRefreshDriver.

    Input: a drag moves the value (300 pixels span a knob's range; absolute on bars and
    faders; a tenth of the speed with a modifier held), the wheel turns it (a notch about a
    sixth of the travel, a tenth of that with a modifier), a double-click restores the default, a
    command-click types a value, a click on a parameter with value names picks one by name, a
    right-click opens the parameter menu (MIDI learn, quantisation, key, modulator mixer,
    invert, link, parameter editor).

    Message thread only. Writing the parameter goes through MidiParam::updateValue, which
    tells the host and the audio thread without waiting for either. */
class VQ_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public ParamLinkableComponent,
                  public juce::SettableTooltipClient,
                  private KnobRefreshDriver::Knob,
                  public juce::Label::Listener
{
public:
    explicit VQ_Slider (MidiParam* param);
    ~VQ_Slider() override;

    //==========================================================================
    /** Binds another parameter; with `rename` the control takes its name. */
    void setMidiParam (MidiParam* p, bool rename);
    MidiParam* getMidiParam() const noexcept { return param.get(); }
    /** The same as getMidiParam, for views written against the older name. */
    MidiParam* getParam() const noexcept { return param.get(); }

    /** Makes the bound parameter read and write another value object. */
    void referTo (ParameterValueObject* v);

    /** Re-reads the parameter (skew, name, enablement) and repaints. */
    void refreshUI();

    /** The view's own say on whether the control takes input, beside its parameter's: the
        control is enabled only while both allow it. An editor that rules a control out for a
        reason of its own (an automatic mode that does the knob's work) sets this rather than
        setEnabled, which the control's next re-read of its parameter would undo. */
    void setAllowed (bool shouldBeAllowed);
    bool isAllowed() const noexcept { return allowed; }
    /** Pushes the name (the component's, else the parameter's) to the label. */
    void refreshLabel();

    void setSkewFactor (double s);
    /** Shows or hides the control's name and value label (shown from the start). */
    void setLabelShown (bool shouldShow);
    void hideLabels() { setLabelShown (false); }
    void toggleInverted();

    /** The bound parameter's normalised value; 0 when unbound. */
    float getValue() const noexcept;
    /** A plain value's place 0..1 in the parameter's range. */
    double valueToProportionOfLength (double plainValue) const;
    double proportionOfLengthToValue (double proportion) const;

    /** True for a parameter whose current range is exactly 0..1 with discrete steps: it draws
        its icon and a click flips it. */
    bool isButtonMode() const;
    /** Whether a press on the control is dragging its value now. */
    bool isDragging() const noexcept { return dragging; }

    juce::String getCustomPrefix() const;
    juce::String getUnits() const;

    NameAndValueLabel& getLabel() noexcept { return label; }

    //==========================================================================
    /** juce::Slider::RotaryHorizontalVerticalDrag (7) selects the knob and bar family, any other
        style the linear fader (editors set juce::Slider::LinearVertical). */
    int sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
    /** Draws, lays out and drags the control as a knob whatever its shape. */
    bool forceRotary = false;

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void focusLost (FocusChangeType) override;

    void labelTextChanged (juce::Label*) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==========================================================================
    // The parameter menu and its result handling. Learned triggers of the "Midi Learn"
    // submenu carry ids of their own (from learnedTriggerIdBase), so they can never reach the
    // control's actions.
    static constexpr int learnedTriggerIdBase = ParameterMenu::learnedTriggerIdBase;
    static constexpr int mixModsItemId = ParameterMenu::mixModsItemId;
    static constexpr int invertItemId = ParameterMenu::invertItemId;
    static constexpr int parameterEditorItemId = 13;

    juce::PopupMenu buildParameterMenu();
    void handleMenuResult (int result);
    /** Applies entry `result` (1..n, 0 = dismissed) of the value-name menu. */
    void handleValueNameResult (int result);

    /** The four vector layers of the knob, each cached as an image the size of the control. */
    struct KnobLayer
    {
        bool dirty = true;
        juce::String svgText;
        std::unique_ptr<juce::Drawable> drawable;
        juce::Image image { juce::Image::ARGB, 50, 50, true };
        juce::Path outline;
    };

    const KnobLayer& getKnobLayer (int index) const noexcept { return knobLayers[(size_t) index]; }

private:
    bool isModulated() const override;
    void showModulation() override;
    void showChange() override;
    juce::Component* getView() noexcept override { return this; }
    void copyColoursToLabel();
    /** Enabled while both the parameter and the view allow it. */
    void showEnablement();
    /** Reads the palette anew when a colour may have changed since it was last read. */
    void refreshPalette();

    void paint_button (juce::Graphics&);
    /** The thin bar, filled along its length (from the bottom up when vertical). */
    void paint_bar (juce::Graphics&, bool vertical);
    /** The fader, kept as a picture until its value, modulation, colours or size change, and
        laid only where it holds paint. */
    void paint_linear (juce::Graphics&);
    void paintLinearFace (juce::Graphics&, float value, float modulation);
    void paint_rotary_SVG (juce::Graphics&);
    void paintArcs (juce::Graphics&, float value, float modulatedValue, juce::Rectangle<float> arcBox);
    void renderKnob (float value, float modulatedValue, int size);
    void paint_render_layer (int layer, juce::Rectangle<float> box, juce::Colour fill);
    float highlightAngle() const;
    void refreshSVGs();
    void markLayersDirty() noexcept;

    void updateValue (const juce::MouseEvent&);
    void showValueNameMenu();
    void openParameterEditor();
    /** Opens the modulator mixer for the parameter under the knob, with the enclosing
        editor's modulation panel as the place its slot buttons lead to. */
    void openModMixer();
    bool inLinkMode() const noexcept;

    juce::GlowEffect glow;
    juce::SharedResourcePointer<MySharedData> sharedData;
    bool showLabel = true;
    std::array<KnobLayer, 4> knobLayers;
    float lastScreenX = 0.0f;
    juce::WeakReference<MidiParam> param;
    float dragStartValue = 0.0f;
    float lastShownModulation = std::numeric_limits<float>::quiet_NaN();
    bool dragging = false;    // the press began a drag (not a menu, a learn click or a switch)
    bool allowed = true;      // the view's say (see setAllowed)
    NameAndValueLabel label { this, "name" };
    juce::Colour darkerColour, darkColour, sliderColour;

    /** The palette colours the painters read, looked up when the control's colours, its look
        and feel or its parent change rather than on every frame. */
    struct Palette
    {
        juce::Colour deep, raised, background, panel, text;
    };
    Palette palette;
    bool paletteStale = true;
    StaticLayer faderFace;
    juce::Colour layerColour;    // the colour the knob layers were last built in

    /** What a knob's picture is made from; the picture is kept until one of these changes. */
    struct KnobFace
    {
        float value = -1.0f, modulated = -1.0f, rangeStart = 0.0f, rangeEnd = 0.0f;
        juce::Colour colour, modColour, track;
        bool recorded = false;

        auto tied() const { return std::tie (value, modulated, rangeStart, rangeEnd, colour, modColour, track, recorded); }
        bool operator!= (const KnobFace& other) const { return tied() != other.tied(); }
    };

    KnobFace lastFace;
    juce::Image knobImage;       // the knob's last picture: arcs cut to the track ring under the layers
    juce::Rectangle<int> knobArea;   // where that picture holds any paint
    juce::SharedResourcePointer<KnobRefreshDriver> refreshDriver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQ_Slider)
};
