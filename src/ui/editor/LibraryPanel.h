#pragma once

#include "LowerSidebar.h"

#include "framework/EffectsReferencer.h"
#include "library/views/LibraryView.h"
#include "ui/style/ColorShiftingComponent.h"

#include <memory>

class InternalPlugin;

/** The library as the editor's "Library" dialog shows it: the library tree (the processor's
    presets by pack, the samples and tracks by artist, the effects) above a lower sidebar whose
    tabs hold the audio search (" Library ") and the processor's effects chain (" FX Chain ").

    The tree fills what the sidebar leaves: everything above its tab bar while the sidebar slides,
    everything above the open sidebar while its "Stay" button locks it open.

    Owns the tree, the sidebar and the referencer the chain tab follows; the processor is not
    owned and must outlive the panel. Message thread only. */
class LibraryPanel : public ColorShiftingComponent,
                     private juce::Button::Listener
{
public:
    explicit LibraryPanel (InternalPlugin* processor);
    ~LibraryPanel() override;

    LibraryView& getTreeView() noexcept    { return *treeView; }
    LowerSidebar& getSidebar() noexcept    { return *sidebar; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int startWidth = 640, startHeight = 560;

private:
    void buttonClicked (juce::Button*) override;

    EffectsReferencer::Ptr chain;
    std::unique_ptr<LibraryView> treeView;
    std::unique_ptr<LowerSidebar> sidebar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
