#include "BrowserShared.h"

#include "online/DownloadLocation.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

namespace BrowserShared
{
    juce::CriticalSection& getSearchLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::String cleanFilePath (const juce::String& path)
    {
        if (! path.containsChar ('\\'))
            return path;

        const juce::String separator (juce::File::getSeparatorString());
        auto cleaned = path.replaceCharacter ('\\', juce::File::getSeparatorChar());

        if (cleaned.startsWith ("C:"))
            cleaned = cleaned.replace ("C:" + separator, separator);

        return cleaned;
    }

    void paintBorder (juce::Graphics& g, juce::Component* c)
    {
        if (c != nullptr)
            paintPanelFrame (g, *c, true);
    }

    juce::Image makeDragImage (const juce::String& label, const juce::Component& source)
    {
        juce::Image picture (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (picture);

        const auto panel = source.findColour (StyleSheet::panelColourId);
        const auto area = picture.getBounds().toFloat().reduced (1.0f);
        g.setColour (panel);
        g.fillRoundedRectangle (area, 4.0f);

        juce::ColourGradient rim (panel.withMultipliedBrightness (1.35f), area.getCentre(),
                                  panel.withMultipliedBrightness (0.75f).withRotatedHue (200.0f / 15000.0f), area.getTopLeft(), true);
        g.setGradientFill (rim);
        g.drawRoundedRectangle (area, 4.0f, 1.5f);
        g.drawRoundedRectangle (area, 4.0f, 1.5f);

        g.setColour (source.findColour (StyleSheet::textColourId));
        g.drawText (label, picture.getBounds().reduced (4), juce::Justification::centredLeft, true);

        g.setColour (source.findColour (StyleSheet::raisedPanelColourId));
        g.drawRect (picture.getBounds(), 1);
        return picture;
    }

    juce::String getDragLink (const juce::ValueTree& node)
    {
        for (auto key : { "path", "download_link", "preview_link" })
            if (const auto link = node[key].toString(); link.isNotEmpty())
                return link;

        return {};
    }

    juce::File getLocalFileForDownload (const juce::URL& url)
    {
        if (url.isEmpty())
            return {};

        return DownloadLocation::forAddress (url);
    }
}
