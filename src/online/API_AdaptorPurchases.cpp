// Purchases with the user's credit on the service.

#include "API_Adaptor.h"

#include "ServiceEndpoint.h"

#include "ui/style/DisplayWindow.h"

namespace
{
    // Given to post(), whose answer purchase() reads straight away, so the caller is held up until
    // the exchange ends.
    constexpr int purchaseTimeoutMs = 20000;

    /** A balance the service sends as a number, or as text holding one. */
    bool readBalance (const juce::var& value, double& balance)
    {
        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            balance = (double) value;
            return true;
        }

        const auto text = value.toString().trim();
        // getDoubleValue() turns text without a number into 0, which would pass for an account
        // with no credit. So "12.50" gives 12.5, while "", "-" and "12 credits" are refused and
        // leave `balance` as it was.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE") || ! text.containsAnyOf ("0123456789"))
            return false;

        balance = text.getDoubleValue();
        return true;
    }
}

// Runs the whole exchange before it returns. True means that a new balance was stored or, with
// `alreadyOwnedIsSuccess`, that the service says the item is owned already. Every false return has
// shown the user a window first, so callers need not show another.
bool API_Adaptor::purchase (const juce::String& path, const juce::String& itemField, int itemId, bool alreadyOwnedIsSuccess)
{
    const auto what = path + ": " + itemField + " " + juce::String (itemId);
    const auto user = userId();

    if (user == -1)
    {
        DisplayWindow::show ("Not Logged In!");
        return false;
    }

    if (refuseWithoutService (what))
    {
        DisplayWindow::show ("Purchase Failed!");
        return false;
    }

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("user_id", juce::String (user))
                         .withParameter (itemField, juce::String (itemId));

    const auto exchange = post (url, purchaseTimeoutMs);
    auto reply = store (responseFrom (url, exchange));

    if (reply.failed())
    {
        recordFailure (what, reply.error);
        DisplayWindow::show ("Purchase Failed!");
        return false;
    }

    // Only a number is a new balance: an empty or garbled one must not wipe the user's credit
    // or announce a purchase that did not happen.
    if (double balance = 0.0; readBalance (reply.tree["balance"], balance))
    {
        // Stored before sendChangeMessage(), so a listener that looks up the balance finds the new
        // one.
        getUserData().setProperty ("balance", (float) balance, nullptr);
        DisplayWindow::show ("Purchase Complete!");
        sendChangeMessage();
        return true;
    }

    if (reply.tree.hasProperty ("error_message"))
    {
        const auto message = reply.tree["error_message"].toString();

        // No credit was spent, so this success is silent: no window and no change message. The
        // text must match exactly, capitals included.
        if (alreadyOwnedIsSuccess && message == "Already Owned")
            return true;

        recordFailure (what, "refused: " + message);
        DisplayWindow::show (message);
        return false;
    }

    recordFailure (what, "the reply names no balance");
    DisplayWindow::show ("Purchase Failed!");
    return false;
}

bool API_Adaptor::purchase_preset (int presetId)
{
    return purchase ("presets/purchase/", "preset_id", presetId, true);
}

bool API_Adaptor::purchasePresetPack (int packId)
{
    // With false, "Already Owned" is shown as a refusal here, unlike for single presets and audio
    // packs.
    return purchase ("presets/purchase_pack/", "pack_id", packId, false);
}

bool API_Adaptor::purchaseAudioPack (int packId)
{
    return purchase ("clip/purchase_pack/", "pack_id", packId, true);
}

// Queues its request where purchase() waits for the reply. True therefore says only that
// addRequest() took it, not that the clip was bought.
bool API_Adaptor::purchaseAudioClip (int clipId)
{
    if (clipId == -1)
        return false;

    const auto user = userId();
    if (user == -1)
    {
        DisplayWindow::show ("Not Logged In!");
        return false;
    }

    const juce::String path ("clip/purchase/");
    const auto what = path + ": clip_id " + juce::String (clipId);

    // The order matters: when the service is refused, && stops there and nothing is queued.
    return ! refuseWithoutService (what)
        && addRequest (ServiceEndpoint::forPath (path)
                           .withParameter ("user_id", juce::String (user))
                           .withParameter ("clip_id", juce::String (clipId)),
                       apiCall, {}, what);
}
