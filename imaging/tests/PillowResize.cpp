/*
 * Has Pillow resize a batch of raw images in one Python process and brings the raw results back
 * into the same entries. Run writes the images, a manifest and the script into the folder, starts
 * Python, then reads the outputs; RunPillowResizes makes that folder first and removes it
 * afterwards. The index of a resize names its files and so ties each output to its entry.
 */
#include "imaging/tests/PillowResize.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace QuillmarkTest {

namespace {

// A folder per process: ctest runs the tests of one executable in parallel processes.
std::filesystem::path WorkFolder()
{
    return std::filesystem::temp_directory_path() / ("quillmark-pillow-" + std::to_string(::getpid()));
}

void Run(std::vector<PillowResize>& resizes, const std::filesystem::path& folder)
{
    std::ofstream manifest(folder / "resizes");
    for (std::size_t j = 0; j < resizes.size(); ++j) {
        const PillowResize& r = resizes[j];
        const std::filesystem::path input = folder / std::to_string(j);
        std::ofstream(input, std::ios::binary).write(r.image.data(), std::streamsize(r.image.size()));
        // The script splits a line at white space into exactly eight fields, so mode, filter and
        // folder path must contain none.
        manifest << r.mode << " " << r.width << " " << r.height << " " << r.targetWidth << " " << r.targetHeight
                 << " " << r.filter << " " << input.string() << " " << input.string() << ".out\n";
    }
    // Python opens the manifest next, so the buffered lines must be on disk by now; the temporary
    // streams flush when their statements end.
    manifest.close();
    std::ofstream(folder / "resize.py") << "from PIL import Image; import sys\n"
                                           "for line in open(sys.argv[1]):\n"
                                           "    m, w, h, tw, th, f, i, o = line.split()\n"
                                           "    image = Image.frombytes(m, (int(w), int(h)), open(i, 'rb').read())\n"
                                           "    resized = image.resize((int(tw), int(th)), getattr(Image.Resampling, f))\n"
                                           "    open(o, 'wb').write(resized.tobytes())\n";
    const std::string command = std::string(QUILLMARK_PYTHON3) + " " + (folder / "resize.py").string() + " " +
        (folder / "resizes").string();
    // A failure returns from Run only: the results stay unread, and the caller still removes the
    // folder.
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    for (std::size_t j = 0; j < resizes.size(); ++j) {
        std::ifstream result(folder / (std::to_string(j) + ".out"), std::ios::binary);
        // Stream buffer iterators read unformatted, so bytes that equal white space are kept.
        resizes[j].result.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }
}

} // namespace

void RunPillowResizes(std::vector<PillowResize>& resizes)
{
    const std::filesystem::path folder = WorkFolder();
    std::filesystem::create_directories(folder);
    Run(resizes, folder);
    std::filesystem::remove_all(folder);
}

std::vector<char> PillowBytes(const std::vector<float>& values)
{
    std::vector<char> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Bytes after the last whole float are dropped: 10 bytes give 2 floats.
std::vector<float> PillowFloats(const std::vector<char>& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

} // namespace QuillmarkTest
