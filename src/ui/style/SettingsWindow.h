#pragma once

#include "ColorShiftingComponent.h"
#include "framework/MySharedData.h"

#include <functional>
#include <memory>

/** The frame of every dialog: a borderless floating panel with its own 24-pixel title bar, a
    close button "X" and a button "Desktop", that owns one content component and shows it at a
    scale, 4 pixels in from the sides and below the title bar.

    It is usually shown inside a Screen overlay. A press on its title strip, its "Desktop"
    button, or the host losing the foreground while the dialog is open moves it out of the
    overlay onto the desktop as a window of its own (the overlay then ends), where its title
    strip drags it. It deletes itself, and its content with it, when "X" is clicked or the
    content hides itself. Every window placed on the desktop is listed process-wide so that a
    processor going away can close them all.

    Message thread only. */
class SettingsWindow : public ColorShiftingComponent,
                       private juce::ComponentListener,
                       private juce::Timer
{
public:
    /** Takes ownership of the content; the scale is multiplied by the desktop's global scale
        factor as it is now. The window is visible but in no parent yet. */
    SettingsWindow (juce::String title, juce::Component* content, float scale);
    ~SettingsWindow() override;

    /** Moves the window out of its parent onto the desktop, once. */
    void placeOnDesktop();

    /** Deletes every settings window that is on the desktop: called when a processor goes away,
        whose dialogs would otherwise outlive it. */
    static void closeAllSettingsWindows();

    /** The settings windows now on the desktop. */
    static int getNumWindowsOnDesktop() noexcept;

    /** Whether the dialog may stay inside its overlay: the host is the foreground process and
        some component has keyboard focus. Replaceable for tests. */
    std::function<bool()> keepsItsPlace;

    juce::Component* getContent() const noexcept { return content.get(); }
    const juce::String& getTitle() const noexcept { return title; }
    float getScale() const noexcept { return scale; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::DrawableButton& getDesktopButton() noexcept { return desktopButton; }

    static constexpr int titleHeight = 24, margin = 4;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void childBoundsChanged (juce::Component*) override;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void timerCallback() override;

    int wantedWidth() const;
    int wantedContentHeight() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton { "X" };
    juce::DrawableButton desktopButton { "Desktop", juce::DrawableButton::ImageFitted };
    juce::ComponentDragger dragger;
    float scale = 1.0f;
    bool onDesktop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
