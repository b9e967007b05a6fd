// olvar-render's inputs: named files, and the walk through named folders.
#include "BatchInputs.h"

#include "AudioFormats.h"
#include "StandardPath.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace olvar::render
{
namespace
{
namespace fs = std::filesystem;

// Turns the command line's files and folders into one ordered list of inputs. A named file goes
// straight into the list, while a named folder gets a FolderWalk of its own, which lists the
// folder, sorts the entries and then recurses, counts a skip or appends an input for them. The
// walks write into one shared GatheredInputs, so the results of several arguments accumulate in
// argument order.
constexpr int maxDepth = 32;

// Only the end of the name before the extension counts, in this exact case: song-olvar.wav is
// taken for an output, song-olvar-2.wav is not.
bool isEarlierOutput (const juce::File& file)
{
    return file.getFileNameWithoutExtension().endsWith ("-olvar");
}

class FolderWalk
{
public:
    // An output folder that cannot be resolved leaves outputFolder empty; that matches nothing,
    // since walk returns on an empty path before it compares.
    FolderWalk (GatheredInputs& resultToFill, const juce::File& outputFolderToAvoid)
        : result (resultToFill), outputFolder (realPath (standardPath (outputFolderToAvoid))) {}

    // The output folder is left out where the walk comes upon it, not when it is the folder named.
    void walk (const fs::path& folder, const juce::File& base, bool named = false, int depth = 0)
    {
        // A folder reached again, through a link or a link's loop, is not walked again.
        if (const auto real = realPath (folder); real.empty() || (real == outputFolder && ! named) || ! visited.insert (real).second)
            return;

        // Where links cannot be resolved (Wine shows Unix links as plain folders), depth ends a loop.
        if (depth > maxDepth)
        {
            // The named folder has depth 0, so folders at depths 0 to 32 are listed and one at 33
            // is reported here.
            result.unreadable.add ("not walking " + juceFile (folder).getFullPathName() + ": more than "
                                   + juce::String (maxDepth) + " folders deep (a loop of links?)");
            return;
        }

        std::error_code error;
        std::vector<fs::directory_entry> entries;

        for (fs::directory_iterator entry (folder, error), end; ! error && entry != end; entry.increment (error))
            entries.push_back (*entry);

        // An error part-way through the listing also ends here, so a folder contributes all its
        // entries or none.
        if (error)
        {
            result.unreadable.add ("cannot list the folder " + juceFile (folder).getFullPathName() + ": "
                                   + juce::String (error.message()));
            return;
        }

        // directory_iterator promises no particular order; sorting keeps the inputs in the same
        // order from run to run.
        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.path() < b.path(); });

        for (const auto& entry : entries)
            take (entry, base, depth);
    }

private:
    static fs::path realPath (const fs::path& path)
    {
        std::error_code error;
        auto real = fs::canonical (path, error);
        return error ? fs::path() : real;
    }

    void take (const fs::directory_entry& entry, const juce::File& base, int depth)
    {
        const auto file = juceFile (entry.path());
        std::error_code error;

        // Tested first, so a hidden folder is not entered and counts as one skip, whatever it
        // holds.
        if (file.getFileName().startsWithChar ('.'))
            ++result.skipped;
        else if (entry.is_directory (error))
            walk (entry.path(), base, false, depth + 1);
        else if (! entry.is_regular_file (error) || isEarlierOutput (file)
                 || audioFormats().findFormatForFileExtension (file.getFileExtension()) == nullptr)
            ++result.skipped;
        else
            result.inputs.push_back ({ file, base });
    }

    GatheredInputs& result;
    const fs::path outputFolder;
    std::set<fs::path> visited;
};
} // namespace

GatheredInputs gatherInputs (const juce::Array<juce::File>& arguments, const juce::File& outputFolder)
{
    GatheredInputs result;

    if (arguments.isEmpty())
        result.inputs.push_back ({});

    for (const auto& argument : arguments)
    {
        if (argument.isDirectory())
            FolderWalk (result, outputFolder).walk (standardPath (argument), argument, true);
        else
            result.inputs.push_back ({ argument, argument.getParentDirectory() });
    }

    return result;
}

} // namespace olvar::render
