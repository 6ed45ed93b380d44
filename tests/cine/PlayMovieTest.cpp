#include "cine/movie/PlayMovie.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(MovieFileName, RefusesPathsOutOfTheMoviesFolder) {
    for (const char* ok : {"intro.bik", "explode.bik", "a.b.bik"}) EXPECT_TRUE(isMovieFileName(ok)) << ok;
    for (const char* bad : {"../intro.bik", "sub/intro.bik", "sub\\intro.bik", "..", "x..bik", "/etc/passwd"})
        EXPECT_FALSE(isMovieFileName(bad)) << bad;
}

} // namespace
} // namespace qz::app
