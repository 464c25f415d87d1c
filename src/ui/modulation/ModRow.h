#pragma once

#include "LinkPressWatch.h"
#include "TileHoverWatch.h"
#include "modulation/AutoMod.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

class InternalPlugin;

/** The synthesizer editor's row of modulators: one rounded container per slot, in the
    modulator's own colours, holding the modulator's full editor. A container is wide (250
    pixels) while pinned or focused, else narrow (100) with the modulator's recent output in
    place of its editor; width changes are animated. Hover buttons enable the modulator, empty
    or remove the slot and arm linking; "+" adds an empty slot.

    Every container stays whole (see layOut): when the wide ones do not fit at 250 pixels they
    narrow together, and when they would have to go below 200 the pinned ones show narrow, from
    the last slot on, the focused one last of all. No container goes below the narrow width,
    where its title and switches stand clear of each other: when even that does not fit, the
    containers scroll sideways behind a bar while "+" stays at the row's right end. "+" is
    greyed once the processor has as many slots as it can hold.

    Message thread only. The containers follow the processor's slot list through its
    broadcasts, a 100 ms timer and a call posted at construction; the processor outlives the
    row. */
class ModRow : public ColorShiftingComponent,
               public juce::ChangeListener,
               private DisplayTimer
{
public:
    class ModContainer : public SyncRepaintComponent
    {
    public:
        explicit ModContainer (juce::ReferenceCountedObjectPtr<AutoMod> modulator);
        ~ModContainer() override;

        /** Shows another modulator (the slot's replacement) with a new editor. */
        void setModulator (juce::ReferenceCountedObjectPtr<AutoMod> modulator);

        void updateButtonVisibility();
        void linkFocusedModTo (MidiParam* param, bool toggle);
        bool isPinned() const noexcept { return lockButton.getToggleState(); }
        bool isFocused() const;

        /** Whether the row shows this pinned container narrow, for want of room. */
        bool isSqueezed() const noexcept { return squeezed; }
        void setSqueezed (bool shownNarrow);

        /** Whether it shows its editor (else, when active, its output trace): focused, or
            pinned with room to show it. */
        bool showsEditor() const { return isFocused() || (isPinned() && ! squeezed); }

        /** Where the kind's title is drawn from: along the top where it clears the corner
            switches, else under them. */
        int getTitleTop() const;

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { updateButtonVisibility(); }
        void mouseExit (const juce::MouseEvent&) override  { updateButtonVisibility(); }
        void focusLost (FocusChangeType) override          { resized(); }

    protected:
        /** A frame when the tile's look or, while it shows one, its output trace changes. */
        bool hasNewFrame() override;

    public:

        juce::ReferenceCountedObjectPtr<AutoMod> mod;
        juce::DrawableButton ioButton { "IO", juce::DrawableButton::ImageFitted };
        juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
        juce::DrawableButton linkButton { "link", juce::DrawableButton::ImageFitted };
        juce::DrawableButton lockButton { "lock", juce::DrawableButton::ImageFitted };
        std::unique_ptr<StyleSheet> ownStyle;
        std::unique_ptr<juce::Component> editor;

    private:
        ModRow* getRow() const;
        void load();

        bool squeezed = false;
        LinkPressWatch linkPresses { [this] (const juce::MouseEvent& e) { mouseDown (e); } };
        TileHoverWatch hover { *this, [this] { updateButtonVisibility(); } };
    };

    explicit ModRow (InternalPlugin* processor);
    ~ModRow() override;

    void refreshUI();
    void rebuildEditors();

    AutoMod* getFocusedMod() const noexcept { return focusedMod.get(); }
    void setFocusedMod (AutoMod* mod) noexcept { focusedMod = mod; }

    InternalPlugin* getProcessor() const noexcept { return processor; }
    int getNumContainers() const noexcept { return containers.size(); }
    ModContainer* getContainer (int index) const noexcept { return containers[index]; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    /** What the containers scroll in while they do not all fit the row. */
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int wideWidth = 250, narrowWidth = 100, narrowestWide = 200, addButtonWidth = 20, gap = 2;

    /** The containers' widths in a row rowWidth wide, in slot order, given which are pinned
        and which one is focused (-1 for none); squeezed tells the pinned ones shown narrow.
        None is narrower than narrowWidth: when the containers, their gaps and "+" do not fit
        even so, the focused one stays wide, the others show narrow and scrolls is set. */
    struct Layout
    {
        std::vector<int> widths;
        std::vector<bool> squeezed;
        bool scrolls = false;
    };
    static Layout layOut (const std::vector<bool>& pinned, int focused, int rowWidth);

    static constexpr int scrollBarThickness = 8;

private:
    void timerCallback() override;
    void updateAddButton();

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Component strip;   // the containers, in the viewport, which goes first
    juce::Viewport viewport;
    juce::TextButton addButton { "+" };
    int slotToReveal = -1;   // a slot just added, scrolled into view at the next layout
    juce::WeakReference<AutoMod> focusedMod;
    juce::OwnedArray<ModContainer, juce::CriticalSection> containers;
    InternalPlugin* processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModRow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModRow)
};
