// Every internal effect's editor window at its smallest and its default size: the toolbar's
// items, the effect's view and the view's own controls each keep to a place of their own.

#include "framework/InternalPlugin.h"
#include "ui/style/VQ_Slider.h"
#include "EditorTestSupport.h"

namespace effectEditorsFitTest
{
using namespace lumenara::test;

namespace
{
    bool isControl (const juce::Component& c)
    {
        return dynamic_cast<const VQ_Slider*> (&c) != nullptr || dynamic_cast<const juce::Slider*> (&c) != nullptr
            || dynamic_cast<const juce::Button*> (&c) != nullptr
            || dynamic_cast<const juce::ComboBox*> (&c) != nullptr || dynamic_cast<const juce::Label*> (&c) != nullptr
            || dynamic_cast<const juce::TextEditor*> (&c) != nullptr;
    }

    juce::String describe (const juce::Component& c)
    {
        const auto name = c.getName().isNotEmpty() ? c.getName() : c.getComponentID();
        return (name.isNotEmpty() ? name : juce::String (typeid (c).name())) + " " + c.getBounds().toString();
    }

    /** The visible controls among a component's children and their children, in its own
        coordinates; those that lie wholly outside it (a compact view's hidden part) do not show. */
    void collectControls (juce::Component& root, juce::Component& c, std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>& out)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
                continue;

            if (isControl (*child))
            {
                if (const auto area = root.getLocalArea (&c, child->getBounds()); area.intersects (root.getLocalBounds()))
                    out.emplace_back (child, area);
            }
            else
                collectControls (root, *child, out);
        }
    }

    /** Names every pair of the given areas that overlap. */
    std::vector<std::string> overlaps (const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>& areas)
    {
        std::vector<std::string> found;
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                if (areas[i].second.intersects (areas[j].second))
                    found.push_back ((describe (*areas[i].first) + " / " + describe (*areas[j].first)).toStdString());
        return found;
    }

    /** The window's faults at its current size, one line each. */
    std::vector<std::string> faultsOf (AP_Editor& editor)
    {
        auto& layout = editor.getLayout();
        auto* view = editor.getNativeUI();
        std::vector<std::string> faults;

        // What of the layout the window shows, in the layout's own (unscaled) coordinates.
        const auto shown = layout.getLocalArea (&editor, editor.getLocalBounds());

        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> toolbar;
        for (auto* c : layout.getChildren())
            if (c->isVisible() && c != view && c != &layout.getNotificationScreen()
                && c != &layout.getFavouritesStrip() && c != &layout.getModToolbar())
                toolbar.emplace_back (c, c->getBounds());

        toolbar.emplace_back (view, view->getBounds());
        for (auto& f : overlaps (toolbar))
            faults.push_back ("toolbar: " + f);

        for (auto& [c, area] : toolbar)
            if (! shown.contains (area))
                faults.push_back ("outside the window: " + describe (*c).toStdString());

        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> controls;
        collectControls (*view, *view, controls);
        for (auto& f : overlaps (controls))
            faults.push_back ("view: " + f);

        for (auto& [c, area] : controls)
            if (! view->getLocalBounds().contains (area))
                faults.push_back ("cut by the view's edge: " + describe (*c).toStdString());

        return faults;
    }

}

TEST (EffectEditorsFit, EveryEditorKeepsItsControlsApartAtItsSmallestAndDefaultSizes)
{
    defaultStyle();

    for (const auto type : InternalPlugin::getBuildableTypes())
    {
        auto processor = InternalPlugin::CreatePluginInstance (type);
        ASSERT_NE (processor, nullptr);
        const auto name = processor->getName().toStdString();
        freshSettingsFor (processor->getName());
        processor->prepareToPlay (48000.0, 512);

        std::unique_ptr<AP_Editor> editor (dynamic_cast<AP_Editor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr) << name;
        pumpMessages (10);

        const auto defaultSize = editor->getBounds();
        EXPECT_EQ (faultsOf (*editor), std::vector<std::string>()) << name << " at its default size " << defaultSize.toString();

        auto* limits = editor->getConstrainer();
        editor->setSize (limits->getMinimumWidth(), limits->getMinimumHeight());
        pumpMessages (10);
        EXPECT_EQ (faultsOf (*editor), std::vector<std::string>()) << name << " at its smallest size " << editor->getBounds().toString();

        // And back: a compact view returns to its full layout.
        editor->setSize (defaultSize.getWidth(), defaultSize.getHeight());
        pumpMessages (10);
        EXPECT_EQ (faultsOf (*editor), std::vector<std::string>()) << name << " back at " << editor->getBounds().toString();

        editor.reset();
        processor->releaseResources();
    }
}
}
