/*
 * Draws one effect slot as a row whose contents follow what the slot hosts. refreshUI() ends in
 * resized(), which reads the slot afresh and embeds an internal effect's view, lays out knobs for
 * an external one or shows a bare load button. A row that embeds a view enters itself in a static
 * list, and clearEffectRowsFor() walks that list to take views off before their processor goes.
 * The view, embeddedFor and the list entry therefore have to change together.
 */
#include "EffectRowUI.h"

#include "EffectsPanel.h"
#include "presets/views/PresetBrowserLayout.h"
#include "presets/views/PresetSavePanel.h"
#include "framework/InternalPlugin.h"
#include "framework/OpenViews.h"
#include "framework/views/PluginWindow.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Holds plain pointers and owns no row, so a row has to leave the list before it dies;
    // removeEmbeddedView() and the destructor see to that.
    juce::Array<EffectRowUI*>& embeddingRows()
    {
        static juce::Array<EffectRowUI*> rows;
        return rows;
    }

    constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                           | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

    // setImages() copies the drawables. The last one shows while the toggle state is on, which
    // turns the load button's folder into a close icon once the slot is loaded.
    void setIcons (juce::DrawableButton& b, const juce::DrawablePath& normal, const juce::DrawablePath& on)
    {
        b.setImages (&normal, nullptr, nullptr, nullptr, &on);
    }
}

EffectRowUI::EffectRowUI (PluginReferencer* s)
    : PluginRow ("Effect", s),
      meter (s != nullptr && s->getEffect() != nullptr ? s->getEffect() : nullptr, "name"),
      presets (s)
{
    OpenViews::setRowClearer (&EffectRowUI::clearEffectRowsFor);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setOpaque (false);
    setVisible (true);
    addKeyListener (this);
    setFocusContainerType (FocusContainerType::focusContainer);
    setName ("Effect");
    if (slot != nullptr && slot->getEffect() != nullptr)
        setComponentID ("Effect" + juce::String (slot->getEffect()->getIndex()));

    auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("load");
    loadButton.setConnectedEdges (allEdges);
    loadButton.addListener (this);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.setTooltip ("Load\nLoad a sample, or manage the library");

    addAndMakeVisible (viewButton);
    viewButton.setButtonText ("viewUI");
    viewButton.addListener (this);
    viewButton.setConnectedEdges (allEdges);
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);
    viewButton.setTooltip ("View Plugin\nView the UI");

    expandedWidth = 250;

    addAndMakeVisible (meter);
    meter.setSliderVisible (false);
    meter.setWantsKeyboardFocus (false);
    addAndMakeVisible (presets);

    addAndMakeVisible (saveButton);
    saveButton.addListener (this);
    saveButton.setTooltip ("save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addAndMakeVisible (browseButton);
    browseButton.addListener (this);
    browseButton.setTooltip ("browse presets");
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    if (sheet != nullptr)
    {
        setIcons (loadButton, sheet->folderIcon, sheet->closeIcon);
        setIcons (viewButton, sheet->windowIcon, sheet->windowIcon);
        setIcons (saveButton, sheet->saveIcon, sheet->saveIcon);
        setIcons (browseButton, sheet->searchIcon, sheet->searchIcon);
    }

    if (slot != nullptr && slot->getEffect() != nullptr)
        addEnableButton (&slot->getEffect()->enabledParam);

    // Comes last because it runs resized(), which positions the children and may embed a view, so
    // they must all be set up by then.
    refreshUI();
}

EffectRowUI::~EffectRowUI()
{
    removeKeyListener (this);
    // Leaving the list before the children go keeps clearEffectRowsFor() from reaching a row that
    // is partly torn down.
    embeddingRows().removeFirstMatchingValue (this);
    paramSliders.clear();
    removeAllChildren();
    embeddedView.reset();
}

juce::AudioPluginInstance* EffectRowUI::instance() const
{
    return slot != nullptr && slot->getEffect() != nullptr ? slot->getEffect()->getPlugin() : nullptr;
}

void EffectRowUI::removeEmbeddedView()
{
    if (embeddedView != nullptr)
        removeChildComponent (embeddedView.get());

    embeddedView.reset();
    embeddedFor = nullptr;
    embeddingRows().removeFirstMatchingValue (this);
}

void EffectRowUI::refreshUI()
{
    meter.setAudioNode (slot != nullptr ? slot->getEffect() : nullptr);

    // instance() is null for a missing slot, a missing effect and an effect without a plug-in
    // alike, so all three show the empty row.
    const auto hasInstance = instance() != nullptr;
    if (! hasInstance)
    {
        removeEmbeddedView();
        setName ("Effect");
    }

    presets.setVisible (hasInstance);
    saveButton.setVisible (hasInstance);
    browseButton.setVisible (hasInstance);

    loadButton.setToggleState (slot != nullptr && slot->isLoaded(), juce::dontSendNotification);
    // Called directly because loading or unloading need not change the row's size, and without a
    // change of size nothing would be laid out.
    resized();
}

// resized() calls this only after instance() has proved that the slot and its effect exist, which
// is why neither is tested. The view is created on the first call and merely repositioned on later
// ones.
void EffectRowUI::embedNativeView()
{
    auto* processor = slot->getEffect()->getInternalPlugin();
    if (processor == nullptr)
        return;

    if (embeddedView == nullptr)
    {
        embeddedView.reset (processor->createNativeUI());
        if (embeddedView == nullptr)
            return;

        embeddedFor = processor;
        embeddingRows().addIfNotAlreadyThere (this);
        embeddedView->setFocusContainerType (FocusContainerType::focusContainer);
        embeddedView->setWantsKeyboardFocus (true);
        copyAllExplicitColoursTo (*embeddedView);

        const auto vw = embeddedView->getWidth(), vh = embeddedView->getHeight();
        // A view of 400 by 200 lets the row range from 280 by 140 to 800 by 400 and gives it an
        // expanded width of 420; a view wider than 430 is held to 450.
        getConstrainer().setSizeLimits ((int) (0.7 * vw), (int) (0.7 * vh), 2 * vw, 2 * vh);
        expandedWidth = juce::jmin (vw + 20, 450);
        addAndMakeVisible (*embeddedView);
        // This can run resized(), and so this method again, before it returns. embeddedView is
        // already set by then, so the inner call only places the view instead of creating a second
        // one.
        setSize (expandedWidth, vh + 20);
    }

    addAndMakeVisible (*embeddedView);
    embeddedView->setTopLeftPosition (20, 22);
    if (getWidth() > collapsedWidth)
        embeddedView->setSize (getWidth() - 40, getHeight() - 30);

    for (auto* s : paramSliders)
        s->setVisible (false);
}

// Worked example: a 250 by 200 row gives h2 = 100 and pitch = 75, so (250 - 30) / 75 = 2 knobs fit
// across, and of 10 parameters 4 are shown. Knob 3 has c = 1 and r = 1 and lands at (100, 120), 70
// wide and 60 high. Every fourth column is followed by 5 extra pixels.
void EffectRowUI::layoutParameterGrid (int w, int h)
{
    auto* effect = slot->getEffect();
    const auto h2 = h / 2;
    const auto pitch = h2 - 25;
    const auto p = instance()->getParameters().size();

    // Rows too low for a knob have no grid.
    const auto perRow = pitch >= 1 ? juce::jmin ((w - 30) / pitch, p / 2 + 1) : 0;
    // When perRow is 0 this is 0 as well, so the loop body, which divides by perRow, is not
    // entered.
    const auto shown = juce::jmax (0, juce::jmin (2 * perRow, p));

    for (int i = 0; i < shown; ++i)
    {
        if (i >= paramSliders.size())
            addAndMakeVisible (paramSliders.add (new VQ_Slider (effect->getMidiParam (i))));

        auto* s = paramSliders[i];
        s->setVisible (true);

        if (auto* param = effect->getControlParameter (i); param != nullptr && s->getName() != param->getName (10))
        {
            s->setName (param->getName (10));
            s->refreshLabel();
        }

        const auto c = i % perRow, r = i / perRow;
        s->setBounds (25 + c * pitch + 5 * (c / 4), 35 + r * (h2 - 15), h2 - 30, h2 - 40);
    }

    for (int i = shown; i < paramSliders.size(); ++i)
        paramSliders[i]->setVisible (false);
}

void EffectRowUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (auto* plugin = instance())
    {
        auto* effect = slot->getEffect();
        setComponentID ("Effect" + juce::String (effect->getIndex()));
        setName (effect->getName());

        if (w > 140)
        {
            presets.setBounds (w / 2 - 50, 3, 100, 17);
            saveButton.setBounds (w / 2 + 50, 3, 17, 17);
            browseButton.setBounds (w / 2 + 67, 3, 17, 17);
        }

        if (effect->isNativeEffect())
            embedNativeView();
        else if (w > 50)
        {
            if (plugin->getParameters().isEmpty())
                return;
            layoutParameterGrid (w, h);
        }
    }
    else
    {
        viewButton.setVisible (false);
        loadButton.setVisible (w > 50);
        for (auto* s : paramSliders)
            s->setVisible (false);
        repaint();
    }

    // Read again because embedNativeView() may have resized the row since w and h were taken.
    const auto cw = getWidth(), ch = getHeight();
    const auto loaded = slot != nullptr && slot->isLoaded();

    if (cw > 50)
    {
        loadButton.setVisible (true);
        if (loaded)
        {
            loadButton.setToggleState (true, juce::dontSendNotification);
            loadButton.setBounds (cw - 17, 2, 15, 15);
            viewButton.setBounds (cw - 32, 2, 15, 15);
            viewButton.setVisible (true);
        }
        else
        {
            loadButton.setBounds (cw / 2 - 15, ch / 2 - 17, 30, 30);
            viewButton.setVisible (false);
        }
    }
    else
    {
        viewButton.setVisible (false);
        loadButton.setVisible (false);
    }

    DynamicControl::resized();
    meter.setBounds (cw - 15, ch - 50, 10, 40);
}

void EffectRowUI::unloadEffect()
{
    if (instance() != nullptr)
        slot->removePlugin();

    loadButton.setToggleState (false, juce::dontSendNotification);
    refreshUI();
}

bool EffectRowUI::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // A key that a focused child leaves unused travels up to its parents' listeners. Asking for
    // the row's own focus, children excluded, keeps a Delete pressed in the embedded view from
    // unloading the effect.
    if (origin != this || ! hasKeyboardFocus (false))
        return false;

    if (! key.isKeyCode (juce::KeyPress::deleteKey) && ! key.isKeyCode (juce::KeyPress::backspaceKey))
        return false;

    unloadEffect();
    return true;
}

juce::String EffectRowUI::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (embeddedView.get()))
        return client->getTooltip();

    return "Effect Control\nAdd an effect here";
}

void EffectRowUI::showInOverlay (juce::Component* content, const juce::String& title)
{
    new Screen (new SettingsWindow (title, content, 1.25f), nullptr);
}

void EffectRowUI::buttonClicked (juce::Button* b)
{
    if (b == &loadButton)
    {
        if (slot->isLoaded())
        {
            unloadEffect();
            return;
        }

        // The menu opens without blocking and answers later. The callback holds the slot and not
        // the row, so it does not need the row to be there still; myMenuCallback() also accepts a
        // null slot.
        EffectSelector::buildEffectsMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&loadButton),
            juce::ModalCallbackFunction::create ([s = slot] (int result) { myMenuCallback (result, s.get()); }));
        return;
    }

    if (b == &viewButton)
    {
        if (auto* plugin = instance())
            PluginWindow::getWindowFor (plugin, false);
        return;
    }

    // For an external plug-in processor stays null, and neither preset button opens anything.
    auto* effect = slot->getEffect();
    auto* processor = effect != nullptr && effect->isNativeEffect() ? effect->getInternalPlugin() : nullptr;

    if (b == &saveButton)
    {
        if (processor != nullptr)
            showInOverlay (new PresetSavePanel (processor), "Save Preset");
        resized();
    }
    else if (b == &browseButton && processor != nullptr)
    {
        showInOverlay (new PresetBrowserLayout (processor), processor->getName() + " Presets");
    }
}

void EffectRowUI::clearEffectRowsFor (juce::AudioPluginInstance* plugin)
{
    auto& rows = embeddingRows();

    // Backwards, because removeEmbeddedView() takes the row out of this very list.
    for (int i = rows.size(); --i >= 0;)
    {
        auto* row = rows[i];
        // A null plugin matches rows whose slot hosts nothing; they lose their view, and the test
        // before removePlugin() leaves their slots untouched.
        const auto stillHosted = row->instance() == plugin;

        // The slot may already host a successor while its predecessor is retired: the view is
        // matched by the processor it shows, and only a slot still holding that one is emptied.
        if (row->embeddedFor != plugin && ! stillHosted)
            continue;

        // The view goes before the processor it shows. This also takes the row off the list, so if
        // removePlugin() leads back into this function the row is not found again.
        row->removeEmbeddedView();
        if (plugin != nullptr && stillHosted)
            row->slot->removePlugin();
        row->loadButton.setToggleState (false, juce::dontSendNotification);
    }
}

int EffectRowUI::getNumEmbeddingRows() noexcept
{
    return embeddingRows().size();
}

EffectRowUI* PluginReferencer::getEffectRowItem()
{
    return new EffectRowUI (this);
}
