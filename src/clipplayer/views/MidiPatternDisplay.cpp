/*
 * Shows a MIDI clip as a grid with a row for each note number, beside a keyboard and above a
 * velocity lane, and holds the strip that zooms and scrolls an audio clip's view. View range, snap
 * interval, selection and drag snapshot live in one shared state object. A press selects notes and
 * records the cursor, which decides the kind of drag; drags in time and velocity compute from the
 * snapshot, while pitch drags move notes between sequences. Boxes only refer to the sequences'
 * notes, and a timer keeps both in step.
 */
#include "MidiPatternDisplay.h"

#include "clipplayer/AudioClip.h"
#include "ClipLoadButton.h"
#include "NavigatorWindow.h"
#include "clipplayer/SamplePlayer.h"
#include "framework/AudioFileOpener.h"
#include "ui/style/StyleSheet.h"

namespace MidiPatternDisplayDetail
{
    StyleSheet* sheet()
    {
        // Gives null when the default look is of another class, so callers test it before taking
        // an icon.
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    bool isBlackKey (int note) noexcept
    {
        return juce::MidiMessage::isMidiNoteBlack (note);
    }

    /** The row a component belongs to: itself or its parent. */
    StepSeqRow* rowOf (juce::Component* c)
    {
        if (auto* row = dynamic_cast<StepSeqRow*> (c))
            return row;
        return c != nullptr ? dynamic_cast<StepSeqRow*> (c->getParentComponent()) : nullptr;
    }

    bool inView (float p, const StepEditorState& s) noexcept
    {
        // Both limits count as inside, so a note that ends exactly where the view starts is still
        // in view.
        return p >= s.viewStart && p <= s.viewEnd;
    }
}

//==============================================================================
StepEditorState& StepEditorState::get()
{
    // One instance serves every step editor, so a selection or snap interval set in one holds for
    // all of them.
    static StepEditorState state;
    return state;
}

void StepEditorState::select (BeatSequence::NoteEvent* note)
{
    // Duplicates are kept out because a pitch drag moves each entry in turn: a note listed twice
    // would travel two rows for each row dragged.
    if (note != nullptr && ! selection.contains (note))
        selection.add (note);
}

void StepEditorState::takeSnapshot()
{
    // Entry i of the snapshot belongs to entry i of the selection; the drag code pairs them by
    // index. The entries are copies, so they keep the old values while the notes themselves move.
    dragSnapshot.clear();
    for (auto* n : selection)
    {
        auto* copy = dragSnapshot.add (new BeatSequence::NoteEvent (n->start, n->end, n->getNoteNumber(), n->getVelocity(), n->colour));
        // The constructor above takes only number and velocity from the note; this brings over the
        // rest of its data.
        copy->note = n->note;
    }
}

//==============================================================================
StepBox::StepBox (BeatSequence::NoteEvent::Ptr n) : note (std::move (n))
{
    setName ("StepBox");
    // The fill depends on whether the pointer is over the box, so entering and leaving must cause
    // a repaint.
    setRepaintsOnMouseActivity (true);
}

void StepBox::updateBounds()
{
    // Maps the note's time to pixels of the parent row, so the box must have been added to a row
    // first. In a row 680 wide showing 0 to 4, a note from 1.0 to 1.25 starts at 170 and is 42
    // wide. An empty view range is turned away before the division.
    const auto& s = StepEditorState::get();
    auto* row = getParentComponent();
    if (note == nullptr || row == nullptr || s.viewEnd <= s.viewStart)
        return;

    const auto w = (float) row->getWidth();
    const auto x = [&] (float p) { return (p - s.viewStart) * w / (s.viewEnd - s.viewStart); };
    setBounds ((int) x (note->start), 0, (int) (x (note->end) - x (note->start)), row->getHeight());
}

void StepBox::mouseDown (const juce::MouseEvent&)
{
    // The press only adds to the selection. Reducing it to this one note waits for mouseUp, so
    // that a press on one of several selected notes can drag them all.
    StepEditorState::get().select (note.get());
    dragged = false;
}

void StepBox::mouseDrag (const juce::MouseEvent& e)
{
    auto& s = StepEditorState::get();
    auto* row = getParentComponent();
    if (row == nullptr || row->getWidth() <= 0)
        return;

    dragged = dragged || e.mouseWasDraggedSinceMouseDown();
    // The snapshot is taken once for each drag. Later events work from it and not from the moved
    // notes, so snapping does not build up an error.
    if (s.dragSnapshot.isEmpty())
        s.takeSnapshot();

    // The pixel distance becomes clip time: with 4 units shown across 800 pixels, a drag of 100
    // pixels is 0.5.
    const auto delta = (s.viewEnd - s.viewStart) * (float) e.getDistanceFromDragStartX() / (float) row->getWidth();
    const auto cursor = s.mouseDownCursor;

    // Both sizes are checked because the selection may have changed since the snapshot was taken.
    for (int i = 0; i < s.selection.size() && i < s.dragSnapshot.size(); ++i)
    {
        auto n = s.selection[i];
        const auto* from = s.dragSnapshot[i];
        if (cursor == juce::MouseCursor::DraggingHandCursor)
            n->moveNote (from->start + delta, from->end + delta, s.quantInterval);
        else if (cursor == juce::MouseCursor::LeftEdgeResizeCursor)
            n->moveNote (from->start + delta, from->end, s.quantInterval);
        else if (cursor == juce::MouseCursor::RightEdgeResizeCursor)
            n->moveNote (from->start, from->end + delta, s.quantInterval);
    }

    if (auto* r = dynamic_cast<StepSeqRow*> (row))
        r->refreshRow();
    // The row refresh only places boxes whose notes have an end in view, so the dragged box also
    // places itself.
    updateBounds();
}

void StepBox::mouseUp (const juce::MouseEvent& e)
{
    auto& s = StepEditorState::get();
    const auto mods = e.mods;
    // A plain click leaves just this note selected. After a drag, or with a modifier key held, the
    // selection stays as it is.
    if (! e.mouseWasDraggedSinceMouseDown() && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        s.selection.clear();
        s.select (note.get());
    }
    // An empty snapshot is what tells the next drag to take a new one.
    s.dragSnapshot.clear();
    if (auto* row = getParentComponent())
        row->repaint();
}

void StepBox::lookAndFeelChanged()
{
    // The row's background colours are copied to the box, so that its own lookups in paint give
    // the row's values.
    if (auto* parent = getParentComponent())
        for (auto id : { (int) StyleSheet::backgroundColourId, (int) StyleSheet::panelColourId, (int) StyleSheet::raisedPanelColourId })
            setColour (id, parent->findColour (id));
}

void StepBox::paint (juce::Graphics& g)
{
    if (note == nullptr || getWidth() < 4 || getHeight() < 4)
        return;

    auto c = findColour (StyleSheet::raisedPanelColourId).darker (0.15f);
    if (StepEditorState::get().isSelected (note.get()))
        c = c.brighter (0.3f);
    if (isMouseOver())
        c = c.brighter (0.1f);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (source.isDragging() && (isMouseOver() || isMouseButtonDown()))
        c = c.withAlpha (0.8f).withMultipliedSaturation (0.33f);

    g.setColour (c);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 2.0f);

    // No mouseMove arrives when a box comes to lie under a resting pointer, so the cursor is also
    // chosen here. It is left alone while a button is down.
    if (isMouseOver() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        chooseCursor (getMouseXYRelative().x);
}

// In a box 40 pixels wide, 0 to 4 is the left edge, 36 to 39 the right edge and the rest moves the
// note.
void StepBox::chooseCursor (int x)
{
    // The cursor over the box decides what a drag does: its edges resize, its middle moves.
    setMouseCursor (x <= 4 ? juce::MouseCursor::LeftEdgeResizeCursor
                           : x > getWidth() - 5 ? juce::MouseCursor::RightEdgeResizeCursor
                                                : juce::MouseCursor::DraggingHandCursor);
}

void StepBox::mouseMove (const juce::MouseEvent& e)
{
    if (! e.mods.isAnyMouseButtonDown())
        chooseCursor (e.x);
}

//==============================================================================
StepSeqRow::StepSeqRow (BeatSequence* seq, int note) : sequence (seq), noteNumber (note)
{
    setName ("noteRow");
    // A row without a sequence is allowed: it draws its grid, and the editing methods do nothing.
    if (sequence != nullptr)
    {
        sequence->noteNumber = note;
        sequence->addChangeListener (this);
    }
    setWantsKeyboardFocus (true);
    // The row is its own key listener, which is how keyPressed gets called; the destructor undoes
    // this.
    addKeyListener (this);
    refreshRow();
}

StepSeqRow::~StepSeqRow()
{
    removeKeyListener (this);
    if (sequence != nullptr)
        sequence->removeChangeListener (this);
}

void StepSeqRow::setQuantInterval (float interval)
{
    StepEditorState::get().quantInterval = interval;
}

void StepSeqRow::setViewLength (float start, float end)
{
    auto& s = StepEditorState::get();
    // The range is shared, so only the first row given a new range sees a difference and refreshes
    // at once. The others catch up at the viewer's next timer tick.
    if (s.viewStart != start || s.viewEnd != end)
    {
        s.viewStart = start;
        s.viewEnd = end;
        refreshRow();
    }
}

void StepSeqRow::addEvent (StepBox* box)
{
    // The box joins the row hidden; refreshRow shows it and then places it, which needs the parent
    // set here.
    addChildComponent (box);
    boxes.add (box);
}

// Brings the boxes in line with the sequence in two passes: the first drops boxes whose note has
// left the sequence or changed its number, the second gives each note in view a box and a place.
// It can be called at any time, and the timer, drags and edits all rely on it.
void StepSeqRow::refreshRow()
{
    using namespace MidiPatternDisplayDetail;
    const auto& s = StepEditorState::get();
    if (sequence == nullptr)
        return;

    // Counting down keeps the remaining indices valid when a box is removed.
    for (int i = boxes.size(); --i >= 0;)
    {
        auto* box = boxes[i];
        // A box under the pointer or held down is kept even if its note has gone. It may be in the
        // middle of its own mouseDrag, which calls this method and goes on using the box
        // afterwards.
        if (box->isMouseOver() || box->isMouseButtonDown())
            continue;

        const auto& n = box->note;
        if (n == nullptr || ! sequence->contains (n.get()) || n->getNoteNumber() != noteNumber)
        {
            removeChildComponent (box);
            boxes.remove (i);
        }
        else
        {
            box->setVisible (inView (n->start, s) || inView (n->end, s));
        }
    }

    for (int i = 0; i < sequence->getNumNotes(); ++i)
    {
        const auto n = sequence->getNote (i);
        if (n == nullptr || ! (inView (n->start, s) || inView (n->end, s)))
            continue;

        StepBox* shown = nullptr;
        // Boxes are matched by the note object itself, so repeated calls do not add a second box
        // for the same note.
        for (auto* box : boxes)
            if (box->note == n)
            {
                shown = box;
                break;
            }

        if (shown == nullptr)
        {
            shown = new StepBox (n);
            addEvent (shown);
            shown->setVisible (true);
        }
        shown->updateBounds();
    }
    repaint();
}

// The note is passed as a counted pointer, which keeps it alive while the sequence and the boxes
// let go of it. Its box is removed here even under the pointer, where refreshRow would spare it.
void StepSeqRow::removeEvent (BeatSequence::NoteEvent::Ptr note)
{
    if (sequence != nullptr)
        sequence->removeEvent (note.get());

    for (int i = boxes.size(); --i >= 0;)
        if (boxes[i]->note == note)
        {
            removeChildComponent (boxes[i]);
            boxes.remove (i);
        }
    refreshRow();
}

void StepSeqRow::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
    {
        StepEditorState::get().selection.clear();
        // The selection is shared between rows, so the whole parent is redrawn and not just this
        // row.
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

void StepSeqRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto& s = StepEditorState::get();
    if (e.originalComponent != this || sequence == nullptr || getWidth() <= 0)
        return;

    auto t = s.viewStart + (s.viewEnd - s.viewStart) * (float) e.x / (float) getWidth();
    // Snapping goes down to the grid: with an interval of 0.0625, a click at 1.30 becomes 1.25.
    if (s.quantInterval > 0.0f)
        t -= std::fmod (t, s.quantInterval);

    // Both ends of a note count as occupied, so a note from 1.0 to 1.25 also blocks a new one at
    // exactly 1.25.
    for (auto* box : boxes)
        if (box->note != nullptr && box->note->start <= t && t <= box->note->end)
            return;

    sequence->addEvent (new BeatSequence::NoteEvent (t, t + 0.25f, noteNumber, 1.0f, sequence->colour));
    refreshRow();
}

bool StepSeqRow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto& s = StepEditorState::get();
    // The delete keys act only without modifiers; Shift and Delete together remove nothing.
    if ((key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
        && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
    {
        // The loop runs over a copy, so it cannot be disturbed by a change to the selection during
        // a removal.
        const auto selected = s.selection;
        for (auto* n : selected)
            removeEvent (n);
        s.selection.clear();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
    // Every key counts as handled, not just the two above, so a key pressed on a row goes no
    // further.
    return true;
}

void StepSeqRow::paint (juce::Graphics& g)
{
    const auto& s = StepEditorState::get();
    const auto base0 = findColour (StyleSheet::deepBackgroundColourId);
    const auto base = base0.withLightness (juce::jlimit (0.0f, 1.0f, base0.getLightness() * (MidiPatternDisplayDetail::isBlackKey (noteNumber) ? 0.9f : 1.1f)));
    g.fillAll (base);

    // There are four cells to a unit of time, so a view from 0 to 4 has 16.
    const auto cells = (s.viewEnd - s.viewStart) * 4.0f;
    if (cells <= 0.0f)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cellWidth = w / cells;
    for (int d = 0; (float) d < cells; ++d)
    {
        // Brightness falls across each group of four cells, by factors of 1.3, 1.225, 1.15 and
        // 1.075, which makes the groups visible.
        g.setColour (base.withMultipliedBrightness (1.0f + 0.3f * (1.0f - 0.25f * (float) (d % 4))));
        g.fillRect (juce::Rectangle<float> ((float) d * cellWidth, 0.0f, cellWidth, h));
        const auto bar = (int) ((float) d + s.viewStart) % 4 == 0;
        g.setColour (bar ? base.withBrightness (0.6f) : base.withBrightness (0.4f).withAlpha (0.66f));
        g.drawVerticalLine ((int) ((float) d * w / cells), 0.0f, h);
    }
}

//==============================================================================
VelocityRow::VelocityRow (MidiClip& c) : clip (c) {}

BeatSequence::NoteEvent::Ptr VelocityRow::hitTest (juce::Point<int> p) const
{
    // The lane always spans four units, whatever the view range. A note from 1.0 to 1.25 is hit
    // between 0.25 and 0.3125 of the width, and with velocity 0.5 between 0.35 and 0.55 of the
    // height, measured from the bottom.
    const auto xn = (float) p.x / (float) juce::jmax (1, getWidth());
    const auto yu = 1.0f - (float) p.y / (float) juce::jmax (1, getHeight());

    for (int k = 0; k < clip.getNumSequences(); ++k)
        if (auto* seq = clip.getBeatSequence (clip.getLowestNote() + k))
            for (int i = 0; i < seq->getNumNotes(); ++i)
                if (auto n = seq->getNote (i))
                    if (n->start / 4.0f <= xn && xn <= n->end / 4.0f && std::abs (0.9f * n->getVelocity() - yu) < 0.1f)
                        return n;
    return nullptr;
}

void VelocityRow::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitTest (e.getPosition()) != nullptr ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void VelocityRow::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto panel = findColour (StyleSheet::panelColourId);
    g.setGradientFill (juce::ColourGradient::vertical (panel, 0.0f, panel.withMultipliedBrightness (0.5f), H));
    g.fillAll();

    const auto& s = StepEditorState::get();
    const auto accent = findColour (StyleSheet::accentColourId);
    for (int k = 0; k < clip.getNumSequences(); ++k)
    {
        auto* seq = clip.getBeatSequence (clip.getLowestNote() + k);
        if (seq == nullptr)
            continue;

        for (int i = 0; i < seq->getNumNotes(); ++i)
        {
            const auto n = seq->getNote (i);
            if (n == nullptr)
                continue;
            g.setColour (s.isSelected (n.get()) ? accent : seq->colour);
            // Full velocity lies 5 percent below the top and zero 5 percent above the bottom: 5
            // and 95 in a lane 100 high.
            const auto y = (0.95f - 0.9f * n->getVelocity()) * H;
            g.fillEllipse (n->start * 0.25f * W - 2.0f, y - 2.0f, 4.0f, 4.0f);
            g.drawLine (n->start * 0.25f * W, y, n->end * 0.25f * W, y);
        }
    }
}

//==============================================================================
StepSeqViewer::StepSeqViewer (juce::MidiKeyboardState& keyboardState, MidiClip& c)
    : keyboard (keyboardState, VQ_MidiKeyboardComponent::verticalKeyboardFacingRight), velocityLane (c), clip (&c)
{
    auto* sheet = MidiPatternDisplayDetail::sheet();

    addChildComponent (loadButton);
    loadButton.addListener (this);
    ClipLoadButton::style (loadButton, sheet != nullptr ? &sheet->downloadIcon : nullptr,
                           sheet != nullptr ? &sheet->closeIcon : nullptr, findColour (StyleSheet::backgroundColourId));

    addAndMakeVisible (snapButton);
    if (sheet != nullptr)
        snapButton.setImages (&sheet->gridIcon);
    snapButton.setClickingTogglesState (true);
    snapButton.setTooltip ("Snap to grid");
    // The interval is in units of time, a quarter of a grid cell; zero turns snapping off.
    snapButton.onClick = [this] { StepSeqRow::setQuantInterval (snapButton.getToggleState() ? 0.0625f : 0.0f); };

    addAndMakeVisible (keyboard);
    addAndMakeVisible (velocityLane);
    startTimer (50);
    setOpaque (true);
    removeMouseListener (this);
    // Listening to itself with nested children included brings presses on rows, boxes and the lane
    // to this class's mouse methods. The child under the pointer handles each event first, so a
    // box has already selected its note when mouseDown runs here.
    addMouseListener (this, true);
    refreshUI();
}

StepSeqViewer::~StepSeqViewer()
{
    stopTimer();
    removeMouseListener (this);
}

void StepSeqViewer::setClip (MidiClip* c)
{
    // Null is refused because the other methods use the clip without testing it.
    if (c == nullptr || c == clip)
        return;
    clip = c;
    refreshUI();
}

void StepSeqViewer::refreshUI()
{
    auto& s = StepEditorState::get();
    // The top note is exclusive: a lowest note of 36 with 16 sequences gives rows 36 to 51.
    s.topNote = (float) (clip->getLowestNote() + clip->getNumSequences());
    s.bottomNote = (float) clip->getLowestNote();

    rows.clear();
    // Rows are added from the lowest note up, so a row's index plus the lowest note is its note
    // number. The drag and double-click code counts on this.
    for (auto n = (int) s.bottomNote; n < (int) s.topNote; ++n)
    {
        auto* row = rows.add (new StepSeqRow (clip->getBeatSequence (n), n));
        addAndMakeVisible (row);
        row->refreshRow();
    }

    resized();
    repaint();
}

void StepSeqViewer::resized()
{
    const auto& s = StepEditorState::get();
    const auto W = getWidth(), H = getHeight();
    // With a height of 228 and both extras shown, the keyboard and rows take 12 to 166 and the
    // lane starts at 170 with a height of 58.
    const auto h1 = showVelocity ? juce::jmax (H - 50, 0) : H;
    const auto yr = showKeyboard ? 12.0f : 0.0f;
    const auto hr = showKeyboard ? (float) h1 - 24.0f : (float) h1;
    const auto numRows = s.topNote - s.bottomNote;

    // The keys stand beside the rows they play (seven white keys span twelve rows), and the
    // velocity lane starts where the rows start.
    keyboard.setVisible (showKeyboard);
    keyboard.setBounds (0, (int) yr, 100, juce::jmax (0, (int) hr));
    const auto left = showKeyboard ? keyboard.getRight() : 0;
    velocityLane.setVisible (showVelocity);
    velocityLane.setBounds (left, (int) (yr + hr + 4.0f), W - left, (int) ((float) H - (yr + hr) - 4.0f));

    if (numRows > 0.0f)
    {
        // Sixteen rows in 154 pixels are 9.625 each, which makes a white key 16.5 wide. Row 0 is
        // the lowest note, so positions are counted up from the bottom.
        const auto rh = hr / numRows;
        keyboard.setKeyWidth (rh * 12.0f / 7.0f);
        keyboard.setLowestVisibleKey ((int) s.bottomNote);

        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (left, (int) (yr + hr - (float) (i + 1) * rh), W - left, (int) rh);
    }

    snapButton.setBounds (0, 0, 25, 25);
    snapButton.toFront (false);
    snapButton.setVisible (false);
}

void StepSeqViewer::timerCallback()
{
    // Sequences can change without a mouse event here, so the rows are checked on each tick. The
    // repaint below also moves the play line.
    for (auto* row : rows)
        row->refreshRow();
    velocityLane.repaint();
    repaint();
}

void StepSeqViewer::focusedMidiEvent (BeatSequence::NoteEvent::Ptr note)
{
    auto& s = StepEditorState::get();
    s.select (note.get());
    // Lane drags read the snapshot without taking one themselves, so it must be ready when the
    // press ends.
    s.takeSnapshot();
}

void StepSeqViewer::mouseDown (const juce::MouseEvent& e)
{
    auto& s = StepEditorState::get();
    pressInLane = false;
    if (rows.isEmpty())
        return;

    if (e.originalComponent == &velocityLane)
    {
        if (auto hit = velocityLane.hitTest (e.getEventRelativeTo (&velocityLane).getPosition()))
        {
            focusedMidiEvent (hit);
            pressInLane = true;
            return;
        }
    }

    for (auto* row : rows)
        row->refreshRow();
    // The cursor at the press fixes the kind of drag, to move or to resize, for this method's
    // mouseDrag and the box's alike. A cursor change during the drag has no effect on it.
    s.mouseDownCursor = e.originalComponent != nullptr ? e.originalComponent->getMouseCursor() : juce::MouseCursor();
}

void StepSeqViewer::mouseDrag (const juce::MouseEvent& e)
{
    auto& s = StepEditorState::get();
    if (pressInLane)
    {
        const auto dy = (float) e.getDistanceFromDragStartY();
        const auto laneHeight = juce::jmax (1.0f, (float) velocityLane.getHeight());
        for (int i = 0; i < s.selection.size() && i < s.dragSnapshot.size(); ++i)
        {
            // The scale matches the drawing: in a lane 100 high, 45 pixels upwards add 0.5. The
            // result is held between 0 and 1.
            const auto v = juce::jlimit (0.0f, 1.0f, s.dragSnapshot[i]->getVelocity() - dy / (laneHeight * 0.9f));
            // Velocity is stored as a 14-bit value, so 1.0 becomes 16383.
            s.selection[i]->note.noteOnVelocity = juce::MPEValue::from14BitInt (juce::roundToInt (v * 16383.0f));
        }
        velocityLane.repaint();
        return;
    }

    if (rows.isEmpty() || rows[0]->getHeight() <= 0)
        return;

    // Integer division gives whole rows: with rows 9 pixels high, 20 pixels down is a shift of 2.
    const auto shift = e.getDistanceFromDragStartY() / rows[0]->getHeight();
    if (shift == s.lastYShift || s.mouseDownCursor != juce::MouseCursor::DraggingHandCursor)
        return;

    // Pitch changes the note at once, so only the step since the last event is applied. Going from
    // a shift of 0 to 2 gives -2, two notes lower.
    const auto delta = s.lastYShift - shift;
    s.lastYShift = shift;

    for (auto* n : s.selection)
    {
        // The number decides which sequence holds the note, so the note leaves the old sequence
        // before the number changes and joins the new one after.
        const auto note = n->getNoteNumber();
        if (juce::isPositiveAndBelow (note - (int) s.bottomNote, rows.size()))
            if (auto* from = clip->getBeatSequence (note))
                from->removeEvent (n);

        n->note.initialNote = (juce::uint8) juce::jlimit (0, 127, note + delta);
        if (auto* to = clip->getBeatSequence (n->getNoteNumber()))
            to->addEvent (n);
    }

    // A refresh of all rows lets the old row drop its box and the new row make one.
    for (auto* row : rows)
        row->refreshRow();
}

void StepSeqViewer::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* row = dynamic_cast<StepSeqRow*> (e.originalComponent);
    const auto index = rows.indexOf (row);
    // Double-clicks on a box or the lane give no row, hence index -1, and end here before the row
    // is used.
    if (index < 0 || row->getWidth() <= 0 || std::abs (e.getDistanceFromDragStartX()) > 20)
        return;

    // On the row, not dragged off it (the row may just have put a box under the pointer).
    const auto at = e.getEventRelativeTo (row).getPosition();
    if (! row->getLocalBounds().contains (at))
        return;

    const auto& s = StepEditorState::get();
    auto f = (float) at.x / (float) row->getWidth();
    // Snapping works on the fraction of the row here: with 0.0625, a click at 0.33 falls to
    // 0.3125, which is a start of 1.25 once multiplied by four.
    if (s.quantInterval != 0.0f)
        f = s.quantInterval * (float) (int) (f / s.quantInterval);

    auto* sequence = clip->getBeatSequence (clip->getLowestNote() + index);
    if (sequence == nullptr)
        return;

    // The row has just handled the same double-click on its own grid: where both grids meet,
    // its note is this one, and a second copy would sound the key twice at once.
    const auto start = f * 4.0f;
    for (int i = 0; i < sequence->getNumNotes(); ++i)
        if (const auto n = sequence->getNote (i); n != nullptr && std::abs (n->start - start) < 1.0e-4f)
            return;

    sequence->addNoteOn (start, 0.25f, 1.0f);
}

void StepSeqViewer::mouseUp (const juce::MouseEvent&)
{
    // The next drag counts its rows from zero again.
    StepEditorState::get().lastYShift = 0;
    pressInLane = false;
    velocityLane.repaint();
}

void StepSeqViewer::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    if (W < 70 || H < 10)
        return;

    const auto& s = StepEditorState::get();
    for (auto b = (int) s.viewStart; (float) b < s.viewEnd; ++b)
    {
        // There is one tick for each whole unit in view, inset by 4 pixels: at a width of 780 and
        // a view from 0 to 4, unit 1 is at 197.
        const auto x = (float) (W - 8) * ((float) b - s.viewStart) / (s.viewEnd - s.viewStart) + 4.0f;
        g.setColour (findColour (b % 4 == 0 ? StyleSheet::accentColourId : StyleSheet::raisedPanelColourId));
        g.drawLine (x, 0.0f, x, 10.0f);
    }
}

void StepSeqViewer::paintOverChildren (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    float f = 0.0f;

    // Without a position or a tempo from the host, the line rests at the left edge of the rows.
    if (const auto pos = shared->playHead.getPosition())
    {
        if (pos->getBpm().orFallback (0.0) != 0.0)
        {
            const auto beats = pos->getTimeSignature() ? juce::jlimit (2, 20, pos->getTimeSignature()->numerator) : 2;
            const auto p = pos->getPpqPosition().orFallback (0.0);
            // The line crosses once in each bar: position 5 with four beats gives 0.25. Without a
            // time signature a bar counts as two beats.
            f = juce::jlimit (0.0f, 1.0f, (float) (std::fmod (p, (double) beats) / (double) beats));
            // A fraction just below one can round up to 1 as a float; that belongs to the start of
            // the next pass.
            if (f == 1.0f)
                f = 0.0f;
        }
    }

    const auto colour = clip->highlight ? juce::Colour (0xffff0000) : findColour (StyleSheet::accentColourId);
    const auto left = showKeyboard ? (float) keyboard.getRight() : 4.0f;
    const auto x = f * (W - left) + left;
    // The glow points towards the middle and is at most 14 pixels long: at a width of 780, a line
    // at 100 gets 14 and one at 450 gets -6. At zero length there is no gradient to draw.
    const auto tail = juce::jlimit (-14.0f, 14.0f, ((float) ((int) W / 2) - x) / 10.0f);

    if (tail != 0.0f)
    {
        juce::ColourGradient glow (colour.withAlpha (0.0f), x, 0.0f, colour.withAlpha (0.0f).withRotatedHue (0.1f), x + tail, 0.0f, false);
        glow.addColour (0.01, colour.withAlpha (0.7f));
        g.setGradientFill (glow);
        g.fillRect (juce::Rectangle<float> (juce::jmin (x, x + tail), 2.0f, std::abs (tail), H - 4.0f));
    }

    g.setColour (colour);
    g.drawLine (x, 2.0f, x, H - 2.0f, 1.7f);
}

bool StepSeqViewer::isInterestedInDragSource (const SourceDetails& details)
{
    // A drag is judged by its description alone: one of three fixed words, an absolute path or
    // text shaped like a web address.
    const auto text = details.description.toString();
    return text == "File Tree" || text == "Sample" || text == "drum"
        || (text.isNotEmpty() && juce::File::isAbsolutePath (text)) || juce::URL::isProbablyAWebsiteURL (text);
}

//==============================================================================
MidiPatternNavigator::MidiPatternNavigator (SamplePlayer* p)
    : player (p), clip (p != nullptr ? &p->getClip() : nullptr), watchesPlayer (p != nullptr)
{
    AudioFileOpener::registerFormats (formats);
    if (clip != nullptr)
        clip->addChangeListener (this);
    watch();
    startTimer (33);
}

MidiPatternNavigator::MidiPatternNavigator (AudioClip* c) : clip (c)
{
    AudioFileOpener::registerFormats (formats);
    if (clip != nullptr)
        clip->addChangeListener (this);
    watch();
    startTimer (33);
}

MidiPatternNavigator::~MidiPatternNavigator()
{
    // A player's clip goes with the player: only a clip still there is told.
    if (clip != nullptr && (! watchesPlayer || player != nullptr))
        clip->removeChangeListener (this);
}

void MidiPatternNavigator::watch()
{
    // A clip that is still loading or empty is passed over; its next change message leads here
    // again. Remembering the file makes each new one count once.
    if (clip == nullptr || clip->isLoading() || clip->getLength() == 0)
        return;
    const auto file = clip->getFile();
    if (file.existsAsFile() && file != lastFile)
    {
        lastFile = file;
        startTimer (25);
    }
}

void MidiPatternNavigator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    watch();
    repaint();
}

void MidiPatternNavigator::mouseDown (const juce::MouseEvent&)
{
    // The drag measures its zoom from this width, so the result depends on the distance from the
    // press and not on the number of events.
    dragStartWidth = visibleWidth;
}

void MidiPatternNavigator::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging down narrows the window: from 0.5, 30 pixels down give 0.3.
    visibleWidth = juce::jlimit (0.05, 1.0, dragStartWidth - (double) e.getDistanceFromDragStartY() / 150.0);
    // The window is centred on the pointer and kept inside the clip, so the width must be settled
    // first. With a width of 0.3 and the pointer at 100 of 400 pixels it starts at 0.1, and it can
    // start no later than 0.7.
    visibleStart = juce::jmin (1.0 - visibleWidth, juce::jlimit (0.0, 1.0, (double) e.x / (double) juce::jmax (1, getWidth()) - visibleWidth / 2.0));
    sendChangeMessage();
}

void MidiPatternNavigator::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    paintNavigatorWindow (g, *this, visibleStart, visibleWidth);
}
