#include "printout/practice_pages_module.h"

extern "C" __attribute__((visibility("default"))) const sumforge::PracticePagesEntry* sumforge_practice_pages_entry() {
  static constexpr sumforge::PracticePagesEntry entry{
      .build = sumforge::kPracticePagesBuild,
      .font_family = &sumforge::practice_font_family,
      .type_measure = &sumforge::practice_type_measure,
      .pdf = &sumforge::practice_pdf,
      .set_pdf = &sumforge::practice_set_pdf,
      .compact_key = &sumforge::compact_key_pdf,
      .png = &sumforge::practice_png,
      .page_count = &sumforge::practice_page_count,
      .answer_boxes = &sumforge::answer_boxes,
  };
  return &entry;
}
