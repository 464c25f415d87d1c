#pragma once

#include "KeptPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <mutex>

/** The look-and-feel of the whole process.

    Every colour of the interface grows from one seed colour: `buildColors` derives a palette of
    fifteen colours from it, publishes them under the program's own colour ids (10000-10034),
    maps them onto the standard JUCE component colour ids and rebuilds the vector icons so that
    they follow the new colours. Views read the ids when they paint, or keep what they read until
    told of a colour or look-and-feel change, so a rebuild followed by a look-and-feel change
    message re-colours a whole editor. Pieces it paints for many components on every frame (a
    rotary slider, a button's text) it keeps as pictures, by everything they show.

    One instance is installed as JUCE's default look-and-feel by the process's shared data and
    lives until JUCE shuts down; a few containers own a private one seeded with their own colour.
    Nothing here needs a display: the palette, the icons and painting into an Image work
    headless, and neither needs a font. Built on whichever thread creates the shared data,
    afterwards used and rebuilt on the message thread only; only the typefaces' first load is
    guarded, since JUCE may ask for a typeface from any thread. */
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    /** The program's own colour ids. 10003, 10004, 10011-10016, 10018, 10019 and 10022 are never
        set. 10024-10030 and 10033 are signal colours that do not follow the seed. */
    enum ColourIds
    {
        backgroundColourId      = 10000,
        panelColourId           = 10001,
        strongPanelColourId     = 10002,
        accentColourId          = 10005,
        textColourId            = 10006,
        secondTextColourId      = 10007,
        textToAccent25ColourId  = 10008,
        textToAccent50ColourId  = 10009,
        textToAccent75ColourId  = 10010,
        darkPanelColourId       = 10017,
        raisedPanelColourId     = 10020,
        seedColourId            = 10021,
        linkTextColourId        = 10023,
        redColourId             = 10024,
        greenColourId           = 10025,
        blueColourId            = 10026,
        greyColourId            = 10027,
        yellowColourId          = 10028,
        lightBlueColourId       = 10029,
        orangeRedColourId       = 10030,
        paleAccentTextColourId  = 10031,
        lightAccentTextColourId = 10032,
        whiteColourId           = 10033,
        deepBackgroundColourId  = 10034
    };

    /** The fifteen colours grown from a seed; entries that `buildPalette` does not fill stay
        transparent black. */
    struct ColorPalette
    {
        enum Entry
        {
            seedEntry = 0,
            opaqueSeed,
            background,
            deepBackground,
            panel,
            raisedPanel,
            strongestPanel,
            accent,
            text,
            secondText,
            textToAccent25,
            textToAccent50,
            textToAccent75,
            textCopy,
            raisedPanelTinted,
            numEntries
        };

        juce::Colour& operator[] (int entry) noexcept              { return colours[(size_t) entry]; }
        const juce::Colour& operator[] (int entry) const noexcept  { return colours[(size_t) entry]; }

        std::array<juce::Colour, numEntries> colours {};
    };

    /** The two typefaces every text is drawn in, shared by all style sheets of the process.
        Loading the first typeface makes JUCE scan every font file of the system, so the style
        sheets load these only when something asks for a typeface: a processor that never
        draws text (a render without an editor) never pays for the scan. */
    struct Typefaces
    {
        Typefaces();

        juce::Typeface::Ptr regular, italic;
    };

    StyleSheet();
    ~StyleSheet() override;

    /** JUCE's default look-and-feel as a style sheet, or null while another one is the default
        (as in tests that build views without the shared data). Message thread. */
    static StyleSheet* getDefault();

    /** The seed a new style sheet starts with: sky blue at brightness 0.1, saturation 0.25. */
    static juce::Colour getFirstSeed();

    /** Rebuilds the palette, the custom ids, the colour scheme, the icons and the JUCE component
        colours from `seed`. Tells nobody: the caller sends the look-and-feel change. */
    void buildColors (juce::Colour seed);

    /** The palette for a seed; a pure function of it (the seed's alpha is ignored). */
    static ColorPalette buildPalette (juce::Colour seed);

    /** Sets the standard JUCE component colour ids from the stored palette. */
    void refreshComponentColors();

    /** Rebuilds every icon from the current palette. */
    void buildIcons();

    const ColorPalette& getPalette() const noexcept   { return palette; }

    /** The shared typefaces, loaded on the first request. Any thread. */
    juce::Typeface::Ptr getRegularTypeface() const    { return getTypefaces().regular; }
    juce::Typeface::Ptr getItalicTypeface() const     { return getTypefaces().italic; }

    /** The italic typeface for italic fonts, the regular one for every other request: the font's
        family, weight and height are not looked at. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Kept for the editor window's settings; nothing changes them yet. */
    float contrast = 0.0f, saturation = 0.0f;

    //==========================================================================
    // Drawing of the standard controls. Colours come from the control (so a control inside a
    // tinted view gets the tinted value) or from the style sheet itself, as each one says.

    // Buttons and labels (StyleSheetButtons.cpp)
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isMouseOver, bool isButtonDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** How far a button's text stands out from what it is drawn on (TextContrast::ratio): at
        least this on a button that can be pressed, about this on a switch that is off (dimmer
        than on, still read), and at most this on a disabled button. */
    static constexpr float buttonTextContrast = 4.5f, offSwitchTextContrast = 3.0f, disabledTextContrast = 2.2f;

    // Sliders (StyleSheetSliders.cpp)
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Scroll bars, menus, boxes, lists and frames (StyleSheetBoxes.cpp)
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }
    /** Alerts of a plug-in make no sound. */
    void playAlertSound() override {}
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    //==========================================================================
    // The icons, each drawn in its own small coordinate box; views scale them, copy their paths
    // or hand them to menus. Members of a family share a path and differ in colour.
    juce::DrawablePath powerIcon, powerOnIcon, liveIcon, recordIcon, recordOnIcon, bigCircleIcon,
        bigCircleOnIcon, layersIcon, playIcon, pauseIcon, playOnIcon, playOutlineIcon, ringIcon,
        stopIcon, deleteIcon, nextIcon, previousIcon, stopOnIcon, uploadIcon, downloadIcon, saveIcon,
        shareIcon, inputIcon, outputIcon, closeIcon, loopDimIcon, loopIcon, loopOnIcon, ringsIcon,
        ringsTextIcon, ringsOnIcon, noEntryIcon, muteIcon, rampIcon, rampOnIcon, swapIcon,
        forwardIcon, forwardOnIcon, backwardIcon, backwardOnIcon, windowIcon, listIcon, listOnIcon,
        layoutIcon, keyboardIcon, menuIcon, packIcon, packOnIcon, arrowUpIcon, arrowRightIcon,
        arrowUpOnIcon, arrowDownIcon, arrowDownOnIcon, homeIcon, homeOnIcon, starIcon, midiIcon,
        speakerIcon, gridIcon, plusIcon, smallCrossIcon, diagonalArrowIcon, folderIcon, fileIcon,
        metronomeIcon, mixerIcon, lockIcon, velocityIcon, aftertouchIcon, mpeXIcon, mpeYIcon,
        noteIcon, releaseIcon, priceIcon, checkIcon, searchIcon, zoomIcon, cameraIcon, cloudIcon,
        boxIcon, userIcon, envelopeIcon, slidersIcon, waveformIcon, lfoIcon, colourIcon,
        settingsIcon, linkIcon, refreshIcon, stepsIcon, followerIcon, automationIcon, lowPassIcon,
        highPassIcon, bandPassIcon, notchIcon, lowShelfIcon, highShelfIcon, peakIcon;

    /** The pictures of pieces this style sheet paints, kept by what they show. Message thread. */
    KeptPictures& getKeptPictures() const noexcept { return keptPictures; }

private:
    void setCustomColours();
    void setSchemeColours();

    const Typefaces& getTypefaces() const;

    // JUCE asks for typefaces from whichever thread lays out text, so the first load is guarded.
    mutable std::once_flag typefacesLoaded;
    mutable std::unique_ptr<juce::SharedResourcePointer<Typefaces>> typefaces;
    ColorPalette palette;
    mutable KeptPictures keptPictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
