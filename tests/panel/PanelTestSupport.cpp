/*
 * Helpers shared by the panel tests: a scope that makes VornLookAndFeel the framework's default,
 * synthetic mouse events, off-screen rendering and snapshot comparison against reference PNGs.
 * expectMatchesSnapshot ties the last three together: it picks a reference under VORN_TEST_DATA,
 * rewrites it when the update flag is set, or else loads it, compares it through
 * meanPixelDifference and, on failure, leaves the actual rendering in the temporary folder.
 */
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorn_test
{
ScopedPanelTypefaces::ScopedPanelTypefaces() : previous(&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Clears the typeface cache so that fonts already resolved through the previous default are
    // looked up again through the embedded faces.
    juce::Typeface::clearTypefaceCache();
}

ScopedPanelTypefaces::~ScopedPanelTypefaces()
{
    // previous is a weak reference, so if the earlier default has been destroyed, get() yields
    // null here.
    juce::LookAndFeel::setDefaultLookAndFeel(previous.get());
}

juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const auto p = position.toFloat();
    // The same component is both the event and the originating component, the position serves as
    // both the current and the mouse-down position, and the click count is 1, so handlers see a
    // fresh single click with no drag.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            now, p, now, 1, false);
}

juce::Image render(juce::Component& component, juce::Colour background)
{
    // At least 1 x 1, so a zero-sized component still gives a valid image.
    juce::Image image(juce::Image::ARGB, juce::jmax(component.getWidth(), 1), juce::jmax(component.getHeight(), 1),
                      true);
    juce::Graphics g(image);
    g.fillAll(background);
    // Passing true paints at full opacity, whatever alpha the component has been given.
    component.paintEntireComponent(g, true);
    return image;
}

double meanPixelDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return std::numeric_limits<double>::infinity();

    double total = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            total += std::abs(p.getAlpha() - q.getAlpha()) + std::abs(p.getRed() - q.getRed()) +
                     std::abs(p.getGreen() - q.getGreen()) + std::abs(p.getBlue() - q.getBlue());
        }
    }

    // The per-channel mean: for a 2 x 1 image with one channel of one pixel off by 255, this gives
    // 255 / 8, about 31.9.
    return total / (4.0 * a.getWidth() * a.getHeight());
}

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

bool updatingSnapshots()
{
    const auto* flag = std::getenv("VORN_UPDATE_SNAPSHOTS");
    // Only exactly "1" enables rewriting; any other value, such as "true", compares as normal.
    return flag != nullptr && juce::String(flag) == "1";
}
} // namespace

void expectMatchesSnapshot(const juce::Image& image, const juce::String& name, double tolerance)
{
#if JUCE_WINDOWS
    const auto reference = juce::File(VORN_TEST_DATA).getChildFile("windows").getChildFile(name + ".png");
#else
    const auto reference = juce::File(VORN_TEST_DATA).getChildFile(name + ".png");
#endif

    if (updatingSnapshots())
    {
        reference.getParentDirectory().createDirectory();
        ASSERT_TRUE(writePng(image, reference)) << "cannot write " << reference.getFullPathName();
        // When rewriting, the test returns without comparing and passes as long as the write
        // succeeds.
        return;
    }

    ASSERT_TRUE(reference.existsAsFile())
        << "no reference image " << reference.getFullPathName() << "; run with VORN_UPDATE_SNAPSHOTS=1 to create it";

    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    ASSERT_TRUE(expected.isValid()) << "unreadable reference image " << reference.getFullPathName();

    // Both images are converted to ARGB, so a reference loaded from disk in another pixel format
    // still compares pixel by pixel.
    const auto difference =
        meanPixelDifference(image.convertedToFormat(juce::Image::ARGB), expected.convertedToFormat(juce::Image::ARGB));

    if (difference > tolerance)
    {
        // The rendering is saved as <name>.actual.png in the temporary folder, and ADD_FAILURE
        // lets the test run on after the mismatch.
        const auto actual =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name + ".actual.png");
        writePng(image, actual);
        ADD_FAILURE() << name << " differs from its reference by " << difference << " per channel (tolerance "
                      << tolerance << "); this rendering is in " << actual.getFullPathName();
    }
}
} // namespace vorn_test
