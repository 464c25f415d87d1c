#pragma once

#include "MidiClip.h"
#include "framework/InternalPlugin.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_MidiKeyboardComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

class AudioClip;
class SamplePlayer;

/** What every step editor of the process shares: the visible range in quarter notes, the
    grid, the rows shown, the selected notes and the state of the drag under way. Message
    thread only. */
struct StepEditorState
{
    float viewStart = 0.0f, viewEnd = 4.0f;
    float quantInterval = 0.125f;
    float topNote = 72.0f, bottomNote = 60.0f;
    juce::ReferenceCountedArray<BeatSequence::NoteEvent> selection;
    /** Copies of the selected notes taken when a drag starts; entry i belongs to selection i. */
    juce::OwnedArray<BeatSequence::NoteEvent> dragSnapshot;
    juce::MouseCursor mouseDownCursor;
    int lastYShift = 0;

    static StepEditorState& get();

    void select (BeatSequence::NoteEvent* note);
    bool isSelected (const BeatSequence::NoteEvent* note) const { return selection.contains (note); }
    void takeSnapshot();
};

/** One note's box on its row: selects on a press, moves or resizes (by the cursor it showed
    over its edges or middle) on a drag, and becomes the only selection on a plain click. */
class StepBox : public ColorShiftingComponent
{
public:
    explicit StepBox (BeatSequence::NoteEvent::Ptr note);
    ~StepBox() override = default;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void parentSizeChanged() override { updateBounds(); }

    /** Bounds from the note's start and end in the row's time range. */
    void updateBounds();

    BeatSequence::NoteEvent::Ptr note;

private:
    void chooseCursor (int x);

    bool dragged = false;
};

/** One note row: its sequence's notes as boxes; a double-click on empty space adds a note
    there (a quarter note long, on the grid), Delete or Backspace removes the row's selected
    notes, a click on its background empties the selection. */
class StepSeqRow : public ColorShiftingComponent,
                   public juce::KeyListener,
                   public juce::ChangeListener
{
public:
    StepSeqRow (BeatSequence* sequence, int noteNumber);
    ~StepSeqRow() override;

    void refreshRow();
    void removeEvent (BeatSequence::NoteEvent::Ptr note);
    void addEvent (StepBox* box);
    static void setQuantInterval (float interval);
    void setViewLength (float start, float end);

    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshRow(); }

    BeatSequence* getSequence() const noexcept { return sequence; }
    int getNoteNumber() const noexcept { return noteNumber; }
    int getNumBoxes() const noexcept { return boxes.size(); }
    StepBox* getBox (int i) const { return boxes[i]; }

private:
    BeatSequence* sequence = nullptr;
    int noteNumber = 60;
    juce::OwnedArray<StepBox> boxes;
};

/** The velocity lane: one dot and line per note, velocity 1 at 5 % from the top and 0 at
    95 %; a press on a note and a vertical drag set the selected notes' velocities. */
class VelocityRow : public ColorShiftingComponent
{
public:
    explicit VelocityRow (MidiClip& clip);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;

    /** The note under a point of the lane, or null. */
    BeatSequence::NoteEvent::Ptr hitTest (juce::Point<int> p) const;

private:
    MidiClip& clip;
};

/** The step editor of a MIDI clip: a keyboard at the left, one row per note with the note
    boxes, the velocity lane at the bottom and a playhead from the shared transport (red while
    the clip is highlighted). Dragging a box vertically moves the selected notes by semitones.
    Message thread only; the clip is not owned and must outlive the editor. */
class StepSeqViewer : public ColorShiftingComponent,
                      public juce::Timer,
                      public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::ChangeListener,
                      public juce::Button::Listener
{
public:
    StepSeqViewer (juce::MidiKeyboardState& keyboardState, MidiClip& clip);
    ~StepSeqViewer() override;

    void setClip (MidiClip* clip);
    void refreshUI();
    void focusedMidiEvent (BeatSequence::NoteEvent::Ptr note);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** A double-click on a row adds a quarter-note note on the one-bar grid (0.125 of the
        grid is an eighth note) to that row's sequence; the row adds its own on its grid. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDropped (const SourceDetails&) override { repaint(); }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragExit (const SourceDetails&) override { repaint(); }
    void fileDragEnter (const juce::StringArray&, int, int) override { repaint(); }
    void fileDragExit (const juce::StringArray&) override { repaint(); }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override { repaint(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }

    int getNumRows() const noexcept { return rows.size(); }
    StepSeqRow* getRow (int i) const { return rows[i]; }
    VelocityRow& getVelocityLane() noexcept { return velocityLane; }
    VQ_MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }
    juce::DrawableButton& getSnapButton() noexcept { return snapButton; }

    bool showKeyboard = true, showVelocity = true;

private:
    juce::SharedResourcePointer<MySharedData> shared;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageOnButtonBackground };
    VQ_MidiKeyboardComponent keyboard;
    juce::DrawableButton snapButton { "snap to grid", juce::DrawableButton::ImageOnButtonBackground };
    VelocityRow velocityLane;
    MidiClip* clip;
    juce::OwnedArray<StepSeqRow> rows;
    bool pressInLane = false;
};

/** An overview strip that chooses a visible part (start and width, fractions) of an audio
    clip: a press centres the window on the pointer, dragging up widens it. Broadcasts every
    change of the window. Message thread only. */
class MidiPatternNavigator : public ColorShiftingComponent,
                             public juce::ChangeListener,
                             public juce::ChangeBroadcaster,
                             public juce::Timer,
                             public juce::FileDragAndDropTarget
{
public:
    explicit MidiPatternNavigator (SamplePlayer* player);
    explicit MidiPatternNavigator (AudioClip* clip);
    ~MidiPatternNavigator() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}
    void timerCallback() override { repaint(); }

    juce::Range<double> getVisibleRange() const noexcept { return { visibleStart, visibleStart + visibleWidth }; }

private:
    void watch();

    juce::File lastFile;
    juce::AudioFormatManager formats;
    juce::WeakReference<InternalPlugin> player;
    AudioClip* clip = nullptr;
    bool watchesPlayer = false;
    double dragStartWidth = 0.1;
    double visibleStart = 0.0, visibleWidth = 1.0;
};
