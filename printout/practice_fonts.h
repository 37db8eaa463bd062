// The fonts that practice pages are set in, found without fontconfig's scan of every font on the
// computer: its configuration holds the few font files the package depends on, made once, and
// each thread draws through a pango font map of its own on it (pango's font maps are not shared
// between threads), kept for the life of the thread.
#pragma once

#include <pango/pango.h>

namespace sumforge {

// The calling thread's font map, owned here.
PangoFontMap* practice_font_map();

}  // namespace sumforge
