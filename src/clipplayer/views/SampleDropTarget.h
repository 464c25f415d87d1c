#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SamplePlayer;

/** What the clip player's drop targets (a pad, the waveform view) share: they show a drag
    held over them, load the first of the files dropped on them into their player, and load a
    dropped web address from the download folder when it is there, else download it.

    Message thread only. The view that derives from it says which player it loads into; it
    draws the drag state itself (isDragOver). */
class SampleDropTarget : public juce::DragAndDropTarget,
                         public juce::FileDragAndDropTarget
{
public:
    bool isDragOver() const noexcept { return dragOver; }

    void itemDragEnter (const SourceDetails&) override { setDragOver (true); }
    void itemDragExit (const SourceDetails&) override  { setDragOver (false); }
    void fileDragExit (const juce::StringArray&) override { setDragOver (false); }
    void filesDropped (const juce::StringArray& files, int, int) override;

    /** The player drops load into; none once it is gone. */
    virtual SamplePlayer* getSamplePlayer() const = 0;

protected:
    explicit SampleDropTarget (juce::Component& viewThatShowsIt) : view (viewThatShowsIt) {}

    /** Marks a drag as held over the view or not, and repaints it. */
    void setDragOver (bool isOver);

    /** Loads a web address's file from the download folder when it is there, else downloads
        it; an address with no place in the download folder loads nothing. */
    static void loadWebAddress (SamplePlayer& player, const juce::String& address);

    bool dragOver = false;

private:
    juce::Component& view;
};
