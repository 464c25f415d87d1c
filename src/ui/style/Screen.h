#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The overlay through which dialogs are shown: a borderless, always-on-top desktop window over
    the main display's user area, a translucent black veil with one content component centred
    on it.

    The overlay owns the content and ends itself, deleting itself exactly once, when the veil is
    clicked (at the click's release), when the content is hidden (both also delete the content), when the content is
    deleted elsewhere, or when the content is moved out of it (a settings window that goes onto
    the desktop); the last two leave the content alone. Callers create it with new and keep no
    pointer; any overlay still alive at shutdown is deleted then. Without a display the overlay
    is never put on the desktop and only ends by those same events or at shutdown.

    Message thread only; no code of it runs after it has deleted itself. */
class Screen : public juce::Component,
               private juce::ComponentListener,
               public juce::DeletedAtShutdown
{
public:
    /** A null content gives an overlay that never shows. onClose, when set, is called once from
        the destructor with the content while it is still alive, or with null when the content
        was released or deleted elsewhere. */
    Screen (juce::Component* content, std::function<void (juce::Component*)> onClose);
    ~Screen() override;

    juce::Component* getContent() const noexcept { return content.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void childrenChanged() override;

    /** The size a content without a width is given. */
    static constexpr int defaultContentWidth = 300, defaultContentHeight = 450;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Stops listening to the content and gives it up without deleting it. */
    void releaseContent();

    std::unique_ptr<juce::Component> content;
    std::function<void (juce::Component*)> onClose;
    bool ending = false, pressedOnVeil = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
