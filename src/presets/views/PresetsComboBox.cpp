/*
 * Keeps a ready-made popup menu and a display name in step with a processor, and turns a pick into
 * a preset or program change. Change messages lead to refreshUI(), which finds the processor
 * through getPluginInstance() and lets refreshInternal() or refreshExternal() fill the menu and
 * shownName. Both number their entries from 1, and myPopupCallback() subtracts that 1 again, so
 * the three must agree on the numbering. Callbacks that run later hold the box through a pointer
 * that turns null when it is deleted.
 */
#include "PresetsComboBox.h"

#include "framework/InternalPlugin.h"
#include "framework/PluginEffect.h"
#include "framework/TreeContent.h"
#include "ui/style/StyleSheet.h"

namespace
{
    juce::Colour itemColour (int position)
    {
        // The hue moves by 1/500 of a turn per position, so neighbours differ only slightly:
        // position 25 is rotated by 0.05.
        return juce::Colours::lightblue.withRotatedHue ((float) position / 500.0f);
    }
}

PresetsComboBox::PresetsComboBox (juce::AudioPluginInstance* processor)
    : plugin (processor)
{
    if (plugin != nullptr)
    {
        // A plug-in of either kind reports through the processor listener; an InternalPlugin also
        // sends change messages.
        plugin->addListener (this);
        if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
            internal->addChangeListener (this);
    }

    refreshUI();
}

// Listens to the slot, not to the plug-in inside it. The hosted plug-in is looked up anew on each
// use, so a swapped one is found without registering again.
PresetsComboBox::PresetsComboBox (PluginReferencer* slot)
    : plugRef (slot)
{
    jassert (slot != nullptr);
    if (plugRef != nullptr)
        plugRef->addChangeListener (this);

    refreshUI();
}

PresetsComboBox::~PresetsComboBox()
{
    // The processor is held by a bare pointer that is used here, so it must outlive the box. The
    // cast gives null for a null pointer.
    if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
        internal->removeChangeListener (this);

    if (plugRef != nullptr)
        plugRef->removeChangeListener (this);

    if (plugin != nullptr)
        plugin->removeListener (this);
}

juce::AudioPluginInstance* PresetsComboBox::getPluginInstance() const
{
    // A processor given directly takes precedence over the slot.
    if (plugin != nullptr)
        return plugin;

    if (plugRef != nullptr)
        if (auto* effect = plugRef->getEffect())
            return effect->getPlugin();

    return nullptr;
}

void PresetsComboBox::setPlugRef (PluginReferencer* slot)
{
    jassert (slot != nullptr);

    if (plugRef != nullptr)
        plugRef->removeChangeListener (this);

    if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
        internal->removeChangeListener (this);

    plugRef = slot;

    if (plugRef != nullptr)
        plugRef->addChangeListener (this);

    refreshUI();
}

void PresetsComboBox::setPlugin (juce::AudioPluginInstance* processor)
{
    plugin = processor;
    if (plugin != nullptr)
        plugin->addListener (this);
}

void PresetsComboBox::refreshUI()
{
    auto* processor = getPluginInstance();
    if (processor == nullptr)
    {
        setEnabled (false);
        return;
    }

    // Emptied before the lock is tried, so a click during the wait below can't offer entries of
    // the earlier state.
    menu.clear();
    setEnabled (true);

    if (auto* internal = dynamic_cast<InternalPlugin*> (processor))
    {
        // A load or save holds the lock, and its last change message comes while it still
        // does: look again shortly rather than show what was there before it.
        const juce::ScopedTryLock sl (internal->loadSaveLock);
        if (! sl.isLocked())
        {
            // The try-lock keeps the message thread from blocking on a long load. The box may be
            // deleted within the 50 ms, which the SafePointer detects.
            juce::Timer::callAfterDelay (50, [safe = juce::Component::SafePointer<PresetsComboBox> (this)]
            {
                if (safe != nullptr)
                    safe->refreshUI();
            });
            return;
        }

        // Runs with the lock still held, so a load or save that takes it can't alter the state and
        // preset trees while they are compared.
        refreshInternal (*internal);
    }
    else
    {
        refreshExternal (*processor);
    }

    repaint();
}

void PresetsComboBox::refreshInternal (InternalPlugin& processor)
{
    shownName = processor.getCurrentPresetName();

    // Stars mark a named preset that was changed; a state no preset names has nothing to mark.
    // The state restored from a save of the untouched preset (as after a restart) holds some
    // children elsewhere than the preset's file, and is the preset still.
    if (shownName.isNotEmpty() && ! TreeContent::same (processor.stateTree, processor.presetTree))
        shownName = "*" + shownName + "*";

    if (sharedData->showDebug)
        shownName << " - " << processor.getCurrentMetadata()["product_version"].toString();

    const auto presets = processor.getPresetsList();
    // Looks for the name as shown. A changed preset reads "*Pad*", which the plain name "Pad"
    // doesn't match, so the index is -1 and no entry gets a tick.
    const auto current = presets.indexOf (shownName);

    auto packs = processor.getPresetPacks();
    // The blank name asks for presets without a pack; they come last, under "No Pack".
    packs.add ({});

    // True when the processor reports no packs at all; the menu then stays empty.
    if (packs.size() <= 1)
        return;

    auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel());

    for (int i = 0; i < packs.size(); ++i)
    {
        const auto names = processor.getPresetsInPack (packs[i]);
        if (names.isEmpty())
            continue;

        juce::PopupMenu sub;

        for (const auto& name : names)
        {
            // The id comes from the position in the whole preset list, not within the pack,
            // because setPreset() is given that index. The fifth preset has index 4 and id 5,
            // whichever sub-menu holds it. Names missing from the list are left out.
            const auto m = presets.indexOf (name, true);
            if (m >= 0)
                sub.addColouredItem (m + 1, name, itemColour (i), true, m == current, nullptr);
        }

        std::unique_ptr<juce::Drawable> icon;
        // Each sub-menu takes ownership of its icon, so each needs a copy. Under another
        // look-and-feel the icon stays null.
        if (style != nullptr)
            icon = style->packIcon.createCopy();

        menu.addSubMenu (packs[i].isNotEmpty() ? packs[i] : juce::String ("No Pack"), sub, true, std::move (icon), false, 0);
    }
}

void PresetsComboBox::refreshExternal (juce::AudioPluginInstance& processor)
{
    // Programs are numbered by the plug-in itself, so the id is simply the program index plus 1.
    // An unnamed program is listed as "program" to remain pickable.
    const auto current = processor.getCurrentProgram();
    shownName = processor.getProgramName (current);

    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto name = processor.getProgramName (i);
        menu.addColouredItem (i + 1, name.isNotEmpty() ? name : juce::String ("program"), itemColour (i), true, i == current, nullptr);
    }
}

void PresetsComboBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    // The refresh touches the component and its menu, so it is moved to the message thread, where
    // the pointer is also checked.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetsComboBox> (this)]
    {
        if (safe != nullptr)
            safe->refreshUI();
    });
}

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    // Rows follow the box's height between 12 and 24 pixels: a box 40 high gets rows of 24.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                  .withMinimumWidth (getWidth())
                                                  .withMaximumNumColumns (1)
                                                  .withStandardItemHeight (juce::jlimit (12, 24, getHeight())),
                        juce::ModalCallbackFunction::forComponent (myPopupCallback, this));
}

void PresetsComboBox::myPopupCallback (int result, PresetsComboBox* box)
{
    // 0 means the menu was dismissed without a pick; the box is null if it was deleted while the
    // menu was open.
    if (result < 1 || box == nullptr)
        return;

    // Looked up again rather than remembered, since the slot may have changed its plug-in while
    // the menu was open.
    if (auto* processor = box->getPluginInstance())
    {
        if (auto* internal = dynamic_cast<InternalPlugin*> (processor))
            internal->setPreset (result - 1);
        else
            processor->setCurrentProgram (result - 1);
    }

    box->repaint();
}

void PresetsComboBox::resized()
{
    // Limits the height to half the width. setSize() calls resized() again, and the second pass
    // finds the limit met and stops: 100 x 80 becomes 100 x 50.
    if (getWidth() / 2 < getHeight())
        setSize (getWidth(), getWidth() / 2);
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    refreshColors();

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.25f));

    const auto border = findColour (StyleSheet::raisedPanelColourId);
    // The outline fades in from transparent at the top to nearly opaque at the bottom.
    g.setGradientFill (juce::ColourGradient (border.withAlpha (0.0f), 0.0f, 0.0f, border.withAlpha (0.9f), 0.0f, h, false));
    g.drawRect (getLocalBounds(), 1);

    auto text = findColour (StyleSheet::textColourId);
    const auto area = getLocalBounds().reduced (4, 3);

    if (getPluginInstance() == nullptr)
    {
        g.setColour (text);
        g.drawText (" presets ", area, juce::Justification::centred, true);
    }
    else
    {
        if (shownName.isEmpty())
        {
            shownName = " presets ";
            g.setFont (juce::Font (12.0f, juce::Font::italic));
        }

        // A preset's whole name fits the toolbar's narrow box: squeezed a little, or set
        // smaller, before it is cut short.
        g.setColour (shownName.startsWith ("*") ? text.withRotatedHue (0.1f) : text);
        g.drawFittedText (shownName, area, juce::Justification::centred, 1, 0.75f);
    }

    // The arrow sits in a square at the right end, sized by the shorter side. For a box of 120 x
    // 24 the square starts at x = 96 and the tip points down at (108, 15.6).
    const auto s = juce::jmin (w, h);
    const auto r = w - s;
    juce::Path arrow;
    arrow.addTriangle (r + 0.5f * s, 0.65f * s, r + 0.7f * s, 0.45f * s, r + 0.3f * s, 0.45f * s);
    g.setColour (text.withAlpha (isEnabled() ? 0.15f : 0.15f * 0.3f));
    g.fillPath (arrow);
}
