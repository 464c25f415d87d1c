/*
 * Derives the colours of the whole interface from one seed colour and picks the typeface for each
 * font. buildColors is the single path: it makes a palette from the seed, publishes it under the
 * class's own colour ids, replaces some entries of JUCE's scheme, builds the icons and then
 * colours JUCE's components. The order counts, since the last step looks up a colour that the
 * second one has set. Typefaces are separate from this: they are loaded at the first request and
 * shared through a SharedResourcePointer.
 */
#include "StyleSheet.h"

#include <juce_audio_utils/juce_audio_utils.h>

using Palette = StyleSheet::ColorPalette;

StyleSheet::StyleSheet()
{
    buildColors (getFirstSeed());

    // Every font resolves through getTypefaceForFont; fonts that JUCE resolved earlier through
    // another look-and-feel are looked up again.
    juce::Typeface::clearTypefaceCache();
}

StyleSheet::~StyleSheet() = default;

juce::Colour StyleSheet::getFirstSeed()
{
    // Keeps the hue of the sky blue but makes it dark and nearly grey; at a brightness of 0.1 it
    // takes the dark branch of buildPalette.
    return juce::Colour (0xff87ceeb).withBrightness (0.1f).withSaturation (0.25f);
}

//==============================================================================
Palette StyleSheet::buildPalette (juce::Colour seed)
{
    // Entries are built from one another, so the order of the steps matters: first the brightness
    // of the panels, then the text, then the panels' saturation and hue, and last the accent and
    // the mixtures that need the finished colours.
    Palette p;
    // A see-through seed is made opaque here, and the panels inherit that.
    p[Palette::opaqueSeed] = seed.withAlpha (1.0f);
    p[Palette::seedEntry] = p[Palette::opaqueSeed];

    const auto b = p[Palette::opaqueSeed].getBrightness();
    const auto s = p[Palette::opaqueSeed].getSaturation();

    // Below 0.5 the background's brightness runs from 0.1 to just under 0.25, and a seed of 0.1
    // gives 0.13. From 0.5 up it runs from 0.5 to 0.665. The background therefore jumps from about
    // 0.25 to 0.5 where the branches meet.
    if (b < 0.5f)
    {
        // A dark seed: the panels climb from a dim background.
        p[Palette::background] = p[Palette::opaqueSeed].withBrightness ((float) (0.1 + 0.3 * (double) b));
        // JUCE's darker (x) divides each channel by 1 + x, and brighter (x) divides its distance
        // from 255 by the same. With the first seed the brightest channel is about 33 in the
        // background, 26 here, then 53, 93 and 108 in the three panels.
        p[Palette::deepBackground] = p[Palette::background].darker (0.25f);
        p[Palette::panel] = p[Palette::background].brighter (0.1f);
        p[Palette::raisedPanel] = p[Palette::panel].brighter (0.25f);
        p[Palette::strongestPanel] = p[Palette::raisedPanel].brighter (0.1f);
    }
    else
    {
        // A light seed: the panels descend from a mid-bright background.
        p[Palette::background] = p[Palette::opaqueSeed].withBrightness ((float) (0.5 + 0.33 * ((double) b - 0.5)));
        // For a seed of full brightness the background is 0.665, this entry about 0.2, and the
        // panels about 0.60, 0.48 and 0.35. The strongest panel is thus the darkest of the three
        // here, whereas it is the brightest in the other branch.
        p[Palette::deepBackground] = p[Palette::background].withMultipliedBrightness (0.3f);
        p[Palette::panel] = p[Palette::background].darker (0.1f);
        p[Palette::raisedPanel] = p[Palette::panel].darker (0.25f);
        p[Palette::strongestPanel] = p[Palette::raisedPanel].darker (0.4f);
    }

    // Text stays near white whatever the seed, so it reads on both kinds of panel.
    const auto text = p[Palette::raisedPanel].withLightness (0.95f).withAlpha (0.9f);
    // Derived from the raised panel before its saturation and hue are set below; moving those
    // lines up would tint the text differently. Its alpha of 0.9 lets a little of the panel show
    // through.
    p[Palette::text] = text;
    p[Palette::secondText] = text;

    // The brighter steps above pull colours toward white and wash them out, so saturation is set
    // anew from the seed's. A seed saturation of 0.25 gives 0.25 here, 0.2 for the next two panels
    // and 0.15 for the backgrounds.
    p[Palette::strongestPanel] = p[Palette::strongestPanel].withSaturation (s);
    // The hue is turned after the panels have been derived from one another; turned earlier, the
    // shift would add up from panel to panel. A full circle is 1, so 0.02 is 7.2 degrees and the
    // backgrounds' 0.04 is 14.4.
    p[Palette::raisedPanel] = p[Palette::raisedPanel].withSaturation (0.8f * s).withRotatedHue (0.02f);
    p[Palette::panel] = p[Palette::panel].withSaturation (0.8f * s).withRotatedHue (0.02f);
    p[Palette::background] = p[Palette::background].withSaturation (0.6f * s).withRotatedHue (0.04f);
    p[Palette::deepBackground] = p[Palette::deepBackground].withSaturation (0.6f * s).withRotatedHue (0.04f);

    // The accent sits opposite the seed on the colour wheel, never greyer than half saturation,
    // warmed a little toward gold.
    const auto accentSaturation = juce::jlimit (0.5f, 1.0f, s);
    // With the first seed the saturation of 0.25 is raised to 0.5. Brightness is fixed at 0.8
    // before the blend, so a dark seed does not darken the accent, and even a grey seed gets a
    // coloured one.
    p[Palette::accent] = p[Palette::opaqueSeed].withRotatedHue (0.5f)
                                               .withSaturation (accentSaturation)
                                               .withBrightness (0.8f)
                                               .interpolatedWith (juce::Colour (0xffdaa520), 0.15f);

    // The number is the accent's share. Alpha is mixed too: between the text's 0.9 and the opaque
    // accent, a quarter gives about 0.925.
    p[Palette::textToAccent25] = text.interpolatedWith (p[Palette::accent], 0.25f);
    p[Palette::textToAccent50] = text.interpolatedWith (p[Palette::accent], 0.5f);
    p[Palette::textToAccent75] = text.interpolatedWith (p[Palette::accent], 0.75f);

    p[Palette::textCopy] = text;
    // Copied after the raised panel got its final saturation and hue.
    p[Palette::raisedPanelTinted] = p[Palette::raisedPanel];
    return p;
}

void StyleSheet::buildColors (juce::Colour seed)
{
    // The palette is replaced before the calls below, which read it. setCustomColours must run
    // before refreshComponentColors, which finds the link colour by its id. Storing a colour in a
    // look-and-feel repaints nothing by itself.
    palette = buildPalette (seed);
    setCustomColours();
    setSchemeColours();
    buildIcons();
    refreshComponentColors();
}

void StyleSheet::setCustomColours()
{
    // Components reach these through findColour, as SettingsWindow::paint does, and need no access
    // to the palette.
    const auto& p = palette;

    setColour (seedColourId, p[Palette::opaqueSeed]);
    setColour (backgroundColourId, p[Palette::background]);
    setColour (panelColourId, p[Palette::panel]);
    setColour (raisedPanelColourId, p[Palette::raisedPanel]);
    setColour (strongPanelColourId, p[Palette::strongestPanel]);
    setColour (accentColourId, p[Palette::accent]);
    setColour (textColourId, p[Palette::text]);
    setColour (secondTextColourId, p[Palette::secondText]);
    setColour (textToAccent25ColourId, p[Palette::textToAccent25]);
    setColour (textToAccent50ColourId, p[Palette::textToAccent50]);
    setColour (textToAccent75ColourId, p[Palette::textToAccent75]);
    // This white and the plain colours from red to light blue below are constants that do not
    // follow the seed.
    setColour (whiteColourId, juce::Colour (0xffffffff));
    setColour (linkTextColourId, juce::Colour (0xffaaaaee).interpolatedWith (p[Palette::text], 0.3f));
    setColour (deepBackgroundColourId, p[Palette::deepBackground]);
    setColour (redColourId, juce::Colour (0xffff0000));
    setColour (orangeRedColourId, juce::Colour (0xffff4500));
    setColour (greenColourId, juce::Colour (0xff008000));
    setColour (blueColourId, juce::Colour (0xff0000ff));
    setColour (greyColourId, juce::Colour (0xff808080));
    setColour (yellowColourId, juce::Colour (0xffffff00));
    setColour (lightBlueColourId, juce::Colour (0xffadd8e6));
    // withAlpha replaces the alpha that the mixture had rather than multiplying it.
    setColour (paleAccentTextColourId, p[Palette::textToAccent25].withAlpha (0.15f));
    setColour (lightAccentTextColourId, p[Palette::textToAccent50].withLightness (0.9f));
    setColour (darkPanelColourId, p[Palette::panel].darker (0.4f));
}

void StyleSheet::setSchemeColours()
{
    // Only these entries are replaced; the rest of the V4 scheme keeps its values, which some of
    // JUCE's own drawing reads directly.
    auto& scheme = getCurrentColourScheme();
    // Written through the reference on purpose: setColourScheme would also reset JUCE's component
    // colours from the scheme.
    scheme.setUIColour (ColourScheme::windowBackground, palette[Palette::background]);
    scheme.setUIColour (ColourScheme::widgetBackground, palette[Palette::background]);
    scheme.setUIColour (ColourScheme::menuText, palette[Palette::text]);
    // These three entries are the same for every seed. Changing the scheme leaves colours already
    // stored under component ids as they are; refreshComponentColors sets those.
    scheme.setUIColour (ColourScheme::defaultText, juce::Colour (0xffffff00));
    scheme.setUIColour (ColourScheme::defaultFill, juce::Colour (0xff008000));
    scheme.setUIColour (ColourScheme::menuBackground, juce::Colour (0xff008000));
}

void StyleSheet::refreshComponentColors()
{
    using namespace juce;
    const auto& p = palette;
    const auto background = p[Palette::background];
    const auto deep = p[Palette::deepBackground];
    const auto panel = p[Palette::panel];
    const auto raised = p[Palette::raisedPanel];
    const auto strongest = p[Palette::strongestPanel];
    const auto accent = p[Palette::accent];
    const auto text = p[Palette::text];
    const auto none = Colours::transparentBlack;

    // An unpressed button lets half of what lies behind it through; the pressed state is opaque.
    setColour (TextButton::buttonColourId, raised.withAlpha (0.5f));
    setColour (TextButton::buttonOnColourId, raised);
    setColour (TextButton::textColourOffId, text.withMultipliedBrightness (0.8f));
    setColour (TextButton::textColourOnId, text);

    setColour (TextEditor::backgroundColourId, background);
    setColour (TextEditor::textColourId, text);
    setColour (TextEditor::highlightColourId, text.withAlpha (0.4f));
    setColour (TextEditor::highlightedTextColourId, text);
    setColour (CaretComponent::caretColourId, text);
    setColour (TextEditor::outlineColourId, raised);
    setColour (TextEditor::focusedOutlineColourId, strongest);

    setColour (Label::backgroundColourId, background);
    setColour (Label::textColourId, text);
    setColour (Label::outlineColourId, none);

    setColour (ScrollBar::backgroundColourId, none);
    setColour (ScrollBar::thumbColourId, raised);
    setColour (ScrollBar::trackColourId, none);

    setColour (TreeView::backgroundColourId, panel);
    setColour (TreeView::selectedItemBackgroundColourId, raised);
    // Odd and even rows turn the hue 7.2 degrees in opposite directions, so they differ in tint
    // rather than in brightness.
    setColour (TreeView::oddItemsColourId, panel.withRotatedHue (0.02f));
    setColour (TreeView::evenItemsColourId, panel.withRotatedHue (-0.02f));

    setColour (DirectoryContentsDisplayComponent::highlightColourId, panel);
    setColour (DirectoryContentsDisplayComponent::textColourId, text.withBrightness (0.8f));

    setColour (PopupMenu::textColourId, text);
    setColour (PopupMenu::headerTextColourId, text.brighter (0.4f));
    // JUCE asks whether this colour is opaque when it decides if a menu's window is; an alpha of
    // 0.99 looks nearly solid but answers no.
    setColour (PopupMenu::backgroundColourId, deep.withAlpha (0.99f));
    setColour (PopupMenu::highlightedTextColourId, text.brighter (0.4f));
    setColour (FileChooserDialogBox::titleTextColourId, text);
    setColour (PopupMenu::highlightedBackgroundColourId, strongest.withAlpha (0.5f));

    setColour (ComboBox::textColourId, text.withBrightness (0.8f));
    setColour (ComboBox::backgroundColourId, deep.withAlpha (0.66f));
    setColour (ComboBox::outlineColourId, strongest);
    setColour (ComboBox::buttonColourId, strongest);
    setColour (ComboBox::arrowColourId, raised);

    // Divides the channels by 1.4 and then replaces the alpha, so the text's 0.9 becomes 0.85 and
    // a slider's numbers are dimmer than a label's.
    const auto textBox = [] (Colour c) { return c.darker (0.4f).withAlpha (0.85f); };
    setColour (Slider::backgroundColourId, deep);
    // withBrightness sets an absolute value, so the thumb and track are equally bright for dark
    // and light seeds and take just hue and saturation from the background.
    setColour (Slider::thumbColourId, background.withBrightness (0.8f));
    setColour (Slider::trackColourId, background.withBrightness (0.66f));
    setColour (Slider::rotarySliderFillColourId, panel.brighter (0.4f));
    setColour (Slider::rotarySliderOutlineColourId, panel.brighter (0.4f));
    setColour (Slider::textBoxTextColourId, textBox (text));
    setColour (Slider::textBoxBackgroundColourId, textBox (background));
    setColour (Slider::textBoxHighlightColourId, textBox (text));
    setColour (Slider::textBoxOutlineColourId, textBox (raised));

    setColour (AlertWindow::backgroundColourId, background);
    setColour (AlertWindow::textColourId, text);
    setColour (AlertWindow::outlineColourId, raised);
    setColour (ProgressBar::backgroundColourId, background);

    setColour (TooltipWindow::backgroundColourId, background);
    setColour (TooltipWindow::textColourId, text);
    setColour (TooltipWindow::outlineColourId, text);
    // Needs setCustomColours to have run: JUCE asserts and returns black for an id that was not
    // set.
    setColour (HyperlinkButton::textColourId, findColour (linkTextColourId));

    setColour (ListBox::backgroundColourId, deep);
    setColour (ListBox::outlineColourId, strongest);
    setColour (ListBox::textColourId, text);

    setColour (KeyboardComponentBase::upDownButtonBackgroundColourId, panel);
    setColour (KeyboardComponentBase::upDownButtonArrowColourId, text);
    setColour (FileSearchPathListComponent::backgroundColourId, raised);

    // Fixed brightnesses keep white and black keys apart whatever the seed; the overlays below let
    // the key show through, the pressed one less than the hover one.
    setColour (MidiKeyboardComponent::whiteNoteColourId, raised.withBrightness (0.75f));
    setColour (MidiKeyboardComponent::blackNoteColourId, raised.withBrightness (0.1f));
    setColour (MidiKeyboardComponent::keySeparatorLineColourId, deep.withAlpha (0.5f));
    setColour (MidiKeyboardComponent::mouseOverKeyOverlayColourId, accent.withAlpha (0.4f));
    setColour (MidiKeyboardComponent::keyDownOverlayColourId, accent.withAlpha (0.7f));
    setColour (MidiKeyboardComponent::shadowColourId, deep.withAlpha (0.5f));

    setColour (ResizableWindow::backgroundColourId, raised);
    setColour (DocumentWindow::textColourId, text);

    setColour (TabbedComponent::backgroundColourId, none);
    setColour (TabbedComponent::outlineColourId, none);
    setColour (TabbedButtonBar::tabOutlineColourId, panel);
    setColour (TabbedButtonBar::tabTextColourId, text);
    setColour (TabbedButtonBar::frontOutlineColourId, panel.withMultipliedBrightness (1.3f));
    setColour (TabbedButtonBar::frontTextColourId, accent);
}

//==============================================================================
StyleSheet* StyleSheet::getDefault()
{
    // Null while the default look-and-feel is of another class, so callers have to check.
    return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

const StyleSheet::Typefaces& StyleSheet::getTypefaces() const
{
    // call_once lets simultaneous first calls load one set, and the later ones wait for it. The
    // SharedResourcePointer shares that set between style sheets and frees it with its last
    // holder.
    std::call_once (typefacesLoaded, [this] { typefaces = std::make_unique<juce::SharedResourcePointer<Typefaces>>(); });
    return **typefaces;
}

juce::Typeface::Ptr StyleSheet::getTypefaceForFont (const juce::Font& font)
{
    // The italic flag alone chooses the face; the font's name and its bold flag are not looked at.
    auto face = font.isItalic() ? getItalicTypeface() : getRegularTypeface();

    // A machine with no usable font at all leaves both empty; JUCE's own lookup then decides.
    return face != nullptr ? face : LookAndFeel_V4::getTypefaceForFont (font);
}
