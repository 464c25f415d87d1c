#pragma once

#include "CPU_Monitor.h"
#include "MetronomeWidget.h"
#include "ui/modulation/ModToolbar.h"
#include "NotificationScreen.h"
#include "PresetQuickLaunch.h"
#include "PresetStepping.h"
#include "presets/views/PresetsComboBox.h"

#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/EditorShell.h"
#include "ui/style/HoverTooltips.h"
#include "ui/style/VQ_Button.h"

/** The frame around a processor's own view, and the editor window's only child.

    Along the top runs a 21-pixel toolbar: the processor's "Enabled" and "Live" switches, the
    "Automation & Mods" toggle, any extra components the processor adds, the preset selector
    with its previous and next buttons, browse, save and refresh, the favourites star, a CPU
    meter and the main menu. The arrows step through the list of presets the processor's view
    shows (PresetStepping), else through the processor's own list. Under it two strips can
    open: the favourite-preset slots and the modulator toolbar. A glow under the switches shows an off or a live processor, and an
    overlay tells of uploads, saves and the processor's notices.

    The layout sizes itself around the view at the view's natural size (at least 300 x 200);
    the editor window scales the whole layout. In compact mode the toolbar spans the window
    unscaled and the view fills the rest of it.

    Owns the native view and every part it creates; extra toolbar components stay their
    owner's. The processor must outlive the layout. Message thread only. */
class AP_Layout : public ColorShiftingComponent,
                  public EditorShell,
                  private juce::Button::Listener,
                  private juce::AudioProcessorListener,
                  private DisplayTimer
{
public:
    AP_Layout (juce::Component* nativeView, juce::AudioPluginInstance* processor);
    ~AP_Layout() override;

    /** Shows or hides the preset controls and the favourites star. */
    void setToolbarVisible (bool visible);
    bool isToolbarVisible() const noexcept { return toolbarVisible; }

    /** Appends a component (not owned) to the toolbar after the automation toggle; it keeps its
        width and visibility. */
    void addToolbarComponent (juce::Component* component);

    /** Adds level meters of the processor's input and/or output to the toolbar. */
    void showAudioLevels (bool input, bool output);

    void showRecMods (bool show);
    /** Lays the layout out as in compact mode, whatever the mode. */
    void resized_mini();
    void toggleDebugUI();

    //==========================================================================
    // The main menu and the dialogs the toolbar opens.

    /** The main menu as the menu button shows it. */
    juce::PopupMenu buildMainMenu();

    /** Opens the modulation panel on a parameter (the first one when it is not the
        processor's) and, unless modIndex is -1, on that modulator slot. */
    void showAutomation (MidiParam* param, int modIndex);
    void launchAccountUI() override;
    /** The mixer works on a parameter of this layout's processor; none opens without one. */
    juce::Component* openModMixer (MidiParam& param, juce::Component& under) override;
    void launchUpdateUI();
    /** The library tree with the audio search and the effects chain in its lower sidebar. */
    void launchLibrary();
    void launchSavePanel();
    void launchPresetBrowser();

    //==========================================================================
    void setCompactMode (bool compact) noexcept { compactMode = compact; }
    bool isCompactMode() const noexcept { return compactMode; }

    juce::Component* getNativeView() const noexcept { return nativeView.get(); }
    InternalPlugin* getProcessor() const noexcept { return processor; }
    juce::Point<float> getNaturalSize() const noexcept { return naturalSize; }
    int getDisplayState() const noexcept { return displayState; }

    VQ_Button& getEnabledSwitch() noexcept               { return *enabledSwitch; }
    VQ_Button& getLiveSwitch() noexcept                  { return *liveSwitch; }
    juce::DrawableButton& getAutomationToggle() noexcept { return automationToggle; }
    juce::DrawableButton& getFavouritesToggle() noexcept { return favouritesToggle; }
    juce::DrawableButton& getMenuButton() noexcept       { return menuButton; }
    juce::DrawableButton& getSaveButton() noexcept       { return saveButton; }
    juce::DrawableButton& getBrowseButton() noexcept     { return browseButton; }
    juce::DrawableButton& getRefreshButton() noexcept    { return refreshButton; }
    juce::TextButton& getNextButton() noexcept           { return nextButton; }
    juce::TextButton& getPreviousButton() noexcept       { return previousButton; }
    juce::TextButton& getDebugButton() noexcept          { return debugButton; }
    PresetsComboBox& getPresetSelector() noexcept        { return *presetSelector; }
    PresetQuickLaunch& getFavouritesStrip() noexcept     { return *favouritesStrip; }
    ModToolbar& getModToolbar() noexcept                 { return *modToolbar; }
    CPU_Monitor& getCpuMeter() noexcept                  { return *cpuMeter; }
    MetronomeWidget& getMetronome() noexcept             { return metronome; }
    NotificationScreen& getNotificationScreen() noexcept { return *notificationScreen; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    /** One poll of the processor's state, as the timer runs it. */
    void timerCallback() override;

private:
    void buttonClicked (juce::Button*) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void showMainMenu();
    /** The arrows: the list the processor's view shows, else the processor's own list. */
    void stepPreset (int delta);
    /** The preset selector at x and width, its buttons around and after it. */
    void placePresetControls (int selectorX, int selectorWidth);
    /** Moves and narrows the preset controls into the space between the items on the left
        (ending at leftItemsEnd) and the meter and menu on the right, when they do not fit. */
    void fitPresetControls (int leftItemsEnd);
    /** The selector, its buttons and the favourites star, left to right. */
    std::array<juce::Component*, 7> presetControls() noexcept;

    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<juce::Component> nativeView;
    InternalPlugin* processor;
    std::unique_ptr<NotificationScreen> notificationScreen;
    MetronomeWidget metronome;
    std::unique_ptr<CPU_Monitor> cpuMeter;
    std::unique_ptr<VQ_Button> enabledSwitch, liveSwitch;
    std::unique_ptr<AudioLevelIndicator> inputMeter, outputMeter;
    std::unique_ptr<ModToolbar> modToolbar;
    juce::DrawableButton automationToggle { "Automation Tools", juce::DrawableButton::ImageFitted };
    std::unique_ptr<PresetQuickLaunch> favouritesStrip;
    juce::DrawableButton favouritesToggle { "favorites", juce::DrawableButton::ImageFitted };
    juce::Array<juce::Component::SafePointer<juce::Component>> toolbarComponents;
    bool toolbarVisible = true;
    int displayState = 0;
    std::unique_ptr<PresetsComboBox> presetSelector;
    juce::TextButton nextButton { ">" }, previousButton { "<" };
    juce::DrawableButton menuButton { "menu", juce::DrawableButton::ImageFitted },
                         saveButton { "save program", juce::DrawableButton::ImageFitted },
                         browseButton { "browse presets", juce::DrawableButton::ImageFitted },
                         refreshButton { "Refresh", juce::DrawableButton::ImageFitted };
    juce::TextButton debugButton { "DEBUG" };
    juce::Point<float> naturalSize;
    /** Tips for every window of the process, shown while the pointer is over one of them. */
    juce::SharedResourcePointer<HoverTooltips> tooltips;
    bool compactMode = false;
    bool recModsShown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};

/** What a choice of the main menu does: `result` is the chosen item's id (below 1 when the
    menu was dismissed). */
void myMenuCallback (int result, AP_Layout* layout);
