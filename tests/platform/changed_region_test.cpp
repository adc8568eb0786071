// What changed since the picture was last shown: nothing, a pixel, the box around pixels far
// apart, and all of it before anything was shown or after the display lost what it showed.

#include <gtest/gtest.h>

#include "platform/raster/changed_region.hpp"

namespace trazolin {
namespace {

TEST(ShownPicture, ChangesAreBoxedAndAnUnchangedPictureIsNotShownAgain) {
    DisplaySurface surface;
    ShownPicture shown;
    ASSERT_EQ(shown.changedIn(surface), RasterRect{});  // nothing shown yet: all of it
    shown.shown(surface, RasterRect{});
    EXPECT_EQ(shown.changedIn(surface), std::nullopt);

    surface.row(7)[3] = 5;
    EXPECT_EQ(shown.changedIn(surface), (RasterRect{3, 7, 1, 1}));
    surface.row(400)[639] = 9;
    surface.row(200)[0] = 1;
    const std::optional<RasterRect> box = shown.changedIn(surface);
    EXPECT_EQ(box, (RasterRect{0, 7, 640, 394}));
    shown.shown(surface, *box);
    EXPECT_EQ(shown.changedIn(surface), std::nullopt);

    // A pixel set back to what was shown is no change.
    surface.row(7)[3] = 0;
    surface.row(7)[3] = 5;
    EXPECT_EQ(shown.changedIn(surface), std::nullopt);

    shown.forget();
    EXPECT_EQ(shown.changedIn(surface), RasterRect{});
}

} // namespace
} // namespace trazolin
