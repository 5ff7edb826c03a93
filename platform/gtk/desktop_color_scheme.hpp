#pragma once
// The desktop's light or dark preference, read from the desktop portal's
// appearance setting and followed as it changes. It is handed to GTK as its
// prefer-dark setting, which the web view reports to the page as
// prefers-color-scheme, so the page's "system" colour mode follows it.

#include <optional>

typedef struct _GVariant GVariant;

namespace quorvalex_platform {

enum class ColorScheme { NoPreference, Dark, Light };

// The portal's value (a uint32, possibly wrapped in variants, as Read and
// ReadOne answer it); none for anything else.
std::optional<ColorScheme> color_scheme_from(GVariant* value);

// UI thread, after GTK is initialised. Without a portal nothing changes.
void follow_desktop_color_scheme();

}  // namespace quorvalex_platform
