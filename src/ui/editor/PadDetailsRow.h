#pragma once

#include "CollapsingRowUI.h"
#include "DynamicControl.h"

/** The details row of an effects chain: a framed, scrollable strip (a CollapsingRowUI in a
    viewport) that follows the chain of whichever processor has the focus, checked every
    100 ms, unless its "lock" button holds it on the chain it shows. A plug-in identifier
    dropped on it loads that plug-in into the chain's first empty slot; the row itself can be
    dragged away ("component").

    Owns its strip, viewport and button; holds chains weakly. Every key that reaches it stops
    here. Message thread only. */
class PadDetailsRow : public DynamicControl,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener,
                      public juce::DragAndDropTarget,
                      private juce::Timer
{
public:
    /** Shows the referencer's chain and moves it with the focus. */
    explicit PadDetailsRow (EffectsReferencer* referencer);
    /** Shows a chain and moves with the focus; it makes its own referencer when it first moves. */
    explicit PadDetailsRow (EffectsHost* host);
    ~PadDetailsRow() override;

    /** Shows another chain; nothing for null or while locked. */
    void setEffectsHost (EffectsHost*);

    /** The chain of the row's own referencer, or null. */
    EffectsHost* getEffectsHost() const override;

    CollapsingRowUI& getRow() noexcept { return row; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::DrawableButton& getLockButton() noexcept { return lockButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return true; }
    using juce::Component::keyPressed;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    static constexpr int dragDistance = 20;

private:
    void setUp();
    void showRowInViewport();
    void setIdFromHostName (const juce::String&);
    void timerCallback() override;

    juce::SharedResourcePointer<MySharedData> sharedData;
    EffectsReferencer::Ptr chainReferencer;
    juce::WeakReference<EffectsHost> lastSeenHost;
    juce::Viewport viewport { "prop view viewport" };
    CollapsingRowUI row;
    juce::DrawableButton lockButton { "lock", juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDetailsRow)
};
