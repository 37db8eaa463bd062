/*
 * Puts the engine's refusal of a class set order into the words the page shows, and adds the check
 * of the paper.
 */
#include "service/worksheet_service.h"

#include "printout/page_renderer.h"

namespace sumforge {

std::optional<Refusal> page_refusal(const ClassSetOrder& order) {
  const std::optional<OrderRefusal> refused = refusal(order);
  const std::string_view field = refused ? refused->field : std::string_view();
  if (field == kFieldProgram) return Refusal{std::string(field), "Numbers: " + refused->allowed};
  if (field == kFieldOperation) return Refusal{std::string(field), "Operation: " + refused->allowed};
  // The paper is tested between the engine's fields: a wrong program or operation is reported
  // ahead of it, but a wrong paper hides a fault in the digits, places, problems or copies. It is
  // also tested when the engine refuses nothing.
  if (!paper_from_name(order.paper)) return Refusal{std::string(kFieldPaper), "Paper: letter or a4"};
  if (!refused) return std::nullopt;
  const std::string& allowed = refused->allowed;
  std::string message;
  if (field == kFieldFirstDigits) message = "Digits of the first number: " + allowed;
  if (field == kFieldSecondDigits) message = "Digits of the second number: " + allowed + " for this exercise";
  if (field == kFieldPlaces) message = "Decimal places: " + allowed + " for this exercise";
  if (field == kFieldProblems) message = "Problems: " + allowed;
  if (field == kFieldCopies) message = "Sheets: " + allowed;
  return Refusal{std::string(field), message};
}

}  // namespace sumforge
