/*
 * Shows one clip or pack, taken from the first child of a container tree, and lets the user buy
 * it. Adding a child runs valueTreeChildAdded, which files it as clip or pack and asks the client
 * for a clip's details. Replies come back through changeListenerCallback, which fills in the pack
 * or puts a different clip into the container, and that runs the same path again. paint draws
 * whatever clip and pack hold and places the child components as it goes, passing a running y from
 * section to section.
 */
#include "AudioInfoBox.h"

#include "framework/MidiLearner.h"
#include "framework/VarInt.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"

namespace AudioInfoBoxDetail
{
    const char* const clipFacts[] { "bpm", "length", "key", "price", "loops", "samples" };
    const char* const packFacts[] { "price", "loops", "samples" };
    const juce::String notEnough ("Not Enough Cash in your Account");

    juce::String twoDigits (int v)
    {
        return juce::String (v).paddedLeft ('0', 2);
    }
}

// Nothing is read from the container here: clip and pack stay invalid until a child is added, so
// the item has to be appended after the card is built.
AudioInfoBox::AudioInfoBox (juce::ValueTree container) : item (std::move (container))
{
    item.addListener (this);
    setOpaque (true);

    addChildComponent (thumbnail);
    addAndMakeVisible (artwork);

    // The flag says whether a button is visible from the start; the two purchase buttons wait
    // until paint finds a clip or a pack.
    const std::tuple<juce::TextButton*, juce::Colour, juce::Colour, bool> buttons[] {
        { &clipButton, juce::Colours::darkblue.withMultipliedBrightness (0.7f), juce::Colours::lightblue, false },
        { &packButton, juce::Colours::indigo.withMultipliedBrightness (0.6f), juce::Colours::purple.withSaturation (0.3f).withBrightness (0.9f), false },
        { &viewPackButton, juce::Colours::darkorange.withMultipliedBrightness (0.4f), juce::Colours::gold.withSaturation (0.3f).withBrightness (0.9f), true }
    };

    for (auto& [button, on, text, visible] : buttons)
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setColour (juce::TextButton::buttonOnColourId, on);
        button->setColour (juce::TextButton::textColourOnId, text);
        button->setColour (juce::TextButton::textColourOffId, text);
        if (visible)
            addAndMakeVisible (*button);
        else
            addChildComponent (*button);
    }

    clipButton.addListener (this);
    packButton.addListener (this);
    client.addChangeListener (this);
}

AudioInfoBox::~AudioInfoBox()
{
    client.removeChangeListener (this);
    item.removeListener (this);
}

juce::String AudioInfoBox::formatFact (const juce::String& key, const juce::String& value)
{
    using namespace AudioInfoBoxDetail;

    // Only these two spellings of zero give "Free". Other values are read as a number and shown
    // with two decimals, so "1.5" becomes "$1.50".
    if (key == "price")
        return (value == "0" || value == "$0.00") ? juce::String ("Free") : "$" + juce::String (value.getDoubleValue(), 2);

    if (key == "length")
    {
        // The length is in seconds: 3723 gives 1 hour, 62 % 60 = 2 minutes and 3 seconds, so
        // "1:02:03". Hours are not padded and are left out when zero.
        const auto v = VarInt::read (value, 0);
        const auto hours = v / 3600;
        const auto minutes = twoDigits ((v / 60) % 60), seconds = twoDigits (v % 60);
        return hours != 0 ? juce::String (hours) + ":" + minutes + ":" + seconds : minutes + ":" + seconds;
    }

    return value;
}

// The wallet is tried first, signed in or not. Without a wallet the child tree is invalid,
// hasProperty is false, and the account's own figure is tried for a signed-in user.
std::optional<float> AudioInfoBox::getBalance() const
{
    auto user = sharedData->getUserData();
    const auto wallet = user.getChildWithName ("Crateweald");

    // The store's wallet keeps the balance when the service sent one; purchases write the
    // account's own "balance".
    if (wallet.hasProperty ("balance"))
        return (float) wallet["balance"];
    if (sharedData->is_Logged_In() && user.hasProperty ("balance"))
        return (float) user["balance"];
    // No balance differs from a balance of 0: buttonClicked then refuses even a free item, while 0
    // still lets a free one through.
    return std::nullopt;
}

void AudioInfoBox::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    const auto c = item.getChild (0);

    // Tested first, so a child with both properties counts as a pack. Each branch clears the other
    // tree, or paint would still show the former item's section.
    if (c.hasProperty ("pack_name"))
    {
        clip = {};
        pack = c;
    }
    else if (c.hasProperty ("audio_file"))
    {
        clip = c;
        pack = {};
        client.getClipInfo (VarInt::read (c["id"], 0), false, false);
    }

    repaint();
}

void AudioInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return;

    auto replies = client.getResponsesToConsume();
    // toString (false) leaves out the query, so a reply is matched by its endpoint alone, whatever
    // parameters the request carried.
    const auto clipInfo = ServiceEndpoint::forPath ("clip/get_audio_info/").toString (false);
    const auto packInfo = ServiceEndpoint::forPath ("clip/get_pack_info/").toString (false);

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        if (reply.failed())
            continue;

        const auto endpoint = reply.url.toString (false);
        const auto& r = reply.tree;

        if (endpoint == clipInfo)
        {
            // Skips a reply that comes after the container was emptied, and one with neither
            // children nor an id, which would replace the item with a blank.
            if (item.getNumChildren() == 0 || (r.getNumChildren() == 0 && ! r.hasProperty ("id")))
                continue;

            const auto c = item.getChild (0);
            if (c.hasProperty ("id"))
            {
                if (VarInt::property (pack, "id", -1) == -1 || pack["id"] != c["id"])
                    client.getAudioPackInfo (VarInt::read (c["id"], 0));

                // The container already holds this clip. Replacing it would run
                // valueTreeChildAdded, which asks for the details again, and requests and replies
                // would go round without end.
                if (c["id"] == r["id"])
                    break;
            }

            // The old child goes first so that the new one is at index 0, where
            // valueTreeChildAdded looks. For a clip, the append also clears the pack and asks for
            // the clip's details.
            item.removeAllChildren (nullptr);
            item.appendChild (r.createCopy(), nullptr);
        }
        else if (endpoint == packInfo)
        {
            pack = r.createCopy();
            repaint();
        }
    }
}

void AudioInfoBox::buttonClicked (juce::Button* b)
{
    if (b != &clipButton && b != &packButton)
        return;

    const auto balance = getBalance();
    const auto first = item.getChild (0);
    // A missing price counts as ten million, so the balance check below turns the item down
    // instead of taking it for free.
    const auto price = (float) first.getProperty ("price", 10000000.0);

    if (! balance.has_value() || price > *balance)
    {
        displayMessageWindow (AudioInfoBoxDetail::notEnough);
        return;
    }

    if (b == &clipButton)
    {
        const auto id = VarInt::property (first, "id", -1);
        if (id < 0)
            return;
        client.purchaseAudioClip (id);
        client.getClipInfo (id, false, false);
    }
    else
    {
        const auto id = pack.isValid() ? VarInt::read (pack["id"], -1) : VarInt::property (first, "id", -1);
        if (id < 0)
            return;
        client.purchaseAudioPack (id);
        client.getAudioPackInfo (id);
    }
}

// Draws a row for each key the tree has and returns the y where the caller goes on. A row takes 18
// pixels, 16 for its boxes and 2 of gap, so three facts from y = 60 return 114.
float AudioInfoBox::paintFacts (juce::Graphics& g, const juce::ValueTree& shown, const char* const* keys, int numKeys, float y)
{
    const auto w = getWidth();
    for (int i = 0; i < numKeys; ++i)
    {
        if (! shown.hasProperty (keys[i]))
            continue;

        g.setColour (findColour (StyleSheet::raisedPanelColourId));
        g.fillRect (4.0f, y, (float) (w / 2 - 6), 16.0f);
        g.fillRect ((float) (w / 2), y, (float) (w / 2 - 4), 16.0f);

        const auto value = shown[keys[i]].toString();
        // The boxes are drawn but y has not moved, so the next row, or whatever the caller places
        // next, lands on the same spot.
        if (value.isEmpty())
            continue;

        g.setColour (findColour (StyleSheet::textColourId));
        g.setFont (juce::Font (14.0f, juce::Font::italic));
        g.drawText (keys[i], 8, (int) y, w / 2 - 12, 16, juce::Justification::centredLeft, true);
        g.setFont (14.0f);
        g.drawText (formatFact (keys[i], value), w / 2 + 8, (int) y, w / 2 - 12, 16, juce::Justification::centredLeft, true);
        y += 18.0f;
    }
    return y;
}

void AudioInfoBox::paint (juce::Graphics& g)
{
    using namespace AudioInfoBoxDetail;

    const auto w = getWidth(), h = getHeight();
    const auto wf = (float) w, hf = (float) h;
    const auto panel = findColour (StyleSheet::panelColourId);
    const auto text = findColour (StyleSheet::textColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto background = findColour (StyleSheet::backgroundColourId);

    g.fillAll (background);
    g.setColour (panel);
    g.fillRoundedRectangle (1.0f, 1.0f, wf - 2, hf - 2, 4.0f);
    const auto light = panel.withMultipliedBrightness (1.35f), dark = panel.withMultipliedBrightness (0.75f).withRotatedHue (wf / 15000.0f);
    g.setGradientFill (juce::ColourGradient (light, 0.2f * wf, 0.2f * hf, dark, 0.9f * wf, 0.9f * hf, true));
    g.drawRoundedRectangle (1.5f, 1.5f, wf - 3, hf - 3, 4.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient (dark, 0.2f * wf, 0.2f * hf, light, 0.9f * wf, 0.9f * hf, true));
    g.drawRoundedRectangle (0.75f, 0.75f, wf - 1.5f, hf - 1.5f, 4.0f, 1.5f);

    // Collapsed on each pass, so an image the current item lacks takes no space; the branches
    // below give a size back where there is an address.
    thumbnail.setSize (0, 0);
    artwork.setSize (0, 0);

    // The top of the next free row. A clip with an artist and three facts, but no description or
    // image, takes it through 40, 60 and 114; the button sits at 114 and the pack heading starts
    // at 154.
    float y = 19.0f;

    if (clip.isValid())
    {
        g.setColour (raised);
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText ("Clip", 2, 4, w - 8, 16, juce::Justification::centredLeft, true);
        g.setGradientFill (juce::ColourGradient (raised, 0.0f, 4.0f, background, wf, 4.0f, true));
        g.drawHorizontalLine (18, 2.0f, wf - 4);

        g.setColour (text);
        g.setFont (16.0f);
        g.drawText (clip["title"].toString(), 4, 22, w - 8, 16, juce::Justification::centred, true);
        y = 40.0f;
        if (clip.hasProperty ("artist"))
        {
            g.setFont (14.0f);
            g.drawText ("by " + clip["artist"].toString(), 4, 40, w - 8, 14, juce::Justification::centred, true);
            y = 60.0f;
        }

        if (const auto description = clip["description"].toString(); description.isNotEmpty())
        {
            g.setColour (text.withMultipliedBrightness (0.8f));
            g.setFont (14.0f);
            g.drawFittedText (description, 4, (int) y, w - 8, 25, juce::Justification::centredLeft, 3);
            y += 25.0f;
        }

        if (clip.hasProperty ("thumb_link"))
        {
            thumbnail.setImageURL (clip["thumb_link"].toString());
            thumbnail.setBounds (8, (int) y, w - 16, 30);
            y = (float) thumbnail.getBottom() + 2.0f;
        }

        y = paintFacts (g, clip, clipFacts, (int) std::size (clipFacts), y);

        clipButton.setBounds (4, (int) y, w - 8, 25);
        if (clip.hasProperty ("price"))
        {
            // A download link is enough to count as owned when there is no "owned" property; a
            // link with "owned" set to false still offers the purchase.
            const auto owned = clip.hasProperty ("download_link") && (bool) clip.getProperty ("owned", true);
            clipButton.setButtonText (owned ? "Owned" : (float) clip["price"] > 0.0f ? "Buy Clip" : "Get Clip");
            clipButton.setEnabled (! owned);
            clipButton.setVisible (true);
        }
        y += 25.0f + 15.0f;
    }
    else
    {
        clipButton.setVisible (false);
    }

    if (pack.isValid())
    {
        g.setColour (raised);
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText ("Pack", 2, (int) y, w - 8, 16, juce::Justification::centredLeft, true);
        y += 14.0f;
        g.setGradientFill (juce::ColourGradient (raised, 0.0f, y, background, wf, y, true));
        g.drawHorizontalLine ((int) y, 2.0f, wf - 4);

        g.setColour (text);
        g.setFont (16.0f);
        g.drawText (pack["pack_name"].toString(), 4, (int) y + 4, w - 8, 16, juce::Justification::centred, true);
        auto u = y + 22.0f;

        auto address = pack["artwork_link"].toString();
        if (address.isEmpty())
            address = pack["producer_image"].toString();
        if (juce::URL::isProbablyAWebsiteURL (address))
        {
            // A centred square two thirds of the width: at w = 300 it is 200 pixels a side and
            // starts at x = 50.
            const auto m = 2 * w / 3;
            artwork.setImageURL (address);
            artwork.setBounds ((w - m) / 2, (int) u, m, m);
            u = (float) artwork.getBottom() + 2.0f;
        }
        else
        {
            artwork.setImageURL ({});
        }

        u = paintFacts (g, pack, packFacts, (int) std::size (packFacts), u);

        packButton.setBounds (4, (int) u, w - 8, 25);
        packButton.setVisible (true);
        if (pack.hasProperty ("price"))
            packButton.setButtonText ((float) pack["price"] > 0.0f ? "Buy Pack" : "Get Pack");
        // Placed from the pack button's bottom edge, so that button's bounds have to be set first.
        viewPackButton.setBounds (4, packButton.getBottom(), w - 8, 25);
        viewPackButton.setVisible (true);
    }
    else
    {
        packButton.setVisible (false);
        viewPackButton.setVisible (false);
    }
}
