#pragma once

#include "framework/MySharedData.h"
#include "presets/views/SearchBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** A table of the audio the user has downloaded into the library (the samples' "Downloads"
    child): a search box that filters it, a "rescan" button and five columns (title, artist,
    album, tempo, length). A click previews the row's file; a row drags out as a file; one file
    or folder dropped on the view is added to the library.

    The list is a copy of the library's, refreshed on every library broadcast; sorting and
    filtering never change the library. Message thread only. */
class DownloadedItemsTable : public juce::Component,
                             public juce::TableListBoxModel,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget,
                             public juce::DragAndDropContainer,
                             private juce::Label::Listener,
                             private juce::ChangeListener,
                             private juce::Button::Listener
{
public:
    explicit DownloadedItemsTable (LibraryManager* library);
    ~DownloadedItemsTable() override;

    void getDownloads();
    void searchFor (const juce::String& text);
    juce::String getCellTextValue (int row, int columnId) const;

    juce::ValueTree getList() const noexcept        { return downloads; }
    juce::TableListBox& getTable() noexcept         { return table; }
    SearchBox& getSearchBox() noexcept              { return *searchBox; }
    juce::TextButton& getRescanButton() noexcept    { return *rescanButton; }

    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    bool isInterestedInDragSource (const SourceDetails&) override     { return true; }
    bool shouldDrawDragImageWhenOver() override                       { return true; }
    void itemDropped (const SourceDetails&) override                  {}
    bool isInterestedInFileDrag (const juce::StringArray&) override   { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override;

private:
    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    LibraryManager* library;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<SearchBox> searchBox;
    std::unique_ptr<juce::TextButton> rescanButton;
    juce::ValueTree downloads { "Downloads" };
    juce::String lastSearch;
    juce::TableListBox table;
    juce::Font cellFont { 14.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadedItemsTable)
};
