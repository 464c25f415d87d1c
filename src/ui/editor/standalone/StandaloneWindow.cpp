#include "StandaloneWindow.h"

#include "ui/editor/AP_Editor.h"

#include <utility>

namespace StandaloneWindowDetail
{
    /** Draws JUCE's muted-input notice in the colours it asks for (dark text on its pale
        yellow band) and in the interface's typeface. */
    struct NoticeLook : juce::LookAndFeel_V4
    {
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& f) override
        {
            return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (f);
        }
    };

    NoticeLook& noticeLook()
    {
        static NoticeLook look;
        return look;
    }

    juce::Component* findNotice (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (dynamic_cast<juce::Label*> (child) != nullptr && child->getName() == "notification")
                return child->getParentComponent();

            if (auto* found = findNotice (*child))
                return found;
        }

        return nullptr;
    }

    const juce::Rectangle<int> noDisplay;

    /** The usable area of the display the window is on (the primary one before it shows). */
    juce::Rectangle<int> displayArea (const juce::Component& window)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (const auto* d = window.isOnDesktop() ? displays.getDisplayForRect (window.getScreenBounds()) : displays.getPrimaryDisplay())
            return d->userArea;

        return noDisplay;
    }
}

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title,
                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    settings, false)
{
    styleNotice();
    fitToEditor();
}

StandaloneWindow::~StandaloneWindow()
{
    cancelPendingUpdate();
    if (auto* notice = getContentComponent() != nullptr ? StandaloneWindowDetail::findNotice (*getContentComponent()) : nullptr)
        notice->setLookAndFeel (nullptr);
}

void StandaloneWindow::styleNotice()
{
    if (auto* content = getContentComponent())
        if (auto* notice = StandaloneWindowDetail::findNotice (*content))
            notice->setLookAndFeel (&StandaloneWindowDetail::noticeLook());
}

void StandaloneWindow::resized()
{
    // A size from outside (the window system or a script) is remembered as it came: JUCE's
    // window then lets the editor pick a height for the width, and grows to wrap it, inside
    // this very call. The fit, once all that has run, works from the size that was asked for.
    const auto outermost = resizeDepth++ == 0;
    if (outermost && ! fitting)
        askedFor = getLocalBounds();

    juce::StandaloneFilterWindow::resized();
    --resizeDepth;

    if (outermost && ! fitting)
        triggerAsyncUpdate();
}

juce::BorderSize<int> StandaloneWindow::frameAroundEditor() const
{
    // The title bar and border, and above the editor the notice when it shows.
    auto frame = const_cast<StandaloneWindow*> (this)->getContentComponentBorder();

    if (auto* content = getContentComponent())
        if (auto* notice = StandaloneWindowDetail::findNotice (*content); notice != nullptr && notice->isVisible())
            frame.setTop (frame.getTop() + notice->getHeight());

    return frame;
}

juce::Rectangle<int> StandaloneWindow::fitEditor (juce::AudioProcessorEditor& editor, juce::Rectangle<int> area)
{
    auto* constrainer = editor.getConstrainer();
    const auto minW = constrainer != nullptr ? constrainer->getMinimumWidth() : 1;
    const auto maxW = constrainer != nullptr ? juce::jmax (minW, constrainer->getMaximumWidth()) : area.getWidth();

    // The editor decides its height from its width; a few rounds find the widest editor whose
    // height fits as well.
    auto width = juce::jlimit (minW, maxW, area.getWidth());
    for (int round = 0; round < 4; ++round)
    {
        editor.setSize (width, editor.getHeight());
        if (editor.getHeight() <= area.getHeight() || width <= minW)
            break;

        width = juce::jlimit (minW, maxW, (int) std::floor ((double) width * area.getHeight() / editor.getHeight()));
    }

    return editor.getLocalBounds();
}

void StandaloneWindow::fitToEditor()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    if (editor == nullptr || fitting)
        return;

    const juce::ScopedValueSetter<bool> busy (fitting, true);
    const auto frame = frameAroundEditor();

    auto wanted = frame.subtractedFrom (askedFor.isEmpty() ? getLocalBounds() : std::exchange (askedFor, {}));
    if (const auto screen = StandaloneWindowDetail::displayArea (*this); ! screen.isEmpty())
    {
        const auto room = frame.subtractedFrom (screen.withZeroOrigin());
        wanted = wanted.getIntersection (room);

        // A screen smaller than the editor's own size: the editor may scale itself down to fit.
        if (auto* shell = dynamic_cast<AP_Editor*> (editor))
            shell->allowShrinkingInto (room);
    }

    const auto editorSize = fitEditor (*editor, wanted);
    const auto windowSize = frame.addedTo (editorSize);
    if (windowSize.getWidth() != getWidth() || windowSize.getHeight() != getHeight())
    {
        setSize (windowSize.getWidth(), windowSize.getHeight());

        // The window system may still hold a notice of the size it gave, and hand it back
        // after this one: look once more when things have settled.
        juce::Timer::callAfterDelay (300, [safe = juce::Component::SafePointer<StandaloneWindow> (this), windowSize]
        {
            if (safe != nullptr && (safe->getWidth() != windowSize.getWidth() || safe->getHeight() != windowSize.getHeight()))
                safe->fitToEditor();
        });
    }

    // Kept on its display: a window grown at its place may reach past the screen's edge.
    if (const auto screen = StandaloneWindowDetail::displayArea (*this); ! screen.isEmpty() && isOnDesktop())
        setTopLeftPosition (juce::jlimit (screen.getX(), juce::jmax (screen.getX(), screen.getRight() - getWidth()), getX()),
                            juce::jlimit (screen.getY(), juce::jmax (screen.getY(), screen.getBottom() - getHeight()), getY()));
}
