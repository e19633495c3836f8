#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

// The generated media as the tests read them: whole files, ffmpeg's BMP decodes of the .avi's
// frames, what ffprobe read of a clip, and the comparison with the decoder's tolerance.
namespace Quillmark::CaptureTests {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 24-bit BMP file as B, G, R rows top-down, packed width x 3 bytes apart.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

inline Picture ReadBmp(const fs::path& path)
{
    const std::vector<std::uint8_t> file = ReadFile(path);
    Picture picture;
    if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) {
        return picture;
    }
    BITMAPFILEHEADER header;
    BITMAPINFOHEADER info;
    std::memcpy(&header, file.data(), sizeof(header));
    std::memcpy(&info, file.data() + sizeof(header), sizeof(info));
    if (info.biBitCount != 24 || info.biCompression != BI_RGB) {
        return picture;
    }
    const int height = std::abs(info.biHeight);
    const std::size_t stride = (static_cast<std::size_t>(info.biWidth) * 3 + 3) & ~std::size_t{3};
    if (header.bfOffBits + stride * height > file.size()) {
        return picture;
    }
    picture.width = info.biWidth;
    picture.height = height;
    picture.bgr.resize(static_cast<std::size_t>(picture.width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const int row = info.biHeight > 0 ? height - 1 - y : y;
        std::memcpy(picture.bgr.data() + static_cast<std::size_t>(y) * picture.width * 3,
                    file.data() + header.bfOffBits + stride * row, static_cast<std::size_t>(picture.width) * 3);
    }
    return picture;
}

// The largest difference of one colour byte between two pictures of the same size, leaving out
// the last row of each 16-row band, where the decoder widens half-size chroma from that band
// alone (as the decoder's own tests do).
inline int LargestDifference(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& reference, int width)
{
    int largest = 0;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (i / stride % 16 != 15) {
            largest = std::max(largest, std::abs(ours[i] - reference[i]));
        }
    }
    return largest;
}

// What ffprobe wrote of a clip ("<clip>.probe": key=value lines).
struct ProbedVideo {
    int frames = 0;
    double duration = 0;
    double frameRate = 0;
};

inline ProbedVideo ReadProbe(const fs::path& clip)
{
    std::ifstream in(fs::path(clip.wstring() + L".probe"));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    ProbedVideo probed;
    probed.frames = std::atoi(values["nb_read_frames"].c_str());
    probed.duration = std::atof(values["duration"].c_str());
    const std::string rate = values["r_frame_rate"];
    const std::size_t slash = rate.find('/');
    if (slash != std::string::npos && std::atof(rate.c_str() + slash + 1) > 0) {
        probed.frameRate = std::atof(rate.c_str()) / std::atof(rate.c_str() + slash + 1);
    }
    return probed;
}

} // namespace Quillmark::CaptureTests
