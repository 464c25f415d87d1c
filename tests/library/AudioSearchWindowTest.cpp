// The library's audio search panel in a real window (the program runs under Xvfb), typed into
// and clicked through the window against the service stand-in: its pages forwards and back,
// Return on the same text, and what it says when a search brings nothing.

#include "LibraryTestSupport.h"

#include "library/views/AudioSearchUI.h"
#include "online/ServiceConnection.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"
#include "support/WindowPixels.h"
#include "ui/style/StyleSheet.h"

namespace audioSearchWindowTest
{
using namespace lumenara::test;

namespace
{
    bool closeTo (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 60;
    }

    struct AudioSearchWindow : ::testing::Test
    {
        AudioSearchWindow()
        {
            pumpUntil ([this] { return library.isCatalogueLoaded(); }, 10000);
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().removeAllChildren (nullptr);
            library.getTracks().removeAllChildren (nullptr);
        }

        ~AudioSearchWindow() override
        {
            if (panel != nullptr)
                panel->removeFromDesktop();
        }

        void show()
        {
            panel = std::make_unique<AudioSearchUI>();
            panel->setBounds (40, 40, 640, 220);
            panel->addToDesktop (0);
            panel->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return panel->isShowing(); }));
        }

        /** Clicks into the search box, types the text (unless empty) and presses Return. */
        void search (const juce::String& text)
        {
            auto& box = panel->getSearchBox();
            PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
            ASSERT_TRUE (box.isBeingEdited());
            if (text.isNotEmpty())
            {
                PeerInput (box).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
                PeerInput (box).type (text);
            }
            PeerInput (box).key (juce::KeyPress (juce::KeyPress::returnKey));
        }

        juce::StringArray titles() const
        {
            juce::StringArray found;
            for (const auto& r : panel->getResults())
                found.add (r["title"].toString());
            return found;
        }

        /** The pages the stand-in was asked for, in order. */
        juce::StringArray pagesAsked() const
        {
            juce::StringArray pages;
            for (const auto& r : standin->requestsTo ("audioclip/search_audio/"))
                pages.add (StandinServer::fieldsOf (r)["page"]);
            return pages;
        }

        bool listsPage (int first, int last)
        {
            return pumpUntil ([&]
            {
                const auto t = titles();
                return t.size() == last - first + 1 && t[0] == juce::String::formatted ("Loop %02d", first)
                    && t[t.size() - 1] == juce::String::formatted ("Loop %02d", last);
            }, 10000);
        }

        juce::SharedResourcePointer<MySharedData> shared;
        LibraryManager& library = shared->getLibrary();
        std::unique_ptr<StandinServer> standin = std::make_unique<StandinServer>();
        std::unique_ptr<AudioSearchUI> panel;
    };
}

TEST_F (AudioSearchWindow, NextAndPrevShowTheServicesPagesAndReturnAlwaysSearches)
{
    ASSERT_TRUE (standin->isRunning());
    show();

    // The stand-in has 25 loops, ten a page.
    search ("loop");
    ASSERT_TRUE (listsPage (1, 10));
    EXPECT_TRUE (panel->getNextButton().isShowing());
    EXPECT_TRUE (panel->getNextButton().isEnabled());
    EXPECT_FALSE (panel->getPrevButton().isEnabled());

    PeerInput (panel->getNextButton()).clickCentre();
    ASSERT_TRUE (listsPage (11, 20));
    EXPECT_TRUE (panel->getPrevButton().isEnabled());
    EXPECT_TRUE (panel->getNextButton().isEnabled());

    PeerInput (panel->getNextButton()).clickCentre();
    ASSERT_TRUE (listsPage (21, 25));
    EXPECT_FALSE (panel->getNextButton().isEnabled());   // the last page

    PeerInput (panel->getPrevButton()).clickCentre();
    ASSERT_TRUE (listsPage (11, 20));
    EXPECT_EQ (pagesAsked(), juce::StringArray ("1", "2", "3", "2"));

    // Return on the text as it stands searches again, from the first page.
    search ({});
    ASSERT_TRUE (listsPage (1, 10));
    EXPECT_EQ (pagesAsked(), juce::StringArray ("1", "2", "3", "2", "1"));
    EXPECT_TRUE (panel->getNotice().isEmpty());
}

TEST_F (AudioSearchWindow, ASearchThatBringsNothingSaysWhy)
{
    ASSERT_TRUE (standin->isRunning());
    show();

    const auto noticeShows = [this]
    {
        // The notice is written under the centred box: text-coloured pixels there.
        const auto shown = windowPixels (*panel);
        const auto box = panel->getSearchBox().getBounds();
        const auto text = panel->findColour (StyleSheet::textColourId);
        int lit = 0;
        for (int y = box.getBottom() + 8; y < box.getBottom() + 28; ++y)
            for (int x = box.getX() - 40; x < box.getRight() + 40; ++x)
                lit += closeTo (shown.getPixelAt (x, y), text) ? 1 : 0;
        return lit > 20;
    };

    search ("zzz");
    ASSERT_TRUE (pumpUntil ([this] { return panel->getNotice() == AudioSearchUI::noResultsText; }, 10000));
    EXPECT_FALSE (panel->getTable().isVisible());
    EXPECT_TRUE (pumpUntil (noticeShows, 3000));

    // Without the service: nothing set, then nobody answering.
    standin.reset();
    for (const auto* address : { "", "closed" })
    {
        SCOPED_TRACE (address);
        const auto base = juce::String (address).isEmpty() ? juce::String()
                                                           : "http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/";
        ::setenv ("LUMENARA_SERVICE_URL", base.toRawUTF8(), 1);

        search ("drum");
        EXPECT_TRUE (pumpUntil ([this] { return panel->getNotice() == ServiceConnection::unreachableText; }, 10000));
        EXPECT_TRUE (pumpUntil (noticeShows, 3000));
    }
    ::setenv ("LUMENARA_SERVICE_URL", "", 1);
}

} // namespace audioSearchWindowTest
