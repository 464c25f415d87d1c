#include "ModMixer.h"

#include "ui/style/MonitorArea.h"

#include "ui/style/StyleSheet.h"

#include "framework/InternalPlugin.h"

ModMixer::ModMixer (InternalPlugin* processorToMix, int index)
    : processor (processorToMix), paramIndex (index)
{
    jassert (processor != nullptr);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    processor->modsBroadcaster.addChangeListener (this);
    processor->addChangeListener (this);
    refreshUI();
}

ModMixer::~ModMixer()
{
    processor->modsBroadcaster.removeChangeListener (this);
    processor->removeChangeListener (this);
}

ModMixer* ModMixer::showUnder (juce::Component& knob, MidiParam* param, InternalPlugin& processor,
                               std::function<void (int, int)> showPanel)
{
    int index = -1;
    for (int i = 0; i < processor.getNumParams() && index < 0; ++i)
        if (processor.getControlParameter (i) == param)
            index = i;

    if (index < 0)
        return nullptr;

    auto* mixer = new ModMixer (&processor, index);
    mixer->onShowPanel = std::move (showPanel);

    const auto screen = knob.getScreenBounds();
    mixer->setBounds (keptOnScreen (mixer->getBounds().withPosition (screen.getX() + knob.getWidth() / 2 - mixer->getWidth() / 2,
                                                                     screen.getBottom() + 2)));
    mixer->setVisible (true);
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->grabKeyboardFocus();
    return mixer;
}

void ModMixer::refreshUI()
{
    for (auto* s : modSliders)
        removeChildComponent (s);
    for (auto* b : kindButtons)
        removeChildComponent (b);
    modSliders.clear();
    kindButtons.clear();

    if (processor->isLoadingOrSaving())
        return;

    auto* param = processor->getControlParameter (paramIndex);
    const auto slots = processor->mods.acquire();

    for (int k = 0; k < (int) slots->slots.size(); ++k)
    {
        auto mod = slots->slots[(size_t) k].mod;
        if (mod == nullptr)
            continue;

        auto* slider = modSliders.add (new ModSlider (mod));
        addAndMakeVisible (slider);
        if (param != nullptr && param->getParam() != nullptr)
            slider->setValue (param->getParam()->getModScalar (k) * 100.0, juce::sendNotificationAsync);

        slider->onValueChange = [this, k, slider]
        {
            if (auto* p = processor->getControlParameter (paramIndex); p != nullptr && p->getParam() != nullptr)
                p->getParam()->setModScalar (k, (float) slider->getValue() / 100.0f);
        };

        auto* button = kindButtons.add (new juce::DrawableButton ("mod " + juce::String (k + 1), juce::DrawableButton::ImageFitted));
        juce::DrawablePath icon;
        icon.setPath (mod->getIcon());
        icon.setFill (mod->colour.withAlpha (0.1f));
        icon.setStrokeFill (mod->colour);
        icon.setStrokeThickness (1.0f);
        button->setImages (&icon);
        addAndMakeVisible (button);

        button->onClick = [this, k]
        {
            if (onShowPanel)
                onShowPanel (paramIndex, k);

            // Deleted later: this runs inside the button's own click.
            juce::Component::SafePointer<ModMixer> safe (this);
            juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->close(); });
        };
    }

    resized();
    repaint();
}

void ModMixer::setFocusedParam (int index)
{
    if (index == paramIndex)
        return;

    paramIndex = index;
    refreshUI();
}

int ModMixer::getModLayoutTriggered()
{
    for (int i = 0; i < kindButtons.size(); ++i)
        if (kindButtons[i]->getToggleState())
        {
            kindButtons[i]->setToggleState (false, juce::dontSendNotification);
            return i;
        }

    return -1;
}

void ModMixer::close()
{
    if (isOnDesktop())
        removeFromDesktop();
    delete this;
}

void ModMixer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto slotCount = processor->getNumMods();

    if (source == &processor->modsBroadcaster)
    {
        refreshUI();
        if (modSliders.size() != slotCount)
            refreshUI();
    }
    else if (modSliders.size() != slotCount)
    {
        refreshUI();
    }
}

void ModMixer::resized()
{
    const auto m = processor->getNumMods();
    const auto minWidth = m * 30 + 10;

    if (getWidth() < minWidth)
    {
        setSize (minWidth, 150);
        return;
    }

    for (int i = 0; i < modSliders.size(); ++i)
    {
        modSliders[i]->setBounds (10 + 28 * i, 10, 21, getHeight() - 44);
        if (auto* b = kindButtons[i])
            b->setBounds (10 + 28 * i, modSliders[i]->getBottom() + 4, 21, 26);
    }
}

void ModMixer::paint (juce::Graphics& g)
{
    auto background = findColour (StyleSheet::panelColourId), border = findColour (StyleSheet::strongPanelColourId);

    if (isMouseOverOrDragging (true))
    {
        background = background.withMultipliedBrightness (1.3f);
        border = border.withMultipliedBrightness (1.3f);
    }

    if (isOnDesktop())
    {
        background = background.withMultipliedBrightness (1.5f);
        border = border.withMultipliedBrightness (1.5f);
    }

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (border);
    g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 1.0f);
}

void ModMixer::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void ModMixer::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

void ModMixer::focusLost (FocusChangeType)
{
    if (hasKeyboardFocus (true))
        return;

    juce::Component::SafePointer<ModMixer> safe (this);
    juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->close(); });
}
