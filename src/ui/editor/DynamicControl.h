#pragma once

#include "framework/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Button.h"

/** The base of the rows and panels of an effects chain's views: a framed, resizable,
    focusable control that knows its chain through its own referencer (weakly), draws its
    name, collapses to a 20-pixel strip and expands again inside a chain row, can carry an
    on/off switch in its top left corner, and closes itself on Delete or Backspace.

    Whoever adds it to a parent owns it, except that Delete or Backspace on it deletes it.
    Message thread only. */
class DynamicControl : public ColorShiftingComponent,
                       public juce::ChangeBroadcaster,
                       public juce::TooltipClient,
                       public juce::KeyListener
{
public:
    /** A free-standing control; it is its own key listener. */
    explicit DynamicControl (const juce::String& name);
    DynamicControl (const juce::String& name, EffectsHost* host);
    ~DynamicControl() override;

    juce::String getTooltip() override { return "Dynamic Control\n select a control to view"; }
    virtual EffectsHost* getEffectsHost() const;

    /** Delete or Backspace on the control itself closes it; the key goes no further. */
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;

    void addEnableButton (MidiParam* param);
    void setAlwaysEnabled();
    VQ_Button* getEnableButton() const noexcept { return enableButton.get(); }

    /** The control's handle on its chain, which views inside it (a knob grid) share. */
    EffectsReferencer* getReferencer() const noexcept { return referencer.get(); }

    /** Whether the parent is a chain row, where clicks collapse and expand the control. */
    bool isInRow() const;

    /** Chain rows mark themselves with this component property. */
    static constexpr const char* rowMarker = "collapsingRow";
    static constexpr int collapsedWidth = 20;

    int getExpandedWidth() const noexcept { return expandedWidth; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }
    juce::ResizableCornerComponent& getResizer() noexcept { return resizer; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;

protected:
    /** Deletes the control, taking it out of its parent first. */
    void closeItself();

    int expandedWidth = 400;
    EffectsReferencer::Ptr referencer;

private:
    juce::ComponentAnimator animator;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer { this, &constrainer };
    std::unique_ptr<VQ_Button> enableButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicControl)
};

/** A control that shows one named control of an effects chain at a time: a column of buttons,
    one per control the chain lists, and once one is chosen that control with a close button
    back to the list. Its component name is "Control" while the list shows, else the shown
    control's name, which the chain saves with its UI state. Message thread only. */
class ControlsContainer : public DynamicControl,
                          public juce::Button::Listener,
                          public juce::ChangeListener
{
public:
    explicit ControlsContainer (EffectsHost* host);
    explicit ControlsContainer (juce::Component* control);
    ~ControlsContainer() override;

    /** Shows the control (taking ownership); null changes nothing. */
    void setControlToView (juce::Component* control);
    /** Shows the chain's control of that name; a name the chain does not list goes back to the list. */
    void setControlToView (const juce::String& name);
    void setControlToView (int index);
    void clearUI();

    /** Follows another handle on the chain (a view that stacks containers shares its own). */
    void setReferencer (EffectsReferencer::Ptr);

    juce::Component* getCurrentControl() const noexcept { return currentControl.get(); }
    int getNumControlButtons() const noexcept { return controlButtons.size(); }
    juce::TextButton* getControlButton (int i) const noexcept { return controlButtons[i]; }
    juce::DrawableButton& getBackButton() noexcept { return backButton; }

    juce::String getTooltip() override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void resized() override;

private:
    void setUp();

    juce::OwnedArray<juce::TextButton> controlButtons;
    juce::DrawableButton backButton { "load", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Component> currentControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsContainer)
};
