#pragma once

#include "PadDetailsRow.h"
#include "VQ_TabbedComponent.h"

#include "ui/style/ColorShiftingComponent.h"

class LibraryManager;

/** A drawer along the bottom of a view: 200 pixels of tabs of which only the tab bar shows
    until the mouse enters, when it slides up; it slides back down (to a 20-pixel edge at half
    opacity) when the mouse leaves, unless the "Stay" button locks it open, as it starts. Its
    first tab, " FX Chain ", shows the chain of an effects referencer.

    Owns its tabs and the contents added to them. Message thread only; the slides run on
    JUCE's animator. */
class LowerSidebar : public ColorShiftingComponent
{
public:
    explicit LowerSidebar (EffectsReferencer* referencer);
    ~LowerSidebar() override;

    /** Adds a tab (content owned by the tabs). */
    void addTab (const juce::String& name, juce::Component* content);

    /** Adds the " Library " tab with the library's audio search; the library is not needed. */
    void addLibraryTabs (LibraryManager* library);

    VQ_TabbedComponent& getTabs() noexcept     { return *tabs; }
    juce::DrawableButton& getStayButton() noexcept { return stayButton; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentSizeChanged() override;

    static constexpr int openHeight = 200, tabDepth = 22, closedEdge = 20;

private:
    int parentHeight() const;
    void slideTo (int y, int milliseconds, float alpha);

    juce::ComponentAnimator animator;
    juce::DrawableButton stayButton { "Stay", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<VQ_TabbedComponent> tabs;
    PadDetailsRow* chainRow = nullptr;   // owned by the first tab
};
