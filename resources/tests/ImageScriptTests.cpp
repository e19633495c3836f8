// The pictures and the icon in resources/ are what scripts/draw-images.py draws, byte for byte.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace QuillmarkTest {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged for the comparison. A file that cannot be opened reads as
// an empty string.
std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files the script owns: the pictures and the icon.
std::set<std::string> DrawnFiles(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path name = entry.path().filename();
        // Subfolders are not searched, and other files in the folder are ignored, so resources/
        // may hold more than the script draws.
        if (entry.is_regular_file() && (name.extension() == ".png" || name == "AppIcon.ico")) {
            names.insert(name.string());
        }
    }
    return names;
}

TEST(ImageScriptTest, DrawsTheCommittedPicturesAndIconByteForByte)
{
    const fs::path source(QUILLMARK_SOURCE_FOLDER);
    const fs::path output = fs::temp_directory_path() / ("quillmark-images-" + std::to_string(getpid()));
    // A folder left by an earlier process with the same id would add its old pictures to the drawn
    // set.
    fs::remove_all(output);
    const std::string command = std::string("\"") + QUILLMARK_PYTHON + "\" \"" +
                                (source / "scripts" / "draw-images.py").string() + "\" \"" + output.string() + "\"";
    ASSERT_EQ(0, std::system(command.c_str()));

    const std::set<std::string> drawn = DrawnFiles(output);
    EXPECT_EQ(DrawnFiles(source / "resources"), drawn);
    // Equal sets alone would still pass if the same picture vanished from both sides; the count,
    // icon included, has to change when a picture is added or removed.
    EXPECT_EQ(42u, drawn.size());
    for (const std::string& name : drawn) {
        SCOPED_TRACE(name);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents.
        EXPECT_TRUE(Contents(output / name) == Contents(source / "resources" / name)) << "differs from the script's";
    }
    fs::remove_all(output);
}

} // namespace

} // namespace QuillmarkTest
