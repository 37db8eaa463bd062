#include "printout/practice_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace sumforge {
namespace {

// The folders of kPracticeFamilies' fonts as Debian's fonts-sil-andika and fonts-dejavu-core
// install them, read from fontconfig's caches of them (kept up to date by the packages), not
// scanned; the fonts and the rules of every other package stay out.
constexpr char kConfiguration[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/andika</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

// Null when it finds none of the fonts: the system's fonts are then looked through as before.
FcConfig* own_configuration() {
  static FcConfig* const configuration = [] {
    FcConfig* made = FcConfigCreate();
    FcFontSet* fonts = nullptr;
    // Pango's font maps load fontconfig's own configuration, with every font on the computer,
    // unless one is current already; the page of progress charts finds its one family here too.
    if (FcConfigParseAndLoadFromMemory(made, reinterpret_cast<const FcChar8*>(kConfiguration), FcFalse) &&
        FcConfigBuildFonts(made) && (fonts = FcConfigGetFonts(made, FcSetSystem)) != nullptr && fonts->nfont > 0 &&
        FcConfigSetCurrent(made)) {
      return made;
    }
    FcConfigDestroy(made);
    return static_cast<FcConfig*>(nullptr);
  }();
  return configuration;
}

}  // namespace

PangoFontMap* practice_font_map() {
  // Kept by GLib for each thread, as pango keeps its own: the C++ library's thread_local would put
  // this library, loaded at run time, on thread storage that the leak checker cannot read.
  static GPrivate thread_map = G_PRIVATE_INIT(g_object_unref);
  auto* map = static_cast<PangoFontMap*>(g_private_get(&thread_map));
  if (map == nullptr) {
    FcConfig* configuration = own_configuration();
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (configuration != nullptr) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), configuration);
    g_private_set(&thread_map, map);
  }
  return map;
}

}  // namespace sumforge
