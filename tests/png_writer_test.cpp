/*
 * Drives the PNG writer through real files in a directory made for one test and removed after it.
 * Surfaces are written with writeSurfacePng or PngTarget, then judged by reading them back with
 * readIndexedPng, by comparing raw bytes, or by looking at what is left in the directory. SetUp
 * has to succeed first, since file() and directoryIsEmpty() both work from directory_.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/png_reader.hpp"
#include "platform/common/png_writer.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;

class PngWriter : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template must be a writable string and
        // directory_ can only be taken from it after the call.
        std::string pattern = (fs::temp_directory_path() / "trazolin-png-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string file(const std::string& name) const { return (directory_ / name).string(); }
    bool directoryIsEmpty() const { return fs::is_empty(directory_); }

    // Every colour at the corners of its own band, and a few strays, over a background of 0.
    static DisplaySurface colourfulSurface() {
        DisplaySurface surface;
        for (int colour = 0; colour < 16; ++colour) {
            // Bands are 40 by 30 and step down diagonally: colour 15 starts at column 600, row
            // 450, and its far corner is column 639, row 479, the last pixel of the surface.
            const int x = colour * 40;
            surface.row(colour * 30)[x] = static_cast<std::uint8_t>(colour);
            surface.row(colour * 30 + 29)[x + 39] = static_cast<std::uint8_t>(colour);
            surface.row(479 - colour)[639 - colour] = static_cast<std::uint8_t>(colour);
            surface.row(colour)[colour] = static_cast<std::uint8_t>(15 - colour);
        }
        return surface;
    }

    fs::path directory_;
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PngWriter, ThePictureReadsBackAsTheSameColourNumbersAndPalette) {
    const DisplaySurface surface = colourfulSurface();
    const std::string path = file("picture.png");
    writeSurfacePng(surface, path);
    const IndexedPicture picture = readIndexedPng(path);
    EXPECT_EQ(picture.palette, std::vector<Rgb>(palette.begin(), palette.end()));
    // The sizes must agree first, because std::equal reads as many surface pixels as the picture
    // has colours.
    ASSERT_EQ(picture.colours.size(), surface.pixels().size());
    EXPECT_TRUE(std::equal(picture.colours.begin(), picture.colours.end(), surface.pixels().begin()));
}

TEST_F(PngWriter, TheSameSurfaceGivesTheSameBytes) {
    const DisplaySurface surface = colourfulSurface();
    writeSurfacePng(surface, file("first.png"));
    writeSurfacePng(surface, file("second.png"));
    EXPECT_EQ(readBytes(file("first.png")), readBytes(file("second.png")));
}

TEST_F(PngWriter, TheTargetHoldsOnlyATemporaryFileUntilWritten) {
    const std::string path = file("picture.png");
    {
        // This target is destroyed without a write: its temporary file must go with it, and the
        // real name must never have appeared.
        PngTarget unused(path);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(directoryIsEmpty());
    }
    EXPECT_TRUE(directoryIsEmpty());

    PngTarget target(path);
    target.write(DisplaySurface{});
    EXPECT_EQ(readIndexedPng(path).colours, std::vector<std::uint8_t>(640 * 480, 0));
    // Listed while the target is still alive, so write itself has to leave the finished picture as
    // the sole entry.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(directory_), fs::directory_iterator()),
              std::vector<fs::path>{path});
}

TEST_F(PngWriter, AnUnwritablePathThrowsAndLeavesNothing) {
    const std::string path = file("missing/picture.png");
    EXPECT_THROW(PngTarget{path}, std::runtime_error);
    EXPECT_THROW(writeSurfacePng(DisplaySurface{}, path), std::runtime_error);
    // An empty name makes the path end in a slash, so it names the directory itself.
    EXPECT_THROW(writeSurfacePng(DisplaySurface{}, file("")), std::runtime_error);
    EXPECT_TRUE(directoryIsEmpty());
}

TEST_F(PngWriter, TheReaderRefusesWhatIsNotAPicture) {
    const std::string path = file("keys.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "1 n\n";
    EXPECT_THROW(readIndexedPng(path), std::runtime_error);
    EXPECT_THROW(readIndexedPng(file("missing.png")), std::runtime_error);
}

} // namespace
} // namespace trazolin
