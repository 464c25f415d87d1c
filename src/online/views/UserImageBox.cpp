/*
 * Shows one person's picture and replaces it as the service answers. For a user, the info reply
 * names an address, a local copy of that picture is tried first, and the finished download then
 * supplies the current one; a producer's picture is requested directly. In the other direction,
 * setImage turns a chosen file into the stored square, writes it to cacheFile and uploads that
 * file. shownId and producerFlag together say whose picture is wanted, and info replies about
 * anyone else are skipped.
 */
#include "UserImageBox.h"

#include "online/DownloadLocation.h"
#include "framework/ImageReader.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

namespace UserImageBoxDetail
{
    bool isImageFile (const juce::File& f)
    {
        // Goes by the extension alone, ignoring case. An empty File has none, so a cancelled
        // chooser fails here too.
        return f.hasFileExtension (".jpg;.jpeg;.png");
    }

    juce::Image loadImage (const juce::File& f)
    {
        // A missing file gives a null image, so callers must test isValid() before replacing the
        // picture.
        return f.existsAsFile() ? ImageReader::load (f) : juce::Image();
    }
}

UserImageBox::UserImageBox (int)
    : cacheFile (SharedFolders::getUserFolder ("Settings").getChildFile ("Profile Image.jpeg"))
{
    // Filled here because setUserToDisplay returns early when the id is -1, the value shownId
    // starts with.
    picture.clear (picture.getBounds(), juce::Colours::darkgrey);
    client.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setUserToDisplay (sharedData->getUserId());
    // ValueTree listeners belong to the particular ValueTree object, so this copy is kept as a
    // member for as long as the box listens.
    userData = sharedData->getUserData();
    userData.addListener (this);
}

UserImageBox::~UserImageBox()
{
    userData.removeListener (this);
    client.removeChangeListener (this);
}

void UserImageBox::setUserToDisplay (int id)
{
    // Asking again for the same user sends nothing. The flag is part of the test because user 7
    // and producer 7 are different subjects with the same number.
    if (producerFlag == 0 && shownId == id)
        return;

    shownId = id;
    // The previous person's picture is dropped at once, so it is not shown under the new id while
    // the reply is on its way.
    picture = juce::Image (juce::Image::RGB, 200, 200, true);
    picture.clear (picture.getBounds(), juce::Colours::darkgrey);
    producerFlag = 0;
    client.getUserInfo (id, false);
    repaint();
}

void UserImageBox::set_KZ_ProducerToDisplay (int id)
{
    if (producerFlag != 0 && shownId == id)
        return;

    producerFlag = 1;
    shownId = id;
    // Starts fully transparent, so the grey background from paint shows until the picture arrives.
    picture = juce::Image (juce::Image::ARGB, 200, 200, true);
    client.getProducerImage (id);
    repaint();
}

bool UserImageBox::readProfileImage()
{
    // When nothing can be loaded, the picture on show is left as it was.
    const auto image = UserImageBoxDetail::loadImage (cacheFile);
    if (! image.isValid())
        return false;

    picture = image;
    repaint();
    return true;
}

void UserImageBox::writeProfileImage()
{
    // A FileOutputStream opened on an existing file appends to it, so the old picture has to be
    // deleted or the new data would land behind it.
    cacheFile.deleteFile();
    cacheFile.getParentDirectory().createDirectory();

    juce::FileOutputStream out (cacheFile, 16384);
    if (! out.openedOk())
        return;

    // The format follows the extension of cacheFile, ".jpeg", whatever type of file the user
    // chose.
    if (auto* format = juce::ImageFileFormat::findImageFormatForFileExtension (cacheFile))
        format->writeImageToStream (picture, out);
}

bool UserImageBox::setImage (const juce::File& file)
{
    // The chooser offers pictures by their names (a cancelled one gives no file); the reader
    // goes by what they hold.
    if (! UserImageBoxDetail::isImageFile (file))
        return false;

    juce::Image decoded;
    if (const auto read = ImageReader::read (file, decoded); read.failed())
    {
        // Said as the account's other outcomes are; the file is named without its folders,
        // which the user has just chosen from.
        DisplayWindow::show ("Profile picture not changed: " + read.getErrorMessage().replace (file.getFullPathName(), file.getFileName()));
        return false;
    }

    // The shorter side sets the square and the surplus is cut equally from both ends: a 300 x 200
    // picture gives s = 200, taken from x = 50, y = 0. Converting to RGB afterwards drops any
    // alpha channel, which JPEG cannot store.
    const auto s = juce::jmin (decoded.getWidth(), decoded.getHeight());
    const auto square = decoded.getClippedImage ({ (decoded.getWidth() - s) / 2, (decoded.getHeight() - s) / 2, s, s });
    picture = square.rescaled (storedSize, storedSize, juce::Graphics::mediumResamplingQuality)
                    .convertedToFormat (juce::Image::RGB);

    // Must come before the upload, which sends the file and not the picture in memory. The stream
    // is closed when this call returns.
    writeProfileImage();
    repaint();
    client.uploadProfileImage (cacheFile);
    return true;
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    if (shownId != VarInt::property (userData, "userId", 0) && shownId != sharedData->getUserId())
        return;
    // Needed besides the test above: with nobody signed in, getUserId() can be -1 as well and
    // would match an empty box.
    if (shownId == -1)
        return;

    // Kept as a member because launchAsync returns at once and the chooser must outlive this call.
    chooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png", true);
    juce::Component::SafePointer<UserImageBox> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->setImage (fc.getResult());
                          });
}

void UserImageBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::darkgrey);

    if (shownId == -1)
    {
        if (auto* style = StyleSheet::getDefault())
        {
            const auto side = (float) (w / 2);
            style->userIcon.drawWithin (g, juce::Rectangle<float> (side, side).withCentre ({ (float) (w / 2), (float) (h / 2) }),
                                        juce::RectanglePlacement::centred, 1.0f);
        }
    }
    else
    {
        // Keeps the picture's proportions; any area it does not cover stays dark grey.
        g.drawImageWithin (picture, 0, 0, w, h, juce::RectanglePlacement::centred);
    }

    paintPanelFrame (g, *this, false);
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
    {
        repaint();
        return;
    }

    auto replies = client.getResponsesToConsume();

    // Walks a local copy of the list, so removeResponse can change the client's own list during
    // the loop.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);

        if (reply.isFileDownload())
        {
            const auto file = reply.getLocalFile();
            if (UserImageBoxDetail::isImageFile (file))
            {
                if (const auto image = UserImageBoxDetail::loadImage (file); image.isValid())
                    picture = image;
                // Removed whether or not the file could be decoded, so the same download is not
                // handled again. An unreadable one leaves the present picture.
                client.removeResponse (reply);
            }
            continue;
        }

        if (reply.failed() || ! reply.url.toString (false).endsWith ("registration/get_user_info/"))
            continue;

        // Only the reply about the user shown now: an older one may still be cached.
        if (producerFlag != 0 || VarInt::property (reply.tree, "id", -2) != shownId)
            continue;

        // Reached only when the reply's id equals shownId. A reply without an id reads as -2,
        // which cannot be mistaken for the -1 that means no one.
        const auto address = reply.tree["profile_image"].toString();
        if (! juce::URL::isProbablyAWebsiteURL (address))
            continue;

        const juce::URL url (address);
        // A copy already on disk is shown without waiting. The download is requested either way,
        // and its result replaces the picture in a later callback.
        if (const auto image = UserImageBoxDetail::loadImage (DownloadLocation::forAddress (url)); image.isValid())
            picture = image;
        client.download (url);
    }

    repaint();
}
