// The editor in a real window (the program runs under Xvfb): clicks go through the window's
// peer as the mouse would send them, and what shows is read back from the screen's pixels.

#include "ui/editor/ColorShifter.h"
#include "ui/editor/EditorDialogs.h"
#include "online/views/AccountUI.h"
#include "online/views/UserLayoutStrip.h"
#include "ui/style/SettingsWindow.h"
#include "presets/views/PresetSavePanel.h"
#include "presets/views/PresetBrowserLayout.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModMixer.h"
#include "ui/style/VQ_Slider.h"

#include "framework/globals.h"
#include "support/BareXServer.h"
#include "EditorTestSupport.h"

namespace editorWindowTest
{
using namespace lumenara::test;

namespace
{
    // Converts a point in the target's own coordinates into those of the window's component and
    // hands it to the peer, which dispatches it before returning. ASSERT_NE leaves only this
    // helper when there is no peer; the calling test carries on and fails at its own checks.
    void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        // The layout may be scaled inside the window, so the conversion goes through the component
        // tree, transforms included, instead of adding offsets.
        const auto position = peer->getComponent().getLocalPoint (&target, local.toFloat());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // Leaves the button down: the press lasts until releaseThroughPeer sends an event without
    // modifiers, so a test can check state in between.
    void pressThroughPeer (juce::Component& target, juce::Point<int> local)
    {
        sendMouse (target, local, juce::ModifierKeys::leftButtonModifier);
    }

    // Empty modifiers say that no button is down, which JUCE takes as the release of an earlier
    // press; without one it would be a mere move.
    void releaseThroughPeer (juce::Component& target, juce::Point<int> local)
    {
        sendMouse (target, local, {});
    }

    // Presses and releases at the centre of the target, then pumps so that messages posted by the
    // click can run. Windows may still open later, so callers wait for them with pumpUntil.
    void clickThroughPeer (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre();
        pressThroughPeer (target, centre);
        releaseThroughPeer (target, centre);
        pumpMessages (20);
    }

    // Searches depth first, starting with the root itself, and returns the first match in child
    // order. A null root gives null, so the result of findEditorDialog can be passed in unchecked.
    template <typename Type>
    Type* findInside (juce::Component* root)
    {
        if (root == nullptr)
            return nullptr;
        if (auto* t = dynamic_cast<Type*> (root))
            return t;
        for (auto* c : root->getChildren())
            if (auto* t = findInside<Type> (c))
                return t;
        return nullptr;
    }

    /** An editor on the desktop for the test's duration. */
    struct OpenEditor
    {
        // Takes the processor by reference, so the tests declare the processor first: the editor
        // is then destroyed before the processor it shows.
        OpenEditor (ViewProcessor& p, juce::Point<int> at = { 40, 40 }) : editor (p.openEditor())
        {
            editor->setTopLeftPosition (at);
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpUntil ([this] { return editor->isShowing(); });
            pumpMessages (50);
        }

        // Menus and dialogs are windows of their own, so they are closed here while the editor
        // still exists; the member itself is destroyed after this body. Deleting the null found
        // for a title that is not open does nothing.
        ~OpenEditor()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            for (auto* title : { "Save Preset", "Mods", "My Account", "Download Updates" })
                delete findEditorDialog (title);
            editor->removeFromDesktop();
        }

        // Renders the editor and its children at scale 1, so a pixel's coordinates are the
        // editor's own coordinates.
        juce::Image screen() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

        std::unique_ptr<AP_Editor> editor;
    };

    struct EditorWindow : public ::testing::Test
    {
        // Gives each test the same start: a dark colour seed, fresh settings and no preset files.
        // The dark seed leaves room for the colour test to measure a rise in brightness, and the
        // preset test counts on finding exactly the two presets it saves.
        void SetUp() override
        {
            defaultStyle().buildColors (juce::Colour (0xff4682b4).withBrightness (0.2f));
            freshSettingsFor ("Windowed");
            for (auto& f : juce::RangedDirectoryIterator (SharedFolders::getUserFolder ("Presets").getChildFile ("Windowed"), true, "*.fx"))
                f.getFile().deleteFile();
        }

        // Keeps the shared data alive as long as the fixture; the account test stores and removes
        // an address through it.
        juce::SharedResourcePointer<MySharedData> shared;
    };
}

TEST_F (EditorWindow, TheToolbarAndViewShowAndAWideWindowGlows)
{
    ViewProcessor p ("Windowed", 400, 300);
    OpenEditor open (p);
    auto& editor = *open.editor;
    ASSERT_EQ (editor.getBounds().getWidth(), 408);

    // Narrow: no glow, so the view's area shows the layout's background exactly.
    const auto narrow = open.screen();
    const auto background = editor.getLayout().findColour (StyleSheet::backgroundColourId);
    EXPECT_TRUE (coloursClose (narrow.getPixelAt (300, 200), background, 2));

    // The Enabled switch is drawn (its icon is on the button face), the menu button too.
    const auto enabledArea = juce::Rectangle<int> (4, 2, 21, 21);
    // Counts the pixels that differ from the background. The area holds 21 x 21 = 441 pixels, so
    // asking for more than 20 means that roughly a twentieth must be drawn on.
    int drawn = 0;
    for (int y = enabledArea.getY(); y < enabledArea.getBottom(); ++y)
        for (int x = enabledArea.getX(); x < enabledArea.getRight(); ++x)
            drawn += coloursClose (narrow.getPixelAt (x, y), background, 6) ? 0 : 1;
    EXPECT_GT (drawn, 20);

    // Wide: the glow brightens the centre against the corners.
    editor.setSize (1000, 900);
    pumpMessages (50);
    const auto wide = open.screen();
    const auto s = editor.getLayout().getTransform().mat00;
    // Of the 1000 pixels of width, 12 are not the layout's, which leaves 988 for its 400 units: a
    // scale of 2.47.
    EXPECT_NEAR (s, 988.0f / 400.0f, 1.0e-4f);
    // With a window of 1000 x 900 this reads the pixel at (500, 500), and the corner below at
    // (992, 892).
    const auto centre = wide.getPixelAt (wide.getWidth() / 2, wide.getHeight() / 2 + 50);
    const auto corner = wide.getPixelAt (wide.getWidth() - 8, wide.getHeight() - 8);
    EXPECT_GT (centre.getBrightness(), corner.getBrightness());
}

TEST_F (EditorWindow, ASavedWidthTallerThanTheScreenOpensAtNinetyFivePercentOfIt)
{
    // The width has to be stored before the editor opens. By the height formula at the end of this
    // test, 2000 would need 329 * 1988 / 400 + 4, about 1639 pixels, so the screen must be lower
    // than that for the limit to act.
    freshSettingsFor ("Windowed").setProperty ("width", 2000, nullptr);
    ViewProcessor p ("Windowed", 400, 300);
    std::unique_ptr<AP_Editor> editor (p.openEditor());

    // The tallest display sets the limit; with no display this stays 0 and the assertion below
    // stops the test.
    int tallest = 0;
    for (auto& d : juce::Desktop::getInstance().getDisplays().displays)
        tallest = juce::jmax (tallest, d.userArea.getHeight());
    ASSERT_GT (tallest, 0);

    const auto aspect = 408.0 / 329.0;
    // On a usable height of 1000 this gives 408 / 329 * 950 = 1178, cut to whole pixels. The
    // height below then comes to 329 * 1166 / 400 + 4 = 963, still within the screen; one pixel of
    // difference is allowed for rounding.
    const auto width = (int) (aspect * 0.95 * tallest);
    EXPECT_EQ (editor->getWidth(), width);
    EXPECT_LE (editor->getHeight(), tallest);
    EXPECT_NEAR (editor->getHeight(), (int) (329.0f * ((float) (width - 12) / 400.0f) + 4.0f), 1);
}

TEST_F (EditorWindow, TheMenuButtonOpensTheMenuAndChangeColorsRecoloursLive)
{
    ViewProcessor p ("Windowed", 400, 300);
    OpenEditor open (p);
    auto& layout = open.editor->getLayout();

    clickThroughPeer (layout.getMenuButton());
    // The popup is not a child of the editor, so its being modal is the sign that it opened.
    // Dismissing it then returns true only if a menu was in fact active.
    EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (50);

    // "Change Colors": the chooser takes the focus; a brighter seed lights the whole window.
    const auto before = open.screen().getPixelAt (300, 250);
    // Calls the menu's callback directly with the item's id, as the popup has already been
    // dismissed. The chooser is added inside the layout, not as a separate window, so it is looked
    // for there.
    myMenuCallback (3, &layout);
    auto* chooser = findInside<ColorShifter> (&layout);
    ASSERT_NE (chooser, nullptr);
    // Turns null when the chooser is deleted, whereas the raw pointer would dangle; the end of the
    // test relies on this.
    juce::Component::SafePointer<ColorShifter> alive (chooser);
    ASSERT_TRUE (pumpUntil ([&] { return chooser->hasKeyboardFocus (true); }));

    // The synchronous notification runs the listeners before setValue returns, so pumping is only
    // needed for what they post.
    chooser->getBrightnessSlider().setValue (0.8, juce::sendNotificationSync);
    pumpMessages (50);
    const auto after = open.screen().getPixelAt (300, 250);
    EXPECT_GT (after.getBrightness(), before.getBrightness() + 0.2f);

    // The focus moves elsewhere (as it does, or never comes, when the window system gives this
    // window no focus): the chooser stays for the user. A press outside it takes it away.
    layout.getNativeView()->setWantsKeyboardFocus (true);
    layout.getNativeView()->grabKeyboardFocus();
    // Pumps long enough for a delayed reaction to the lost focus to show itself. The check after
    // it is an assertion because the chooser is dereferenced next.
    pumpMessages (1000);
    ASSERT_NE (alive.getComponent(), nullptr);
    EXPECT_TRUE (chooser->isShowing());
    clickThroughPeer (*layout.getNativeView());
    EXPECT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 3000));
}

TEST_F (EditorWindow, SavingBrowsingAndSteppingPresetsEndToEnd)
{
    ViewProcessor p ("Windowed", 400, 300);
    OpenEditor open (p);
    auto& layout = open.editor->getLayout();
    // This parameter tells the presets apart: Alpha stores 2 and Beta 8, so its value shows which
    // one has been loaded.
    auto* amount = p.getControlParameter (0);

    // Save two presets through the save panel.
    const std::pair<const char*, float> presets[] = { { "Alpha", 2.0f }, { "Beta", 8.0f } };
    for (auto& [name, value] : presets)
    {
        amount->setParamValue (value);
        // A processor saves nothing while it loads (its settings, a preset): as a user would, wait.
        ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoadingOrSaving(); }, 60000));
        clickThroughPeer (layout.getSaveButton());
        ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Save Preset") != nullptr; }));
        auto* panel = findInside<PresetSavePanel> (findEditorDialog ("Save Preset"));
        ASSERT_NE (panel, nullptr);
        panel->getNameField().setText (name);
        // Messages were pumped while the panel opened, so the processor's state is checked again
        // right before saving.
        ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoadingOrSaving(); }, 60000));
        EXPECT_TRUE (panel->save());
        // The dialog must be gone before the next round, or the search by title would find the old
        // panel instead of a new one.
        ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Save Preset") == nullptr; }));
        EXPECT_TRUE (p.getPresetFile (name).existsAsFile()) << name;
    }
    EXPECT_TRUE (pumpUntil ([&] { return layout.getPresetSelector().getShownName() == "Beta"; }));

    // The selector lists both and loads the one picked.
    int alphaId = 0;
    const auto menu = layout.getPresetSelector().getMenu();
    // The iterator also enters submenus, so the place of the preset in the menu does not matter.
    // JUCE keeps id 0 for no choice, which makes it a fit mark for "not found".
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Alpha")
            alphaId = it.getItem().itemID;
    ASSERT_NE (alphaId, 0);
    PresetsComboBox::myPopupCallback (alphaId, &layout.getPresetSelector());
    // Beta, saved last, left the value at 8, so reading 2 proves that Alpha was loaded. Waiting
    // for isLoading to end as well keeps the next step from falling into a running load.
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoading() && amount->getParamValue() == 2.0f; }, 10000));

    // ">" and "<" step round the list.
    clickThroughPeer (layout.getNextButton());
    // With two presets the steps also cover wrapping: from Alpha, next gives Beta (8), next wraps
    // to Alpha (2), and previous wraps back to Beta (8).
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoading() && amount->getParamValue() == 8.0f; }, 10000));
    EXPECT_EQ (p.getCurrentPresetName(), "Beta");
    clickThroughPeer (layout.getNextButton());
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoading() && amount->getParamValue() == 2.0f; }, 10000));
    clickThroughPeer (layout.getPreviousButton());
    ASSERT_TRUE (pumpUntil ([&] { return ! p.isLoading() && amount->getParamValue() == 8.0f; }, 10000));
    pumpUntil ([&] { return layout.getPresetSelector().getShownName() == "Beta"; });
    EXPECT_EQ (layout.getPresetSelector().getShownName(), "Beta");

    // Browse opens the processor's presets under its name.
    clickThroughPeer (layout.getBrowseButton());
    ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Windowed Presets") != nullptr; }));
    auto* browser = findInside<PresetBrowserLayout> (findEditorDialog ("Windowed Presets"));
    ASSERT_NE (browser, nullptr);
    // Reads the result tree afresh on each poll, as it fills in later. A child that is not there
    // yet gives an invalid tree with no children, so early polls count 0 instead of failing.
    const auto listed = [browser]
    {
        return browser->getSearchView().getResults().getChildWithName ("packs")
                   .getChildWithProperty ("name", "All").getChildWithName ("presets").getNumChildren();
    };
    EXPECT_TRUE (pumpUntil ([&] { return listed() == 2; }, 10000));
    // This title is not among those OpenEditor closes, so the test removes the window itself.
    delete findEditorDialog ("Windowed Presets");
}

TEST_F (EditorWindow, MixModsOpensTheModsPanelOnTheFirstParameterForAForeignOne)
{
    ViewProcessor p ("Windowed", 400, 300), other ("Other", 100, 100);
    OpenEditor open (p);
    auto& layout = open.editor->getLayout();

    // The parameter belongs to another processor, so it has no index among those of this editor,
    // and the panel is expected to fall back to index 0.
    layout.showAutomation (other.getControlParameter (0), 2);
    ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Mods") != nullptr; }));
    auto* panel = findInside<AutoModLayout> (findEditorDialog ("Mods"));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParamIndex(), 0);
    // With two mods, slot 2 becomes 2 % 2 = 0; with three it stays 2. The condition avoids a
    // modulo by zero when there are none.
    EXPECT_EQ (panel->getFocusedMod(), p.getNumMods() > 0 ? 2 % p.getNumMods() : 0);   // the panel wraps the slot
}

TEST_F (EditorWindow, AKnobsMixModsOpensTheMixerUnderItAndItsSlotsLeadToTheModsPanel)
{
    ViewProcessor p ("Windowed", 400, 300), other ("Other", 100, 100);
    // Fixes the number of slots that the mixer must show below, and makes slot 1 a valid target.
    p.setNumMods (2);
    OpenEditor open (p);
    auto* view = open.editor->getLayout().getNativeView();

    // Declared after the editor, so the knobs are destroyed first and take themselves out of the
    // view while it still exists.
    VQ_Slider knob (p.getControlParameter (0)), foreign (other.getControlParameter (0));
    for (auto* k : { &knob, &foreign })
    {
        k->setBounds (k == &knob ? 100 : 200, 100, 40, 40);
        view->addAndMakeVisible (k);
    }

    // The mixer is a desktop window and not a child of the editor, so the search goes over the
    // desktop's top-level components.
    const auto findMixer = []() -> ModMixer*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* m = dynamic_cast<ModMixer*> (desktop.getComponent (i)))
                return m;
        return nullptr;
    };

    // A knob on another processor's parameter gets no mixer.
    foreign.handleMenuResult (VQ_Slider::mixModsItemId);
    EXPECT_EQ (findMixer(), nullptr);

    knob.handleMenuResult (VQ_Slider::mixModsItemId);
    auto* mixer = findMixer();
    ASSERT_NE (mixer, nullptr);
    const auto under = knob.getScreenBounds();
    // The knob is 40 wide, so adding 20 gives its middle, on which the mixer is centred: a knob at
    // x = 200 and a mixer 120 wide give 200 + 20 - 60 = 160.
    EXPECT_EQ (mixer->getX(), under.getX() + 20 - mixer->getWidth() / 2);
    EXPECT_EQ (mixer->getY(), under.getBottom() + 2);
    ASSERT_EQ (mixer->getNumSliders(), 2);

    // The second slot's button opens the editor's panel on that slot, and the mixer goes.
    juce::Component::SafePointer<ModMixer> alive (mixer);
    // triggerClick only posts the click, so nothing has happened yet when it returns; hence the
    // wait.
    mixer->getKindButton (1)->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Mods") != nullptr; }));
    auto* dialog = findEditorDialog ("Mods");
    EXPECT_FLOAT_EQ (dialog->getScale(), 1.25f);
    auto* panel = findInside<AutoModLayout> (dialog);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParamIndex(), 0);
    EXPECT_EQ (panel->getFocusedMod(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
    // Normally null by now, and the delete does nothing. If the expectation above failed, this
    // keeps the mixer from outliving the processor.
    delete alive.getComponent();
}

TEST_F (EditorWindow, LiveHoldsTheProcessorOnWhileAChildIsPressed)
{
    ViewProcessor p ("Windowed", 400, 300);
    OpenEditor open (p);
    auto& view = *open.editor->getNativeUI();

    p.liveParam.setParamValue (1.0f);
    // Starts from a processor that is switched off, so that the value 1 can only come from the
    // press. Mouse events are dispatched synchronously, which is why the value is read without
    // pumping.
    p.enabledParam.setParamValue (0.0f);
    pressThroughPeer (view, { 100, 100 });
    EXPECT_EQ (p.enabledParam.getParamValue(), 1.0f);
    releaseThroughPeer (view, { 100, 100 });
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);

    // The counterpart: with live off, a whole click must leave the processor switched off.
    p.liveParam.setParamValue (0.0f);
    clickThroughPeer (view);
    EXPECT_EQ (p.enabledParam.getParamValue(), 0.0f);
}

namespace
{
    /** Counts the paints that reach it. */
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // Counting here shows that a repaint really reached the component, which a mere
            // request to repaint would not.
            ++paints;
            g.fillAll (juce::Colours::black);
        }

        int paints = 0;
    };
}

TEST_F (EditorWindow, APartThatAClosedMenuUncoveredRepaintsThoughAPointerRequestReadTheNotice)
{
    ViewProcessor p ("Windowed", 400, 300);
    OpenEditor open (p);
    PaintCounter probe;
    open.editor->getNativeUI()->addAndMakeVisible (probe);
    probe.setBounds (100, 100, 120, 80);
    pumpMessages (100);
    ASSERT_GT (probe.paints, 0);

    // Drops the paints from opening the window, so any count from here on comes from the notice.
    probe.paints = 0;
    auto& window = *open.editor->getPeer();
    // The probe's area is converted to the window's coordinates and shrunk by 10 on each side, so
    // the notice concerns nothing outside the probe.
    sendUncoveredNotice (window, window.getComponent().getLocalArea (&probe, probe.getLocalBounds()).reduced (10));

    // Asking for the pointer (a menu does, all the time it is open) reads the notice into
    // Xlib's queue on the way, and the connection is quiet from then on.
    juce::Desktop::getMousePosition();
    pumpMessages (300);
    EXPECT_GT (probe.paints, 0);
}

TEST_F (EditorWindow, TheAccountButtonOpensTheAccountWindowOnTheTabItNames)
{
    // Nothing stored (the placeholder address), then the address of an account used here.
    for (const auto* stored : { "", "ada@example.org" })
    {
        // The address is set before the strip is created, so that the button's text can follow
        // from it. OpenEditor closes the account window at the end of each round, so the second
        // round cannot find the first one's.
        auto user = shared->getUserData();
        if (juce::String (stored).isEmpty())
            user.removeProperty ("email", nullptr);
        else
            user.setProperty ("email", stored, nullptr);

        ViewProcessor p ("Windowed", 400, 300);
        OpenEditor open (p);
        UserLayoutStrip strip;
        open.editor->getNativeUI()->addAndMakeVisible (strip);
        strip.setBounds (10, 10, 200, 30);
        const auto named = strip.getAccountButton().getButtonText();
        EXPECT_EQ (named, juce::String (stored).isEmpty() ? "Sign Up" : "Login");

        clickThroughPeer (strip.getAccountButton());
        ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("My Account") != nullptr; })) << stored;
        auto* account = findInside<AccountUI> (findEditorDialog ("My Account"));
        ASSERT_NE (account, nullptr);
        auto& form = account->getLoginForm();
        // The form must agree with the button that led to it: sign-up mode exactly when the button
        // said "Sign Up", with the active tab bearing the same text.
        EXPECT_EQ (form.isSignUpMode(), named == "Sign Up") << stored;
        EXPECT_EQ ((form.isSignUpMode() ? form.getSignUpTab() : form.getSignInTab()).getButtonText(), named);
    }

    // The data is shared beyond this test, so the address is taken out again.
    shared->getUserData().removeProperty ("email", nullptr);
}

} // namespace editorWindowTest
