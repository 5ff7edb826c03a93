// Reading the portal's colour-scheme answer in the shapes portals send it.

#include <glib.h>
#include <gtest/gtest.h>

#include "gtk/desktop_color_scheme.hpp"

namespace {

using quorvalex_platform::color_scheme_from;
using quorvalex_platform::ColorScheme;

// A new variant carries a floating reference; sinking it makes it ours, and the unref releases it
// after the scheme is read.
std::optional<ColorScheme> parsed(const char* text) {
  GVariant* value = g_variant_ref_sink(g_variant_new_parsed(text));
  auto scheme = color_scheme_from(value);
  g_variant_unref(value);
  return scheme;
}

// The same number is read bare, in one or two variants, and inside a one-element tuple.
TEST(DesktopColorScheme, ReadsTheValueThroughItsWrappings) {
  EXPECT_EQ(parsed("(<uint32 1>,)"), ColorScheme::Dark);           // ReadOne's reply
  EXPECT_EQ(parsed("(<<uint32 2>>,)"), ColorScheme::Light);        // Read's reply
  EXPECT_EQ(parsed("<uint32 0>"), ColorScheme::NoPreference);      // a SettingChanged value
  EXPECT_EQ(parsed("uint32 1"), ColorScheme::Dark);
}

// Refused are a number past 2, a signed integer, a string, a tuple of two and a null pointer.
TEST(DesktopColorScheme, RefusesOtherValues) {
  EXPECT_EQ(parsed("(<uint32 3>,)"), std::nullopt);
  EXPECT_EQ(parsed("(<int32 1>,)"), std::nullopt);
  EXPECT_EQ(parsed("(<'dark'>,)"), std::nullopt);
  EXPECT_EQ(parsed("(uint32 1, uint32 2)"), std::nullopt);
  EXPECT_EQ(color_scheme_from(nullptr), std::nullopt);
}

}  // namespace
