#include "printout/sheet_marks.h"

#include <dmtx.h>

#include <memory>
#include <string>

namespace sumforge {
namespace {

struct EncodeRelease {
  void operator()(DmtxEncode* encode) const { dmtxEncodeDestroy(&encode); }
};

cairo_status_t draw_matrix(cairo_t* context, const LaidOutPage& page) {
  std::unique_ptr<DmtxEncode, EncodeRelease> encode(dmtxEncodeCreate());
  if (!encode) return CAIRO_STATUS_NO_MEMORY;
  std::string text = page.mark;
  if (dmtxEncodeDataMatrix(encode.get(), static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(text.data())) !=
      DmtxPass) {
    return CAIRO_STATUS_INVALID_STRING;
  }
  const int rows = encode->region.symbolRows;
  const int columns = encode->region.symbolCols;
  const double module = kMatrixSide / columns;
  const double left = (page.width - kMatrixSide) / 2;
  const double foot = page.height - kMatrixAboveFoot;
  cairo_set_source_rgb(context, 0, 0, 0);
  // The symbol's rows count up from its foot, where the finder's solid edge lies.
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if ((dmtxSymbolModuleStatus(encode->message, encode->region.sizeIdx, row, column) & DmtxModuleOnRGB) == 0) {
        continue;
      }
      cairo_rectangle(context, left + column * module, foot - (row + 1) * module, module, module);
    }
  }
  cairo_fill(context);
  return cairo_status(context);
}

void draw_corner_marks(cairo_t* context, const LaidOutPage& page) {
  const double near = kCornerMarkInset;
  const double far_x = page.width - kCornerMarkInset - kCornerMarkSide;
  const double far_y = page.height - kCornerMarkInset - kCornerMarkSide;
  cairo_set_source_rgb(context, 0, 0, 0);
  for (const auto& [x, y] : {std::pair{near, near}, std::pair{far_x, near}, std::pair{near, far_y}, std::pair{far_x, far_y}}) {
    cairo_rectangle(context, x, y, kCornerMarkSide, kCornerMarkSide);
  }
  cairo_fill(context);
}

}  // namespace

cairo_status_t draw_sheet_marks(cairo_t* context, const LaidOutPage& page) {
  if (page.mark.empty()) return CAIRO_STATUS_SUCCESS;
  draw_corner_marks(context, page);
  return draw_matrix(context, page);
}

}  // namespace sumforge
