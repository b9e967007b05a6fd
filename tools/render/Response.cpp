// olvar-render's response measurement and plot.
#include "Response.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

namespace olvar::render
{

// Turns a measured impulse response into gains in dB and draws them as a plot. The
// MagnitudeResponse constructor transforms the samples once into a table of bins, which gainDbAt
// reads quickly for each pixel column, while exactGainDbAt goes back to the samples themselves.
// For a plot, axesFor first scans the curves to choose the gain range, and the drawing functions
// then share the resulting Axes to turn frequencies and gains into pixels. They paint over one
// another, so their order in drawResponsePlot decides what stays visible.
int impulseResponseLength (double sampleRate)
{
    // 48000 Hz has a log2 of about 15.55, which rounds up to 16 and gives 65536 samples; 192000 Hz
    // gives 2^18, or 262144.
    return 1 << juce::jlimit (16, 19, (int) std::ceil (std::log2 (sampleRate)));
}

// Keeps its own copy of the samples, because exactGainDbAt sums over them at each call.
MagnitudeResponse::MagnitudeResponse (const std::vector<float>& response, double rate)
    : impulseResponse (response), sampleRate (rate)
{
    const auto size = impulseResponse.size();
    const auto order = (int) std::lround (std::log2 ((double) size));
    jassert (size > 1 && (size_t) 1 << order == size);

    juce::dsp::FFT fft (order);
    // The transform works in place and needs room for twice its size; the samples fill the first
    // half and zeros the rest.
    std::vector<float> data (2 * size, 0.0f);
    std::copy (impulseResponse.begin(), impulseResponse.end(), data.begin());
    // The magnitudes come back unscaled, so a single sample of 1.0 reads 1 in each bin, which is 0
    // dB.
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    binWidth = sampleRate / (double) size;
    // The bins run from 0 Hz to Nyquist with both ends included: 65536 samples give 32769 bins.
    binDb.resize (size / 2 + 1);

    // The floor of 1e-12 holds silence at -240 dB, where the logarithm of zero would be minus
    // infinity.
    for (size_t bin = 0; bin < binDb.size(); ++bin)
        binDb[bin] = 20.0 * std::log10 (std::max ((double) data[bin], 1.0e-12));
}

double MagnitudeResponse::gainDbAt (double frequency) const
{
    // The position counted in bins: at 48000 Hz and 65536 samples, 1000 Hz lies at about 1365.33,
    // a third of the way from bin 1365 to 1366.
    const auto position = std::clamp (frequency / binWidth, 0.0, (double) (binDb.size() - 1));
    // Stops one bin short of the last so that below + 1 exists; at Nyquist the fraction is then 1
    // and the last bin is read whole.
    const auto below = std::min ((size_t) position, binDb.size() - 2);
    const auto fraction = position - (double) below;
    return binDb[below] + fraction * (binDb[below + 1] - binDb[below]);
}

double MagnitudeResponse::exactGainDbAt (double frequency) const
{
    // Bins lie 0.7 Hz apart; between them a resonance's peak would be read low.
    const auto step = -juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;

    // Each call walks the whole impulse response, which is affordable for a few table rows but not
    // for each pixel column of a plot.
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, step * (double) n);

    return 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-12));
}

namespace
{
const juce::Colour background (0xffffffff);
const juce::Colour minorGrid (0xffe6e6e6);
const juce::Colour majorGrid (0xffc4c4c4);
const juce::Colour textColour (0xff303030);
const juce::Colour curveColour (0xff1f5fbf);
const juce::Colour flatColour (0xff707070);
const juce::Colour bandColour (0xffd9731a);

juce::String frequencyLabel (double frequency)
{
    return frequency >= 1000.0 ? juce::String (frequency / 1000.0) + "k" : juce::String ((int) frequency);
}

juce::String bandLabel (double frequency)
{
    return frequency >= 1000.0 ? juce::String (frequency / 1000.0) + " kHz" : juce::String ((int) frequency) + " Hz";
}

juce::String dbLabel (int db)
{
    return db > 0 ? "+" + juce::String (db) : juce::String (db);
}

// Maps between plot values and pixels, with frequency on a logarithmic scale and gain on a linear
// one. lowHz must be above zero and below highHz, or the logarithms have no usable value.
struct Axes
{
    juce::Rectangle<float> area;
    double lowHz, highHz, lowDb, highDb;

    float x (double frequency) const
    {
        // From 20 to 24000 Hz the middle of the area is about 693 Hz, the geometric mean of the
        // two ends.
        return area.getX() + area.getWidth() * (float) (std::log (frequency / lowHz) / std::log (highHz / lowHz));
    }

    float y (double db) const
    {
        // Pixels count downwards, so highDb lies at the top edge; with a range of -15 to 15, 0 dB
        // falls halfway.
        return area.getY() + area.getHeight() * (float) ((highDb - db) / (highDb - lowDb));
    }

    double frequencyAt (float xPosition) const
    {
        // The inverse of x, used to find which frequency a pixel column shows.
        return lowHz * std::pow (highHz / lowHz, (double) ((xPosition - area.getX()) / area.getWidth()));
    }
};

const float dashes[] { 8.0f, 5.0f };

// ±15 dB shows the bands' range; a response beyond it widens the axis rather than leave the plot.
Axes axesFor (const std::vector<PlotCurve>& curves)
{
    const auto area = juce::Rectangle<float> (80.0f, 76.0f, (float) plotWidth - 110.0f, (float) plotHeight - 136.0f);
    // The first curve sets the frequency range, so the list must not be empty.
    const auto lowHz = 20.0, highHz = curves.front().response.getNyquist();

    double extreme = 0.0;
    // Looks at the same one-pixel columns that drawCurve draws. Only frequencyAt is used here, so
    // the gain limits of 0 and 1 have no effect.
    for (const auto& curve : curves)
        for (auto x = area.getX(); x <= area.getRight(); x += 1.0f)
            extreme = std::max (extreme, std::abs (curve.response.gainDbAt (Axes { area, lowHz, highHz, 0, 1 }.frequencyAt (x))));

    // Rounds up to a multiple of 5: an extreme of 17.2 dB gives 20. The cap at 120 keeps a very
    // deep notch from flattening the rest of the curve.
    const auto range = std::max (15, 5 * (int) std::ceil (std::min (extreme, 120.0) / 5.0));
    return { area, lowHz, highHz, -(double) range, (double) range };
}

// Frequency grid: decades, and their 2 and 5 multiples.
void drawFrequencyGrid (juce::Graphics& g, const Axes& axes)
{
    const auto& area = axes.area;
    g.setFont (juce::Font (13.0f));

    for (double decade = 10.0; decade <= axes.highHz; decade *= 10.0)
    {
        for (const auto multiple : { 1.0, 2.0, 5.0 })
        {
            const auto frequency = decade * multiple;

            // The first decade starts below the axis, so 10 Hz is dropped while 20 and 50 stay;
            // with a Nyquist of 24000, 50000 is dropped at the other end.
            if (frequency < axes.lowHz || frequency > axes.highHz)
                continue;

            const auto x = axes.x (frequency);
            g.setColour (multiple == 1.0 ? majorGrid : minorGrid);
            g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
            g.setColour (textColour);
            g.drawText (frequencyLabel (frequency), juce::roundToInt (x) - 30, (int) area.getBottom() + 6, 60, 16,
                        juce::Justification::centred);
        }
    }
}

void drawGainGrid (juce::Graphics& g, const Axes& axes)
{
    const auto range = (int) axes.highDb;
    const auto dbStep = range <= 15 ? 3 : range <= 30 ? 6 : range <= 60 ? 10 : 20;
    g.setFont (juce::Font (13.0f));

    for (auto db = -range; db <= range; db += dbStep)
    {
        const auto y = axes.y (db);
        g.setColour (db == 0 ? majorGrid : minorGrid);
        g.drawHorizontalLine (juce::roundToInt (y), axes.area.getX(), axes.area.getRight());
        g.setColour (textColour);
        g.drawText (dbLabel (db), 30, juce::roundToInt (y) - 8, (int) axes.area.getX() - 38, 16, juce::Justification::centredRight);
    }
}

void drawAxisTitles (juce::Graphics& g, const juce::Rectangle<float>& area)
{
    g.setFont (juce::Font (13.0f));
    g.setColour (textColour);
    g.drawText ("Frequency (Hz)", area.withTop (area.getBottom() + 26).withHeight (18).toNearestInt(), juce::Justification::centred);

    // The gain axis title runs up the left edge.
    juce::Graphics::ScopedSaveState rotated (g);
    const auto centre = area.getCentreY();
    // The text rectangle below is centred on the turning point, so the quarter turn leaves it in
    // place, reading upwards. The saved state undoes the turn when the function ends.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 18.0f, centre));
    g.drawText ("Gain (dB)", juce::Rectangle<float> (18.0f - 60.0f, centre - 9.0f, 120.0f, 18.0f),
                juce::Justification::centred);
}

// The bands, labelled above the plot.
void drawBands (juce::Graphics& g, const Axes& axes)
{
    g.setFont (juce::Font (13.0f, juce::Font::bold));

    for (const auto frequency : bandFrequencies)
    {
        // Low sample rates lose the upper bands: at 11025 Hz the axis ends at 5512.5, so 6000 and
        // 8000 are left out.
        if (frequency > axes.highHz)
            continue;

        const auto x = axes.x (frequency);
        g.setColour (bandColour.withAlpha (0.8f));
        g.drawLine (x, axes.area.getY(), x, axes.area.getBottom(), 1.5f);
        g.setColour (bandColour);
        g.drawText (bandLabel (frequency), juce::roundToInt (x) - 40, (int) axes.area.getY() - 22, 80, 16, juce::Justification::centred);
    }
}

void drawFlatLine (juce::Graphics& g, const Axes& axes)
{
    const auto& area = axes.area;
    g.setColour (flatColour);
    g.drawDashedLine ({ area.getX(), axes.y (0.0), area.getRight(), axes.y (0.0) }, dashes, 2, 1.5f);
}

// A response, clipped to the plot's area.
void drawCurve (juce::Graphics& g, const Axes& axes, const PlotCurve& curve)
{
    const auto& area = axes.area;
    juce::Graphics::ScopedSaveState clip (g);
    // The clip lasts until this function returns, so the frame and legend drawn later are not cut
    // by it.
    g.reduceClipRegion (area.toNearestInt());

    juce::Path path;
    for (auto x = area.getX(); x <= area.getRight(); x += 1.0f)
    {
        const auto y = axes.y (curve.response.gainDbAt (axes.frequencyAt (x)));
        // Holding points 10 pixels outside the area lets a curve leave through the edge, where the
        // clip hides it, without extreme coordinates in the path.
        const auto point = juce::Point<float> (x, std::clamp (y, area.getY() - 10.0f, area.getBottom() + 10.0f));

        if (x == area.getX())
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    g.setColour (curve.colour);
    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Each line's sample, then its name: one curve's legend in a row at the bottom right, under
// the axis labels; several curves' legend stacked in a box at the top left of the plot, where
// the bands leave room.
void drawLegend (juce::Graphics& g, const juce::Rectangle<float>& area, const std::vector<PlotCurve>& curves)
{
    const juce::Font font (13.0f);
    g.setFont (font);

    // The drawSample functions hold a reference to g, so items must not outlive this call.
    struct Item
    {
        juce::String name;
        juce::Colour colour;
        std::function<void (float x, float y)> drawSample;
    };

    std::vector<Item> items;
    for (const auto& curve : curves)
        items.push_back ({ curve.name, curve.colour, [&] (float x, float y) { g.drawLine (x, y, x + 24.0f, y, 2.5f); } });
    items.push_back ({ "flat (0 dB)", flatColour, [&] (float x, float y) { g.drawDashedLine ({ x, y, x + 24.0f, y }, dashes, 2, 1.5f); } });
    items.push_back ({ "band frequency", bandColour, [&] (float x, float y) { g.drawLine (x + 12.0f, y - 7.0f, x + 12.0f, y + 7.0f, 1.5f); } });

    // Rounded up with 8 pixels to spare, so the name is not cut short.
    const auto nameWidth = [&] (const Item& item) { return (int) std::ceil (font.getStringWidthFloat (item.name)) + 8; };
    const auto drawItem = [&] (const Item& item, float x, float y)
    {
        g.setColour (item.colour);
        item.drawSample (x, y);
        g.setColour (textColour);
        g.drawText (item.name, juce::roundToInt (x) + 30, juce::roundToInt (y) - 8, nameWidth (item), 16, juce::Justification::centredLeft);
    };

    if (curves.size() == 1)
    {
        // Three items of 110 pixels each fill the 330 up to the area's right edge.
        auto x = area.getRight() - 330.0f;
        for (const auto& item : items)
        {
            drawItem (item, x, (float) plotHeight - 22.0f);
            x += 110.0f;
        }
        return;
    }

    auto boxWidth = 0;
    for (const auto& item : items)
        boxWidth = std::max (boxWidth, 30 + nameWidth (item));

    const auto rowHeight = 18.0f;
    // Two curves make four items with the two fixed ones, so the box is 4 * 18 + 10 = 82 pixels
    // high.
    const auto box = juce::Rectangle<float> (area.getX() + 10.0f, area.getY() + 10.0f, (float) boxWidth + 16.0f,
                                             rowHeight * (float) items.size() + 10.0f);
    // The fill hides the grid and curves behind the names.
    g.setColour (background);
    g.fillRect (box);
    g.setColour (majorGrid);
    g.drawRect (box, 1.0f);

    auto y = box.getY() + 5.0f + rowHeight / 2.0f;
    for (const auto& item : items)
    {
        drawItem (item, box.getX() + 8.0f, y);
        y += rowHeight;
    }
}
} // namespace

juce::Image drawResponsePlot (const std::vector<PlotCurve>& curves, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, plotWidth, plotHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    // The axes depend on all the curves, so they are settled before anything is placed by them.
    const auto axes = axesFor (curves);

    g.setColour (textColour);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (title, 20, 10, plotWidth - 40, 26, juce::Justification::centred);

    drawFrequencyGrid (g, axes);
    drawGainGrid (g, axes);
    drawAxisTitles (g, axes.area);
    drawBands (g, axes);
    drawFlatLine (g, axes);

    for (const auto& curve : curves)
        drawCurve (g, axes, curve);

    // Drawn after the curves, so that they do not cover the frame; the legend follows so that its
    // box covers what lies beneath.
    g.setColour (majorGrid);
    g.drawRect (axes.area, 1.0f);

    drawLegend (g, axes.area, curves);
    return image;
}

juce::Image drawResponsePlot (const MagnitudeResponse& response, const juce::String& title)
{
    // The curve refers to the caller's response without copying it, which is enough because the
    // list is gone when the call returns.
    return drawResponsePlot ({ { response, "response", curveColour } }, title);
}

} // namespace olvar::render
