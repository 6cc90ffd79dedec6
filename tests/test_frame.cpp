#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

TEST(Frame, OpensOnARecognisedGameWithTheCacheMenu)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    EXPECT_EQ(form->windowTitle().toStdString(), "Grimmerdeep Retail Quarnel");
    EXPECT_TRUE(form->MenuCache->menuAction()->isVisible());
    EXPECT_FALSE(form->MenuMaps->menuAction()->isVisible());
}
