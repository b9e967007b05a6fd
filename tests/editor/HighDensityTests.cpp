// The editor on screens with more than one device pixel per editor pixel: drawn from the
// twice-size art, never from the normal art enlarged, with the layout unchanged.

#include "EditorTestSupport.h"
#include "HalvedImageDifference.h"

namespace
{
class HighDensityTest : public ::testing::Test
{
protected:
    void SetUp() override { editor = std::make_unique<OlvarAudioProcessorEditor> (processor); }

    juce::Image snapshot (float scale) { return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale); }

    void setControls (float main, float pitch, bool enabled = true)
    {
        processor.mainParam->setValueNotifyingHost (main);
        processor.pitchParam->setValueNotifyingHost (pitch);
        processor.enableParam->setValueNotifyingHost (enabled ? 1.0f : 0.0f);
        editor->timerCallback();
    }

    // Everything lit: lamps, both bar graphs (levels 1 and 3), a three-character readout, the badge.
    void lightEverything()
    {
        finishUpdateCheck (processor);
        processor.updateAvailable = true;
        editor->notificationButton.setVisible (true);
        setControls (0.2525f, 0.7f);
        processor.overLampL = 1;
        processor.overLampR = 1;
        processor.lowLampLevel = 1;
        processor.highLampLevel = 3;
    }

    OlvarAudioProcessor processor;
    std::unique_ptr<OlvarAudioProcessorEditor> editor;
};

struct CapCase
{
    float value;
    int mainCapY;
    int pitchCapX;
};
} // namespace

// The points the normal-size pixel tests check, at scale 2: every piece is its twice-size
// image, pixel for pixel, at twice its editor position.
TEST_F (HighDensityTest, AtScaleTwoThePiecesAreTheTwiceSizeArtPixelForPixel)
{
    const auto verticalCap = loadEditorImage ("fader-cap-vertical@2x.png");
    const auto horizontalCap = loadEditorImage ("fader-cap-horizontal@2x.png");

    for (const auto& c : { CapCase { 0.0f, 197, 0 }, CapCase { 0.5f, 97, 109 }, CapCase { 1.0f, -2, 219 } })
    {
        SCOPED_TRACE (c.value);
        setControls (c.value, c.value);
        const auto picture = snapshot (2.0f);

        const auto main = editor->mainSlider.getBounds() * 2;
        EXPECT_TRUE (opaquePixelsAt (picture, verticalCap, verticalCap.getBounds(), main.getX(), main.getY() + 2 * c.mainCapY, main));
        EXPECT_FALSE (opaquePixelsAt (picture, verticalCap, verticalCap.getBounds(), main.getX(), main.getY() + 2 * c.mainCapY + 6, main));

        const auto pitch = editor->pitchSlider.getBounds() * 2;
        EXPECT_TRUE (opaquePixelsAt (picture, horizontalCap, horizontalCap.getBounds(), pitch.getX() + 2 * c.pitchCapX, pitch.getY(), pitch));
        EXPECT_FALSE (opaquePixelsAt (picture, horizontalCap, horizontalCap.getBounds(), pitch.getX() + 2 * c.pitchCapX + 6, pitch.getY(), pitch));
    }

    lightEverything();
    editor->displayValue = -49.5;
    const auto picture = snapshot (2.0f);
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (700, 1200));

    const auto key = loadEditorImage ("power-key@2x.png");
    EXPECT_TRUE (opaquePixelsAt (picture, key, { 0, 88, 88, 88 }, 24, 24, picture.getBounds())) << "the lit key";

    const auto lamp = loadEditorImage ("over-lamp@2x.png");
    EXPECT_TRUE (opaquePixelsAt (picture, lamp, 112, 160)) << "the left lamp";
    EXPECT_TRUE (opaquePixelsAt (picture, lamp, 552, 160)) << "the right lamp";

    const auto digits = loadEditorImage ("readout-digits@2x.png");
    const std::pair<int, int> cells[] = { { 116, 10 }, { 132, 4 }, { 148, 9 } }; // "-49"
    for (const auto& [x, glyph] : cells)
        EXPECT_TRUE (opaquePixelsAt (picture, digits, { 0, 44 * glyph, 32, 44 }, 2 * x, 44, picture.getBounds())) << "cell at " << x;

    // The meter window: the twice-size background with its segments laid over it.
    const juce::Rectangle<int> meter (270, 804, 158, 120);
    auto expected = loadEditorImage ("background@2x.png").getClippedImage (meter).createCopy();
    {
        juce::Graphics g (expected);

        for (const auto* name : { "meter-low-segment-1@2x.png", "meter-low-segment-2@2x.png", "meter-high-segment-1@2x.png",
                                  "meter-high-segment-2@2x.png", "meter-high-segment-3@2x.png", "meter-high-segment-4@2x.png" })
            g.drawImageAt (loadEditorImage (name), 0, 0);
    }

    for (int y = 0; y < meter.getHeight(); ++y)
        for (int x = 0; x < meter.getWidth(); ++x)
            ASSERT_EQ (picture.getPixelAt (meter.getX() + x, meter.getY() + y), expected.getPixelAt (x, y)) << "meter at " << x << ", " << y;
}

// The two pictures are the same drawing: averaged down, the one at scale 2 is the one at scale 1
// but for edges anti-aliased a little differently.
TEST_F (HighDensityTest, AtScaleTwoAveragedDownTheEditorLooksAsAtScaleOne)
{
    for (const auto everythingLit : { false, true })
    {
        SCOPED_TRACE (everythingLit ? "everything lit" : "defaults");

        if (everythingLit)
            lightEverything();
        else
            setControls (0.5f, 0.5f);

        const auto difference = differenceWhenHalved (snapshot (2.0f), snapshot (1.0f), 48);
        EXPECT_LT (difference.meanLevels, 1.0);
        EXPECT_LT (difference.farFraction, 0.001);
    }
}

// At 125 % and 150 % the twice-size art is drawn down (with smoothing, as it is shrunk), never
// the normal art enlarged: a panel area shows exactly the twice-size background at that scale.
TEST_F (HighDensityTest, BetweenOneAndTwoTheTwiceSizeArtIsDrawnDown)
{
    const juce::Rectangle<int> panel (0, 100, 120, 280); // the left brace; no control in it
    const auto twiceSize = loadEditorImage ("background@2x.png");
    const auto normal = loadEditorImage ("background.png");

    for (const auto scale : { 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto picture = snapshot (scale);

        // Drawn as the snapshot draws: the same size and transform.
        const auto drawnAtScale = [&] (const juce::Image& image, juce::Graphics::ResamplingQuality quality)
        {
            juce::Image result (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
            juce::Graphics g (result);
            g.addTransform (juce::AffineTransform::scale ((float) picture.getWidth() / 350.0f, (float) picture.getHeight() / 600.0f));
            g.setImageResamplingQuality (quality);
            g.drawImage (image, 0, 0, 350, 600, 0, 0, image.getWidth(), image.getHeight());
            return result;
        };

        const auto expected = drawnAtScale (twiceSize, juce::Graphics::mediumResamplingQuality);
        const auto enlarged = drawnAtScale (normal, juce::Graphics::lowResamplingQuality);
        const auto area = (panel.toFloat() * scale).getSmallestIntegerContainer().reduced (1);
        int fromTwiceSize = 0, fromNormal = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                fromTwiceSize += picture.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 1 : 0;
                fromNormal += picture.getPixelAt (x, y) == enlarged.getPixelAt (x, y) ? 1 : 0;
            }

        EXPECT_EQ (fromTwiceSize, area.getWidth() * area.getHeight());
        EXPECT_LT (fromNormal, area.getWidth() * area.getHeight() / 2);
    }
}

// A host's content scale reaches the editor as JUCE's wrappers pass it on: a scale transform
// on the editor inside the wrapper's component. The editor keeps its 350 x 600 layout and its
// picture is the one drawn at scale 2.
TEST_F (HighDensityTest, AHostScaleFactorDrawsTheEditorAsAtThatScale)
{
    lightEverything();
    const auto atScaleTwo = snapshot (2.0f);

    juce::Component wrapper;
    wrapper.addAndMakeVisible (*editor);
    editor->setScaleFactor (2.0f);
    wrapper.setSize (700, 1200);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (350, 600));
    EXPECT_EQ (wrapper.getLocalArea (editor.get(), editor->getLocalBounds()), juce::Rectangle<int> (700, 1200));
    EXPECT_EQ (editor->mainSlider.getBounds(), juce::Rectangle<int> (132, 92, 84, 280));
    EXPECT_EQ (editor->pitchSlider.getBounds(), juce::Rectangle<int> (31, 520, 287, 36));

    const auto hosted = wrapper.createComponentSnapshot (wrapper.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (hosted.getBounds(), atScaleTwo.getBounds());

    for (int y = 0; y < hosted.getHeight(); ++y)
        for (int x = 0; x < hosted.getWidth(); ++x)
            ASSERT_EQ (hosted.getPixelAt (x, y), atScaleTwo.getPixelAt (x, y)) << "at " << x << ", " << y;

    wrapper.removeChildComponent (editor.get());
}
