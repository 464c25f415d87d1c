// Account, profile, producer, marketing and update endpoints.

#include "API_Adaptor.h"

#include "ServiceEndpoint.h"

#include "framework/globals.h"
#include "ui/style/DisplayWindow.h"

namespace
{
    // These limits, in milliseconds, apply to the blocking post calls below; requests handed to
    // addRequest or addDownload are given none of them.
    constexpr int loginTimeoutMs = 8000;
    constexpr int registerTimeoutMs = 6000;
    constexpr int userInfoTimeoutMs = 5000;
    constexpr int userInfoByEmailTimeoutMs = 6000;
    constexpr int setUserInfoTimeoutMs = 3000;
    constexpr int profileImageTimeoutMs = 10000;
    constexpr int emailTimeoutMs = 5000;
    constexpr int adTimeoutMs = 4000;
    constexpr int producerInfoTimeoutMs = 3000;
}

// Waits for the service on the calling thread, up to loginTimeoutMs, and hands back the reply
// tree. An invalid tree means the call was refused or no usable reply came, so test isValid()
// before reading it.
juce::ValueTree API_Adaptor::customer_Login (const juce::String& email, const juce::String& password)
{
    // The request is described by its path alone wherever it is recorded: its body holds the
    // password.
    const juce::String path ("customer/login/");
    if (refuseWithoutService (path))
        return {};

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("email", email)
                         .withParameter ("password", password);

    return treeFrom (post (url, loginTimeoutMs), "response", path);
}

juce::ValueTree API_Adaptor::customerRegistration (const juce::String& email, const juce::String& userName, const juce::String& password)
{
    const juce::String path ("customer/register/");
    if (refuseWithoutService (path))
        return {};

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("email", email)
                         .withParameter ("password", password)
                         .withParameter ("user_name", userName);

    return treeFrom (post (url, registerTimeoutMs), "response", path);
}

// With synchronous set, the reply tree comes back from this call. Otherwise the request is queued
// and the returned tree is invalid, which looks the same as a refused call.
juce::ValueTree API_Adaptor::getUserInfo (int id, bool synchronous)
{
    // Ids start at 1: 0 and -1 end here, before refuseWithoutService is asked and before an
    // address is built.
    if (id < 1)
        return {};

    const juce::String path ("registration/get_user_info/");
    if (refuseWithoutService (path + ": user " + juce::String (id)))
        return {};

    const auto url = ServiceEndpoint::forPath (path).withParameter ("user_id", juce::String (id));

    if (! synchronous)
    {
        addRequest (url);
        return {};
    }

    return treeFrom (post (url, userInfoTimeoutMs), "userData", path);
}

// Uses the same endpoint as both getUserInfo overloads; the parameter name, user_email here, tells
// the service which key it is given.
juce::ValueTree API_Adaptor::get_VQ_UserInfo (const juce::String& email, bool synchronous)
{
    const juce::String path ("registration/get_user_info/");
    if (refuseWithoutService (path + ": " + email))
        return {};

    const auto url = ServiceEndpoint::forPath (path).withParameter ("user_email", email);

    if (! synchronous)
    {
        addRequest (url);
        return {};
    }

    return treeFrom (post (url, userInfoByEmailTimeoutMs), "userData", path);
}

juce::ValueTree API_Adaptor::getUserInfo (const juce::String& userName, bool synchronous)
{
    const juce::String path ("registration/get_user_info/");
    if (refuseWithoutService (path + ": " + userName))
        return {};

    const auto url = ServiceEndpoint::forPath (path).withParameter ("user_name", userName);

    if (! synchronous)
    {
        addRequest (url);
        return {};
    }

    return treeFrom (post (url, userInfoTimeoutMs), "userData", path);
}

void API_Adaptor::setUserInfo (juce::ValueTree info)
{
    const juce::String path ("registration/set_user_info/");
    if (refuseWithoutService (path))
        return;

    // An empty value is not sent: it cannot clear one on the service.
    auto url = ServiceEndpoint::forPath (path).withParameter ("user_email", userEmail());
    // The property names become the parameter names unchanged. A tree with city "Oslo" and phone
    // "" adds city=Oslo and leaves phone out.
    for (int i = 0; i < info.getNumProperties(); ++i)
        if (const auto value = info[info.getPropertyName (i)].toString(); value.isNotEmpty())
            url = url.withParameter (info.getPropertyName (i).toString(), value);

    treeFrom (post (url, setUserInfoTimeoutMs), "response", path);
}

void API_Adaptor::getUserImage (int id)
{
    const juce::String path ("registration/get_profile_image/");
    if (refuseWithoutService (path + ": user " + juce::String (id)))
        return;

    // The target is chosen here rather than derived from the address: id 42 goes to
    // API/Users/42/profile_image under the Downloads folder. addDownload returns early when that
    // file exists, so an image already there is kept and not fetched again.
    addDownload (ServiceEndpoint::forPath (path).withParameter ("user_id", juce::String (id)),
                 SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Users").getChildFile (juce::String (id)).getChildFile ("profile_image"));
}

void API_Adaptor::uploadProfileImage (const juce::File& image)
{
    const juce::String path ("registration/upload_profile_image/");
    if (refuseWithoutService (path))
        return;

    if (! image.existsAsFile())
    {
        recordFailure (path, image.getFullPathName() + " does not exist");
        return;
    }

    const auto url = ServiceEndpoint::forPath (path)
                         .withFileToUpload ("profile_image", image, "image/jpeg")
                         .withParameter ("user_email", hasUserEmail() ? userEmail() : juce::String ("none"));

    // The exchange is kept beside the parsed reply because its status is needed further down: an
    // invalid tree alone does not show whether the service answered.
    const auto exchange = post (url, profileImageTimeoutMs);
    const auto reply = treeFrom (exchange, "response", path);

    // This test has to come before isValid(): a reply with errorMessage is itself a valid tree and
    // would otherwise be shown as "Profile Updated".
    if (reply.hasProperty ("errorMessage"))
    {
        const auto message = reply["errorMessage"].toString();
        DisplayWindow::show (message);
        sendEmail ("ERROR", "connection error " + message);
    }
    else if (reply.isValid())
    {
        DisplayWindow::show ("Profile Updated");
    }
    else
    {
        // Nobody answered, or the answer was no reply: never "Profile Updated". A report goes
        // only to a service that answered; an unreachable one would just delay the user.
        DisplayWindow::show ("connection error");
        if (exchange.status > 0)
            sendEmail ("ERROR", "connection error trying to upload preset");
    }
}

// An empty address ends the call quietly, and the result of post is dropped, so callers cannot
// learn whether the message arrived. The wait of up to emailTimeoutMs comes on top of
// uploadProfileImage's own.
void API_Adaptor::sendEmail (const juce::String& subject, const juce::String& message)
{
    const auto url = ServiceEndpoint::forPath ("send_error_email/");
    if (url.isEmpty())
        return;

    post (url.withParameter ("subject", subject).withParameter ("message", message), emailTimeoutMs);
}

juce::ValueTree API_Adaptor::get_PluginAPI_Ad()
{
    const juce::String path ("marketing/get_plugin_ad/");
    if (refuseWithoutService (path))
        return {};

    auto reply = treeFrom (post (ServiceEndpoint::forPath (path), adTimeoutMs), "response", path);

    // An invalid reply has no properties, so it needs no check of its own. getImage merely starts
    // a fetch, so the caller may hold the reply before the picture is on disk.
    if (reply.hasProperty ("image_url"))
        getImage (juce::URL (reply["image_url"].toString()));

    return reply;
}

void API_Adaptor::getAllCurrentVersions()
{
    const juce::String path ("updates/get_all_current_versions/");
    if (! refuseWithoutService (path))
        addRequest (ServiceEndpoint::forPath (path).withParameter ("OS", "OSX"));
}

juce::ValueTree API_Adaptor::getProducerInfo (int id, bool synchronous)
{
    const juce::String path ("producer/get_producer_info/");
    if (refuseWithoutService (path + ": producer " + juce::String (id)))
        return {};

    const auto url = ServiceEndpoint::forPath (path).withParameter ("id", juce::String (id));

    if (! synchronous)
    {
        addRequest (url);
        return {};
    }

    return treeFrom (post (url, producerInfoTimeoutMs), "producerData", path);
}

// No target is given, so download derives the file from the address, id included, through
// DownloadLocation::forAddress. As with getUserImage, a file that already exists is not fetched
// again.
void API_Adaptor::getProducerImage (int id)
{
    const juce::String path ("producer/get_producer_image/");
    if (! refuseWithoutService (path + ": producer " + juce::String (id)))
        download (ServiceEndpoint::forPath (path).withParameter ("id", juce::String (id)));
}

void API_Adaptor::getCustomerPurchases()
{
    const juce::String path ("customer/get_purchases/");
    // The email is read now and becomes part of the queued address, so the request keeps this
    // account even if another one signs in before it is sent.
    if (! refuseWithoutService (path))
        addRequest (ServiceEndpoint::forPath (path).withParameter ("email", userEmail()));
}
