#pragma once

#include "AP_Layout.h"

#include "framework/MySharedData.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/HostWindowRefresh.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The editor window every internal processor hands to its host.

    It frames the processor's own view in an AP_Layout (toolbar, menu, strips) and scales that
    layout to the window: the window keeps the layout's aspect ratio and may grow to 2.5 times
    its size, though never taller than the tallest display. A view marked with the component property "miniview" may also shrink to a
    quarter, and then fills the window under the toolbar unscaled (compact mode); any other view snaps back to
    the layout's own size when the window gets narrower, unless the layout would not fit the
    screen: then it may be scaled down until it fits (allowShrinkingInto), never below
    smallestScale, and the window opens at that size.

    The window's width and the palette seed live in the processor's per-plugin settings
    ("UISeedColor", "contrast", "sat", "width", "height"): the master processor's editor restores
    the palette, every editor restores its width, and every editor writes all five when it
    closes. While "Live" is on, a press anywhere in the window switches the processor on
    until the release.

    Owns the layout, which owns the native view. The processor must outlive the editor (hosts
    delete editors first). Message thread only. */
class AP_Editor : public juce::AudioProcessorEditor,
                  private DisplayTimer
{
public:
    AP_Editor (juce::Component* nativeUI, juce::AudioPluginInstance* processor);
    ~AP_Editor() override;

    void setToolbarVisible (bool visible)                 { layout.setToolbarVisible (visible); }
    bool isToolbarVisible() const noexcept                { return layout.isToolbarVisible(); }
    void addToolbarComponent (juce::Component* component) { layout.addToolbarComponent (component); }

    /** -1 selects the window's second rendering engine where the platform has one. */
    void setRenderer (int engine);

    /** Lets the window show the layout scaled down where its own size would not fit `room` (the
        part of a display the editor may take, less what frames it): down to the scale that
        fits, never below smallestScale, under which its smallest texts would no longer read.
        A room that holds the layout keeps the smallest size at the layout's own. A compact
        view ("miniview") shrinks its own way and is left alone. Returns the smallest scale now
        allowed, 1 when the layout is never scaled down. */
    float allowShrinkingInto (juce::Rectangle<int> room);

    /** The smallest scale of the layout: its 10-pixel texts are 8 pixels high there. */
    static constexpr float smallestScale = 0.8f;

    /** The editor's size with the layout scaled by s (s below 1 only as allowShrinkingInto
        lets it). */
    juce::Rectangle<int> sizeAtScale (float s) const;

    AP_Layout& getLayout() noexcept { return layout; }
    juce::Component* getNativeUI() const noexcept { return layout.getNativeView(); }
    juce::TextButton& getRendererButton() noexcept { return rendererButton; }

    /** The glow's strength over a window of a width. */
    static float glowStrengthFor (int width) noexcept;

    /** A faint vertical wash in the palette's raised-panel colour over an image. */
    class DitherEffect : public juce::ImageEffectFilter
    {
    public:
        void applyEffect (juce::Image&, juce::Graphics&, float scaleFactor, float alpha) override;

    private:
        juce::ColourGradient gradient;
    };

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void parentHierarchyChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void selectSecondRenderer();
    bool isMiniview() const;
    /** The largest user-area height of the connected displays; 0 without a display. */
    static int tallestDisplayHeight();
    void writeWindowSettings();

    AP_Layout layout;
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* processor;
    juce::TextButton rendererButton { "D2D" };
    DitherEffect wash;
    int maxWidth = 0, maxHeight = 0;
    float minimumScale = 1.0f;   // below 1 only where the layout would not fit the screen
    int lastScreenX = 0, lastScreenY = 0;
    bool holdingLive = false;
    /** Slows the refresh of the window a plug-in host made for the editor while nothing in it
        is drawn; the Standalone's window does that itself. */
    HostWindowRefresh hostWindowRefresh;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
