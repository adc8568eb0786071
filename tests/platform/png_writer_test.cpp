/*
 * Writes test surfaces as PNG files into a scratch folder and reads them back, comparing colour
 * numbers, palette and bytes. The fixture's write() makes an output target, writes the surface and
 * commits it before the path is handed back for reading. Two tests go round it: one gives the
 * writer a pipe whose reader has gone, the other gives the reader a text file and a missing path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/outputs/png_writer.hpp"
#include "png_reader.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

// Every colour at the corners of its own band, and a few strays, over a background of 0.
DisplaySurface colourfulSurface() {
    DisplaySurface surface;
    for (int colour = 0; colour < 16; ++colour) {
        const int x = colour * 40;
        surface.row(colour * 30)[x] = static_cast<std::uint8_t>(colour);
        surface.row(colour * 30 + 29)[x + 39] = static_cast<std::uint8_t>(colour);
        // Strays may meet band corners. Colour 0 writes 0 at row 479, column 639, and colour 15
        // later puts its own corner there, so the rising order of the loop decides what stays.
        surface.row(479 - colour)[639 - colour] = static_cast<std::uint8_t>(colour);
        surface.row(colour)[colour] = static_cast<std::uint8_t>(15 - colour);
    }
    return surface;
}

class PngWriter : public testing::Test {
protected:
    std::string write(const DisplaySurface& surface, const std::string& name) {
        OutputTarget target("--png", folder.path(name), OutputTarget::Content::binary);
        writeSurfacePng(surface, target);
        target.commit();
        return folder.path(name);
    }
    test::ScratchFolder folder;
};

TEST_F(PngWriter, ThePictureReadsBackAsTheSameColourNumbersAndPalette) {
    const DisplaySurface surface = colourfulSurface();
    const IndexedPicture picture = readIndexedPng(write(surface, "picture.png"));
    EXPECT_EQ(picture.palette, std::vector<Rgb>(palette.begin(), palette.end()));
    // Must stop the test on a mismatch: the std::equal below takes its length from the first range
    // alone and would read past a shorter second one.
    ASSERT_EQ(picture.colours.size(), surface.pixels().size());
    EXPECT_TRUE(std::equal(picture.colours.begin(), picture.colours.end(), surface.pixels().begin()));
}

TEST_F(PngWriter, TheSameSurfaceGivesTheSameBytes) {
    const DisplaySurface surface = colourfulSurface();
    EXPECT_EQ(test::readFile(write(surface, "first.png")), test::readFile(write(surface, "second.png")));
}

TEST_F(PngWriter, AFailedWriteNamesItsCause) {
    // A FIFO whose reader has gone: every write fails with EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string fifo = folder.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader has to exist before the target opens the pipe for writing. O_NONBLOCK lets this
    // open return with no writer yet; a blocking one would wait forever on this single thread.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputTarget target("--png", fifo, OutputTarget::Content::binary);
    target.open();
    ::close(reader);
    try {
        writeSurfacePng(colourfulSurface(), target);
        ADD_FAILURE() << "the write went through";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "--png " + fifo + ": cannot write it: " + std::strerror(EPIPE));
    }
}

TEST_F(PngWriter, TheReaderRefusesWhatIsNotAPicture) {
    const std::string path = folder.path("keys.txt");
    test::writeFile(path, "1 n\n");
    EXPECT_THROW(readIndexedPng(path), std::runtime_error);
    EXPECT_THROW(readIndexedPng(folder.path("missing.png")), std::runtime_error);
}

} // namespace
} // namespace trazolin
