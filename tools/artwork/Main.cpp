// olvar-artwork: draws the editor's sixteen images and writes them as PNG files, and can
// compose whole-editor previews to check that every piece lines up with the background.

#include "Artwork.h"
#include "CommandLine.h"

#include <iostream>
#include <vector>

namespace
{
using namespace olvar::art;

// fileName points at a string literal and is never freed here. juce::Image is a reference-counted
// handle, so copying an entry shares the pixels and stays cheap.
struct NamedImage
{
    const char* fileName;
    juce::Image image;
};

// In the order of the embedded arrays temp1 to temp16, at `scale` image pixels per editor pixel.
std::vector<NamedImage> drawAllImages (int scale)
{
    // composeEditor picks pieces by position, so the order is a contract: 0 to 2 are background,
    // point and key, 3 to 6 the high segments, 7 to 10 the low ones, 11 to 15 logo, digits, lamp
    // and the two caps. Inserting or moving an entry means changing those indices too. The
    // previews also skip entry 0 as the background.
    return {
        { "background.png", drawBackground (scale) },
        { "readout-decimal-point.png", drawDecimalPoint (scale) },
        { "power-key.png", drawPowerKey (scale) },
        { "meter-high-segment-1.png", drawMeterSegment (1, 0, scale) },
        { "meter-high-segment-2.png", drawMeterSegment (1, 1, scale) },
        { "meter-high-segment-3.png", drawMeterSegment (1, 2, scale) },
        { "meter-high-segment-4.png", drawMeterSegment (1, 3, scale) },
        { "meter-low-segment-1.png", drawMeterSegment (0, 0, scale) },
        { "meter-low-segment-2.png", drawMeterSegment (0, 1, scale) },
        { "meter-low-segment-3.png", drawMeterSegment (0, 2, scale) },
        { "meter-low-segment-4.png", drawMeterSegment (0, 3, scale) },
        { "logo.png", drawLogo (scale) },
        { "readout-digits.png", drawReadoutDigits (scale) },
        { "over-lamp.png", drawOverLamp (scale) },
        { "fader-cap-vertical.png", drawVerticalCap (scale) },
        { "fader-cap-horizontal.png", drawHorizontalCap (scale) },
    };
}

// The twice-size images go beside the others as NAME@2x.png.
juce::String fileNameAt (const char* fileName, int scale)
{
    const juce::String name (fileName);
    return scale == 1 ? name : name.upToLastOccurrenceOf (".", false, false) + "@" + juce::String (scale) + "x.png";
}

// Returns false when the old file cannot be removed, the new one cannot be opened, or the encoding
// or the writing fails. The old file is gone by the time the new one is opened, so a failure after
// that does not bring it back.
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends, so start from an empty file.
    if (file.exists() && ! file.deleteFile())
        return false;

    juce::FileOutputStream out (file);
    // The stream buffers its output, so a full disk may show up only when the buffer is flushed.
    // That is why the status is read after flush() and not straight after the encoder returns.
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

//==============================================================================
// What the editor would show, and a drawing of it made the way the editor draws.
struct EditorState
{
    // Both are slider positions from 0 to 1; the layout functions turn them into cap offsets.
    double main = 0.5, pitch = 0.5;
    double display = 0.0; // the readout, which the editor derives from main on its timer
    // The index of the highest lit segment in each band: -1 leaves the band dark, 0 lights one
    // segment and 3 lights all four.
    int lowLevel = -1, highLevel = -1;
    bool leftLamp = false, rightLamp = false, powerOn = true, badge = false;
};

// Needs the complete scale 1 list from drawAllImages. Pieces are drawn at their own pixel size at
// editor coordinates, so twice-size images would neither fit the canvas nor line up. Later drawing
// covers earlier drawing, so the background has to come first.
juce::Image composeEditor (const std::vector<NamedImage>& images, const EditorState& state)
{
    const auto& background = images[0].image;
    const auto& point = images[1].image;
    const auto& key = images[2].image;
    const auto& logo = images[11].image;
    const auto& digits = images[12].image;
    const auto& lamp = images[13].image;
    const auto& verticalCap = images[14].image;
    const auto& horizontalCap = images[15].image;

    auto canvas = makeImage (layout::editorWidth, layout::editorHeight);
    juce::Graphics g (canvas);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageAt (background, 0, 0);

    // The readout: the value truncated towards zero, right-aligned in four cells.
    const auto text = juce::String ((int) state.display);
    // The strip holds its cells stacked vertically, so one cell's height is the image height
    // divided by the number of cells.
    const auto cellHeight = digits.getHeight() / layout::digitCells;
    // Shorter text starts further right: -49 has three characters, so one of the four cells stays
    // empty on the left, while -100 starts exactly at readoutX.
    auto x = (layout::readoutCells - text.length()) * digits.getWidth() + layout::readoutX;

    for (auto c : text)
    {
        if (c == '.')
        {
            g.drawImageAt (point, x, layout::readoutY);
            x += point.getWidth();
            continue;
        }

        // The cell index follows the order drawReadoutDigits uses: digits 0 to 9 first, then the
        // minus sign as cell 10. For '4' the source rectangle starts 4 cell heights down the
        // strip.
        const auto cell = c == '-' ? 10 : (c >= '0' && c <= '9' ? (int) (c - '0') : 0);
        g.drawImage (digits, x, layout::readoutY, digits.getWidth(), cellHeight, 0, cell * cellHeight, digits.getWidth(), cellHeight);
        x += digits.getWidth();
    }

    // Segments add up, so level 2 draws images 7, 8 and 9, and level -1 fails the test at once and
    // draws none. The i < 4 limit keeps a higher level from running on into the neighbouring
    // images. Each segment image covers the whole meter, hence the one shared position.
    for (int i = 0; i < 4 && state.lowLevel >= i; ++i)
        g.drawImageAt (images[(size_t) (7 + i)].image, layout::meter.getX(), layout::meter.getY());
    for (int i = 0; i < 4 && state.highLevel >= i; ++i)
        g.drawImageAt (images[(size_t) (3 + i)].image, layout::meter.getX(), layout::meter.getY());

    if (state.leftLamp)
        g.drawImageAt (lamp, layout::leftLamp.x, layout::leftLamp.y);
    if (state.rightLamp)
        g.drawImageAt (lamp, layout::rightLamp.x, layout::rightLamp.y);

    // The controls, each inside its own bounds as JUCE paints children.
    const auto keyCell = key.getHeight() / 2;
    // The key image holds two cells, unlit above lit, so power on reads from the lower half.
    g.drawImage (key, layout::powerKey.getX(), layout::powerKey.getY(), key.getWidth(), keyCell,
                 0, state.powerOn ? keyCell : 0, key.getWidth(), keyCell);
    g.drawImageAt (logo, layout::logo.getX(), layout::logo.getY());

    {
        // The saved state restores the clip at the end of the block. Without it the pitch slider's
        // clip would be intersected with this one, and the badge would be clipped as well.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (layout::mainSlider);
        g.drawImageAt (verticalCap, layout::mainSlider.getX(), layout::mainSlider.getY() + layout::verticalCapTop (state.main));
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (layout::pitchSlider);
        g.drawImageAt (horizontalCap, layout::pitchSlider.getX() + layout::horizontalCapLeft (state.pitch), layout::pitchSlider.getY());
    }

    if (state.badge)
    {
        // The two white rectangles form an exclamation mark: a stroke from 4 to 14 below the
        // badge's top and a dot from 17 to 21. These offsets are fixed, so changing the badge's
        // size means adjusting them.
        const auto b = layout::badge;
        g.setColour (juce::Colours::red);
        g.fillEllipse (b.toFloat());
        g.setColour (juce::Colours::white);
        g.fillRect (b.getX() + 10, b.getY() + 4, 4, 10);
        g.fillRect (b.getX() + 10, b.getY() + 17, 4, 4);
    }

    return canvas;
}

juce::Image checkerboard (int width, int height)
{
    auto image = makeImage (width, height);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff8a8a8a));
    g.setColour (juce::Colour (0xff6a6a6a));
    // Only the darker squares are drawn, as the fill already supplies the lighter ones. Rows
    // alternate their start: y = 0 begins at x = 0, y = 8 at x = 8, y = 16 at x = 0 again.
    for (int y = 0; y < height; y += 8)
        for (int x = (y / 8) % 2 * 8; x < width; x += 16)
            g.fillRect (x, y, 8, 8);
    return image;
}

// Every piece but the background, enlarged without smoothing on a checkerboard so
// transparency and single pixels can be inspected.
juce::Image composePieceSheet (const std::vector<NamedImage>& images)
{
    constexpr int zoom = 3, margin = 12, rowWidth = 1300;
    // The layout runs in two passes, because the sheet's size is known only after every piece has
    // been placed.
    std::vector<juce::Rectangle<int>> places;
    int x = margin, y = margin, rowHeight = 0, width = 0;

    for (size_t i = 1; i < images.size(); ++i)
    {
        const auto w = images[i].image.getWidth() * zoom, h = images[i].image.getHeight() * zoom;

        // Starts a new row when the piece would pass rowWidth. The x > margin test keeps a piece
        // wider than a whole row from leaving an empty row above it.
        if (x + w > rowWidth && x > margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }

        places.emplace_back (x, y, w, h);
        x += w + margin;
        // x already includes the margin after the piece, so the widest row brings its own
        // right-hand margin.
        width = juce::jmax (width, x);
        rowHeight = juce::jmax (rowHeight, h);
    }

    auto sheet = checkerboard (width, y + rowHeight + margin);
    juce::Graphics g (sheet);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (size_t i = 1; i < images.size(); ++i)
    {
        const auto& image = images[i].image;
        // places has no entry for the background, so it runs one behind images.
        const auto& place = places[i - 1];
        // A frame just outside each piece shows where its transparent margins end.
        g.setColour (juce::Colour (0xffd02020));
        g.drawRect (place.expanded (1), 1);
        g.drawImage (image, place.getX(), place.getY(), place.getWidth(), place.getHeight(), 0, 0, image.getWidth(), image.getHeight());
    }

    return sheet;
}

juce::Image enlarged (const juce::Image& image, int zoom)
{
    auto result = makeImage (image.getWidth() * zoom, image.getHeight() * zoom);
    juce::Graphics g (result);
    // Low quality resampling does no smoothing, so with a whole-number zoom each source pixel
    // becomes a solid block of zoom by zoom pixels.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, 0, 0, result.getWidth(), result.getHeight(), 0, 0, image.getWidth(), image.getHeight());
    return result;
}

// The meter window at every level from dark to full, both bands alike, then mixed.
juce::Image composeMeterSheet (const std::vector<NamedImage>& images)
{
    constexpr int zoom = 3, margin = 10;
    const auto window = layout::meter.expanded (10);
    // Each pair is the low level, then the high level. The last two differ, which shows up swapped
    // bands that equal levels would hide.
    const std::vector<std::pair<int, int>> levels { { -1, -1 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 1, 3 }, { 3, 0 } };

    auto sheet = makeImage ((int) levels.size() * (window.getWidth() * zoom + margin) + margin, window.getHeight() * zoom + 2 * margin);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101010));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (size_t i = 0; i < levels.size(); ++i)
    {
        EditorState state;
        state.lowLevel = levels[i].first;
        state.highLevel = levels[i].second;
        // The whole editor is composed for each level and only the window around the meter is
        // copied out, so the segments appear over the real background and exactly where
        // composeEditor puts them.
        const auto editor = composeEditor (images, state);
        g.drawImage (editor, margin + (int) i * (window.getWidth() * zoom + margin), margin,
                     window.getWidth() * zoom, window.getHeight() * zoom,
                     window.getX(), window.getY(), window.getWidth(), window.getHeight());
    }

    return sheet;
}

// Stops at the first picture that cannot be written; those already written stay on disk.
bool writePreviews (const std::vector<NamedImage>& images, const juce::File& file)
{
    // The result is not checked here: if the folder cannot be made, the first writePng fails to
    // open its file and reports it.
    file.getParentDirectory().createDirectory();
    const auto sibling = [&] (const char* suffix) {
        // With preview.png and "-x2" this gives preview-x2.png in the same folder.
        return file.getSiblingFile (file.getFileNameWithoutExtension() + suffix + ".png");
    };

    // Everything lit at once, for checking alignment; the readout (-49) is set apart from
    // the caps, which sit in the middle.
    EditorState full;
    // The fraction shows the truncation towards zero: rounding down would read -50, not -49.
    full.display = -49.5;
    full.lowLevel = full.highLevel = 3;
    full.leftLamp = full.rightLamp = true;
    full.badge = true;

    // This state and the next two pair main and display as display = main * 200 - 100: 0.615 gives
    // 23, 0 gives -100 and 1 gives 100.
    EditorState partial;
    partial.main = 0.615;
    partial.display = 23.0;
    partial.pitch = 0.3;
    partial.lowLevel = 1;
    partial.highLevel = 2;
    partial.leftLamp = true;

    EditorState idle;
    // idle and top put the caps at opposite ends of their travel, where wrong offsets or clipping
    // show most. -100 also fills all four readout cells.
    idle.main = 0.0;
    idle.display = -100.0;
    idle.pitch = 1.0;
    idle.powerOn = false;

    EditorState top;
    top.main = 1.0;
    top.display = 100.0;
    top.pitch = 0.0;
    top.lowLevel = 3;
    top.highLevel = 0;
    top.rightLamp = true;

    const auto fullPicture = composeEditor (images, full);

    return writePng (fullPicture, file)
        && writePng (enlarged (fullPicture, 2), sibling ("-x2"))
        && writePng (composeEditor (images, partial), sibling ("-partial"))
        && writePng (composeEditor (images, idle), sibling ("-idle"))
        && writePng (composeEditor (images, top), sibling ("-extremes"))
        && writePng (composeMeterSheet (images), sibling ("-meter"))
        && writePng (composePieceSheet (images), sibling ("-pieces"));
}

// The two folder macros have to be string literals, as they are joined to the neighbouring text at
// compile time.
const char* const usageText =
           "usage: olvar-artwork [output-folder] [--preview preview.png]\n"
           "Draws the editor's sixteen images, at the editor's size and at twice that size\n"
           "(NAME@2x.png), and writes them as PNG files into output-folder\n"
           "(default: " OLVAR_DEFAULT_IMAGE_FOLDER ").\n"
           "Also draws the Standalone app's icon, olvar-256.png, into output-folder\n"
           "(default: " OLVAR_DEFAULT_ICON_FOLDER ").\n"
           "--preview also writes a composed picture of the editor to preview.png, with -x2,\n"
           "-partial, -idle, -extremes, -meter and -pieces variants beside it.\n"
           "Options: -h, --help shows this text, --version the version.\n"
           "Exit status: 0 when done, 1 when a file cannot be written, 2 for a usage error.\n"
           "See docs/development.md (Artwork) in the source for more.\n";
} // namespace

int main (int argc, char** argv)
{
    const ToolCommandLine commandLine ("olvar-artwork", usageText);
    const auto args = commandLineArguments (argc, argv);

    // Asked before the arguments are parsed, so an answered request ends the program without
    // drawing or writing anything.
    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    juce::String folderArgument, previewArgument;

    // All arguments are read before JUCE starts or a folder is created, so a usage error leaves
    // the disk untouched.
    try
    {
        ArgumentReader reader (args);

        while (reader.next())
        {
            // A repeated --preview replaces the earlier path, whereas a second output folder is
            // refused below.
            if (reader.isOption() && reader.getOption() == "--preview")
                previewArgument = reader.path();
            else if (reader.isOption())
                reader.unknownOption();
            else if (folderArgument.isNotEmpty())
                ArgumentReader::fail ("give one output folder, not two");
            else
                folderArgument = reader.getOperand();
        }
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    // Declared ahead of the images so that it is destroyed after them, keeping JUCE running for as
    // long as they exist.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // getChildFile resolves a relative argument against the working directory and accepts an
    // absolute path as it is. The juce::File constructor expects an absolute path, so the default
    // folder must be one.
    const auto folder = folderArgument.isNotEmpty() ? cwd.getChildFile (folderArgument) : juce::File (OLVAR_DEFAULT_IMAGE_FOLDER);

    if (! folder.createDirectory())
        return commandLine.failure ("cannot create " + folder.getFullPathName());

    std::vector<NamedImage> images;

    for (const auto scale : { 1, 2 })
    {
        auto drawn = drawAllImages (scale);

        // The background is the only opaque image; it is stored without an alpha channel.
        drawn[0].image = drawn[0].image.convertedToFormat (juce::Image::RGB);

        for (const auto& named : drawn)
        {
            const auto file = folder.getChildFile (fileNameAt (named.fileName, scale));

            if (! writePng (named.image, file))
                return commandLine.failure ("cannot write " + file.getFullPathName());

            std::cout << file.getFullPathName() << "  " << named.image.getWidth() << " x " << named.image.getHeight() << "\n";
        }

        // The previews need the scale 1 set. It is moved only after the loop above has finished
        // with the entries, and after the background was converted, so the previews use the same
        // images that were written.
        if (scale == 1)
            images = std::move (drawn);
    }

    // The Standalone app's icon for the desktop's menus, 256 pixels square.
    const auto iconFolder = folderArgument.isNotEmpty() ? folder : juce::File (OLVAR_DEFAULT_ICON_FOLDER);
    const auto icon = iconFolder.getChildFile ("olvar-256.png");
    const auto iconImage = drawAppIcon (4);

    // The order matters: the write is attempted only once the folder exists, and either failure
    // gives the same message.
    if (! iconFolder.createDirectory() || ! writePng (iconImage, icon))
        return commandLine.failure ("cannot write " + icon.getFullPathName());

    std::cout << icon.getFullPathName() << "  " << iconImage.getWidth() << " x " << iconImage.getHeight() << "\n";

    if (previewArgument.isNotEmpty())
    {
        // A relative preview path starts from the working directory, not from the output folder.
        const auto preview = cwd.getChildFile (previewArgument);

        if (! writePreviews (images, preview))
            return commandLine.failure ("cannot write the previews beside " + preview.getFullPathName());

        std::cout << "previews beside " << preview.getFullPathName() << "\n";
    }

    return exitStatus::done;
}
