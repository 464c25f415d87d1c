// The input side of VQ_Slider: dragging, clicking a two-state control, choosing a value by
// name, typed entry, reset to default, and the parameter menu.

#include "VQ_Slider.h"

#include "DisplayAvailability.h"
#include "ParameterEditor.h"
#include "ParameterMenu.h"
#include "StyleSheet.h"

namespace
{
    /** A typed number: digits with at most one point and a sign only in front. */
    bool isWellFormedNumber (const juce::String& text)
    {
        // Only these characters are let through, so an exponent, a plus sign or a unit after the
        // number fails at once.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-"))
            return false;

        // One leading minus is set aside; the rest needs a digit, no further minus and at most one
        // point. So "-2.5" passes, while "-", "1-2" and "1.2.3" fail. With no point both searches
        // give -1 and agree.
        const auto body = text.startsWithChar ('-') ? text.substring (1) : text;
        return body.containsAnyOf ("0123456789") && ! body.containsChar ('-')
               && body.indexOfChar ('.') == body.lastIndexOfChar ('.');
    }
}

bool VQ_Slider::inLinkMode() const noexcept
{
    return sharedData->linkMode;
}

void VQ_Slider::mouseEnter (const juce::MouseEvent&)
{
    if (param == nullptr)
        return;

    label.showValue();

    if (inLinkMode() && isMouseOver())
    {
        glow.setGlowProperties (3.0f, sharedData->linkColour);
        setComponentEffect (&glow);
    }
}

void VQ_Slider::mouseExit (const juce::MouseEvent&)
{
    // Tests for the effect rather than for link mode, so the glow from mouseEnter also goes when
    // link mode ended while the pointer was over the control.
    if (getComponentEffect() != nullptr)
        setComponentEffect (nullptr);
}

void VQ_Slider::mouseDown (const juce::MouseEvent& e)
{
    // Cleared ahead of the early returns below, so a press that begins no drag cannot leave
    // mouseDrag acting on an older one.
    dragging = false;
    auto* p = param.get();
    if (p == nullptr)
        return;

    if (! isEnabled())
        setEnabled (true);

    // A component also counts as disabled while a parent is, so isEnabled() can still be false
    // after the call above.
    if (p->getParam() == nullptr || ! isEnabled())
        return;

    // Stored before the link-mode return, so a press made only to link still counts as the last
    // touch.
    sharedData->lastTouchedParam = p;

    // The modulation panel links the clicked control itself.
    if (inLinkMode())
        return;

    // Comes before the menu test, so a press that matches both opens typed entry. The typed text
    // arrives in editorHidden.
    if (e.mods.isCommandDown() && label.isVisible())
    {
        label.setText (juce::String (p->getParamValue()), juce::dontSendNotification);
        label.showEditor();
        return;
    }

    if (e.mods.isPopupMenu())
    {
        // The menu answers after this method has returned, when the slider may already be deleted;
        // the safe pointer is null then. Dismissing the menu gives 0, which handleMenuResult
        // ignores.
        buildParameterMenu().showMenuAsync (juce::PopupMenu::Options(),
                                            [safe = juce::Component::SafePointer<VQ_Slider> (this)] (int result)
                                            {
                                                if (safe != nullptr)
                                                    safe->handleMenuResult (result);
                                            });
        return;
    }

    if (p->isMidiLearnEnabled())
    {
        p->mapNextMidi();
        return;
    }

    if (isButtonMode())
    {
        // Whatever lies above 0 goes to 0 and the rest to 1, so a stored 0.3 counts as on.
        p->updateValue (getValue() > 0.0f ? 0.0f : 1.0f, true, 0.0);
        return;
    }

    p->startGesture();
    // Must be stored before updateValue, which measures from it. On a linear control the press
    // itself already moves the value toward the pointer; on a rotary one the drag distance is
    // still 0, so the value stays.
    dragStartValue = getValue();
    dragging = true;
    updateValue (e);
}

void VQ_Slider::updateValue (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    // Linear shapes take the pointer's place along their length: 120 wide and pressed at x = 30
    // gives 0.25. Height is subtracted because y grows downward. The rotary case adds movement to
    // the start value, right and up both raising it: 30 pixels right and 30 up add 60 / 300 = 0.2.
    float position;

    if (sliderStyle == juce::Slider::LinearVertical)
        position = (h - (float) e.y) / h;
    else if (getWidth() >= 2 * getHeight() && ! forceRotary)
        position = (float) e.x / w;
    else if (getHeight() >= 2 * getWidth() && ! forceRotary)
        position = (h - (float) e.y) / h;
    else
        position = dragStartValue + (float) (e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY()) / 300.0f;

    // A drag can leave the control's bounds, hence the limit. It comes before fine mode, which
    // then goes a tenth of the way from the start value: from 0.5, a position of 0.8 becomes 0.53.
    position = juce::jlimit (0.0f, 1.0f, position);

    // Fine mode: the event carries the modifier keys as they were when it happened.
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isCommandDown())
        position = dragStartValue + (position - dragStartValue) / 10.0f;

    p->updateValue (position, true, 0.0);
    setMouseCursor (juce::MouseCursor::NoCursor);
    repaint();
}

void VQ_Slider::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press that began a drag moves the value: one taken by the learn mode, a menu or
    // typed entry does not.
    if (param == nullptr || ! dragging || ! isEnabled() || inLinkMode() || isButtonMode())
        return;

    updateValue (e);
}

void VQ_Slider::mouseUp (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr || inLinkMode())
        return;

    // Tells a click from a drag: a click opens the list of value names if there is one, and only a
    // drag puts the pointer back.
    const auto dragged = e.mouseWasDraggedSinceMouseDown();
    dragging = false;

    if (! dragged && ! p->valueTexts.isEmpty())
        showValueNameMenu();

    p->endGesture();
    showEnablement();

    // The pointer was hidden while dragging; it comes back where the drag began. Only a
    // control on screen has a pointer to move.
    if (dragged && getPeer() != nullptr)
        juce::Desktop::setMousePosition (localPointToGlobal (e.mouseDownPosition).roundToInt());

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// JUCE calls this after the second click's mouseUp, which has already ended that press's gesture,
// so the reset needs a start and end of its own.
void VQ_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* p = param.get();
    if (p == nullptr || ! isEnabled())
        return;

    // The default in the host's normalised scale, so a skewed parameter gets its plain default.
    p->startGesture();
    p->updateValue (p->getDefaultValue(), true, 0.0);
    p->endGesture();
    repaint();
}

void VQ_Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* p = param.get();
    if (p == nullptr || ! isEnabled() || isButtonMode())
    {
        // Left to the base class, so a wheel turn this control does not use is not swallowed here.
        ColorShiftingComponent::mouseWheelMove (e, wheel);
        return;
    }

    // As JUCE's own sliders turn: a notch moves the value about a sixth of the travel, a
    // tenth of that with a modifier held.
    const auto delta = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                       * (wheel.isReversed ? -0.15f : 0.15f);
    // Leaves before startGesture, so a wheel event without movement makes no empty gesture.
    if (delta == 0.0f)
        return;

    const auto fine = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isCommandDown();
    p->startGesture();
    // With a delta of 0.15, a value of 0.5 becomes 0.65, or 0.515 in fine mode; 0.95 stops at 1.
    p->updateValue (juce::jlimit (0.0f, 1.0f, getValue() + (fine ? delta / 10.0f : delta)), true, 0.0);
    p->endGesture();
    repaint();
}

// Closes a gesture that is still open when focus goes before the button is released. A later
// mouseUp calls endGesture again, so two calls can follow one start.
void VQ_Slider::focusLost (FocusChangeType)
{
    if (auto* p = param.get())
        p->endGesture();
}

void VQ_Slider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    auto* p = param.get();
    const auto text = editor.getText().trim();

    // Text that fails the test leaves the parameter as it was; the label is refreshed either way.
    if (p != nullptr && isWellFormedNumber (text))
    {
        const auto d = text.getDoubleValue();
        // With the ":1" prefix the entry is read as a ratio: 4 becomes 1 - 1/4 = 0.75, and 1
        // becomes 0.
        const auto plain = p->customPrefix == ":1" ? 1.0 - 1.0 / d : d;

        // A ratio of 0 would be minus infinity; nothing that is not a number reaches the value.
        if (std::isfinite (plain))
            p->setParamValue ((float) plain);
    }

    // The label goes back to the control's name once it has shown the result.
    label.showValue();
}

//==============================================================================
void VQ_Slider::showValueNameMenu()
{
    // Needs a parameter and does not check for one; mouseUp has done so before calling.
    auto* p = param.get();
    juce::PopupMenu menu;

    // Ids start at 1 because a dismissed menu returns 0; handleValueNameResult takes the 1 off
    // again, so id 3 selects the text at index 2.
    for (int i = 0; i < p->valueTexts.size(); ++i)
        menu.addItem (i + 1, p->valueTexts[i]);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                  .withMinimumWidth (getWidth())
                                                  .withMaximumNumColumns (1)
                                                  .withStandardItemHeight (juce::jlimit (12, 24, getHeight())),
                        [safe = juce::Component::SafePointer<VQ_Slider> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleValueNameResult (result);
                        });
}

void VQ_Slider::handleValueNameResult (int result)
{
    // The parameter is fetched afresh, since it may have gone while the menu was open.
    if (auto* p = param.get(); p != nullptr && result > 0)
        p->setValueFromText (result - 1);
}

juce::PopupMenu VQ_Slider::buildParameterMenu()
{
    juce::PopupMenu menu;
    auto* p = param.get();
    // Without a parameter the menu comes back empty.
    if (p == nullptr || p->getParam() == nullptr)
        return menu;

    auto& v = *p->getParam();

    if (sharedData->isUserAdmin())
    {
        const auto& current = v.getCurrentRange();
        const auto& maximum = v.getMaxRange();
        const auto id = p->getId().toString();
        menu.addItem (1111, p->getName() + "(" + (id.isNotEmpty() ? id : juce::String ("invalid")) + ")");
        menu.addItem (1112, "range: [" + juce::String (current.start) + " " + juce::String (current.end) + "] / ["
                                + juce::String (maximum.start) + " " + juce::String (maximum.end) + "]");
        menu.addItem (1113, "units: " + p->getUnits());
        menu.addItem (1114, "skew: " + juce::String (p->getNormalisableRange().skew));
        menu.addItem (1115, "val: " + juce::String (p->getParamValue()) + " Prop: " + juce::String (p->getValue()));
        menu.addItem (1116, "enabled: " + juce::String (p->isEnabled() ? 1 : 0));
        menu.addSeparator();
    }

    ParameterMenu::addItems (menu, *p, *this);

    menu.addItem (juce::PopupMenu::Item ("Parameter Editor").setID (parameterEditorItemId)
                                                             .setImage (ParameterMenu::iconCopy (*this, &StyleSheet::slidersIcon)));

    // The submenu appears only when it has entries.
    const auto links = getParamMenu (p);
    if (links.getNumItems() > 0)
        menu.addSubMenu ("Parameter", links, true, ParameterMenu::iconCopy (*this, &StyleSheet::linkIcon));

    return menu;
}

void VQ_Slider::handleMenuResult (int result)
{
    auto* p = param.get();
    if (p == nullptr || result < 1)
        return;

    // Ids are tried in order: the 10000 from linkMenuIdBase, then the editor's, then those of
    // ParameterMenu. An id added to a later group must stay out of the earlier ones or it never
    // gets there.
    if (result >= linkMenuIdBase && result < linkMenuIdBase + 10000)
    {
        if (linkedParams != nullptr)
            if (auto* other = linkedParams->getMidiParam (result - linkMenuIdBase))
            {
                // The second argument is false only for names starting with "Mod", so renaming a
                // parameter can change how it is linked.
                p->linkToParam (other, ! p->getName().startsWith ("Mod"), true);
                refreshUI();
            }
    }
    else if (result == parameterEditorItemId)
    {
        openParameterEditor();
    }
    else if (ParameterMenu::handleResult (result, *p, *this))
    {
        refreshUI();
    }
}

void VQ_Slider::openModMixer()
{
    if (auto* p = param.get())
        ParameterMenu::openModMixer (*p, *this);
}

void VQ_Slider::openParameterEditor()
{
    if (auto* p = param.get(); p != nullptr && isDisplayAvailable())
        ParameterEditor::showFor (*p);
}
