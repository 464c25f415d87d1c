#pragma once

#include "AutomationRecorder.h"
#include "LinkPressWatch.h"
#include "ModTilePager.h"
#include "TileHoverWatch.h"
#include "modulation/AutoMod.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/SyncRepaintProxy.h"

class InternalPlugin;

/** The strip of modulator tiles under an editor's toolbar: the automation recorder at its
    left end, then one tile per modulator slot with the slot's kind, a live trace of its output
    and three hover buttons (enable, open the modulation panel, link), "<" and ">" when not all
    tiles fit, and "+" to add an empty slot. A press in the middle of an empty tile opens the
    menu of kinds; one in its top-left corner switches the modulator, one in its top-right
    corner opens the panel on an active modulator, empties a disabled one or removes an empty
    slot.

    Message thread only. The tiles follow the processor's slot list (see rebuildEditors); the
    processor outlives the strip. The editor that hosts the strip opens the modulation panel
    through onShowPanel. */
class ModToolbar : public ColorShiftingComponent,
                   public juce::ChangeListener,
                   private DisplayTimer
{
public:
    class ModSelector : public juce::TextButton
    {
    public:
        explicit ModSelector (juce::ReferenceCountedObjectPtr<AutoMod> modulator);
        ~ModSelector() override;

        void updateButtonVisibility();
        /** Links this tile's modulator to a parameter of the strip's processor. */
        void linkFocusedModTo (MidiParam* param, bool toggle);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { updateButtonVisibility(); }
        void mouseExit (const juce::MouseEvent&) override  { updateButtonVisibility(); }

        juce::SharedResourcePointer<MySharedData> sharedData;
        juce::ReferenceCountedObjectPtr<AutoMod> mod;
        juce::DrawablePath emptyIcon;
        juce::DrawableButton ioButton { "IO", juce::DrawableButton::ImageFitted };
        juce::DrawableButton configButton { "config", juce::DrawableButton::ImageFitted };
        juce::DrawableButton linkButton { "link", juce::DrawableButton::ImageFitted };

    private:
        ModToolbar* getToolbar() const;
        SyncRepaintProxy proxy { this };
        LinkPressWatch linkPresses { [this] (const juce::MouseEvent& e) { mouseDown (e); } };
        TileHoverWatch hover { *this, [this] { updateButtonVisibility(); } };
    };

    explicit ModToolbar (InternalPlugin* processor);
    ~ModToolbar() override;

    /** Opens the modulation panel focused on a slot; set by the editor that hosts the strip. */
    std::function<void (int slot)> onShowPanel;

    void refreshUI();
    void rebuildEditors();

    InternalPlugin* getProcessor() const noexcept { return processor; }
    AutomationRecorder& getRecorder() noexcept { return recorder; }
    int getNumTiles() const noexcept { return selectors.size(); }
    ModSelector* getTile (int index) const noexcept { return selectors[index]; }
    juce::TextButton& getAddButton() noexcept { return pager.addButton; }
    juce::TextButton& getNextButton() noexcept { return pager.nextButton; }
    juce::TextButton& getPrevButton() noexcept { return pager.prevButton; }
    int getFirstVisible() const noexcept { return pager.firstVisible; }
    int getFocusedIndex() const noexcept { return focusedIndex; }

    /** The menu of kinds that a press on an empty tile opens. */
    static juce::PopupMenu buildTypeMenu();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void timerCallback() override;
    void showPanel (AutoMod& mod);

    juce::SharedResourcePointer<MySharedData> sharedData;
    AutomationRecorder recorder;
    ModTilePager pager;
    int focusedIndex = 0;
    juce::OwnedArray<ModSelector, juce::CriticalSection> selectors;
    InternalPlugin* processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModToolbar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModToolbar)
};

/** The type menu's callback: marks the chosen kind on the modulator (a dismissed menu gives 0,
    which leaves an empty slot as it is). */
void myMenuCallback (int result, juce::ReferenceCountedObjectPtr<AutoMod> mod);
