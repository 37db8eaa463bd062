/*
 * Makes worksheet sets and their answer keys as PDFs held in memory, journals them, and lists,
 * reprints and signs teachers in from the files kept on disk. A request becomes a ClassSetOrder,
 * then sheets, then two printer streams, then two PDFs; a reprint starts from the journaled bytes
 * and joins that path at the PDF step. The check and the making build their order with the same
 * function, but only the check refuses bad names, so it has to come first. Two mutexes guard what
 * request threads share: the journal connection used for writing and the error stream.
 */
#include "command/engine_service.h"

#include <algorithm>

#include "command/class_set.h"
#include "command/command_support.h"
#include "command/printed_part.h"
#include "journal/teacher_accounts.h"
#include "printout/page_renderer.h"
#include "printout/printer_stream.h"
#include "runtime/cp437.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

constexpr char kDestination[] = "sumforge serve";

// The order a request asks for, made with the clock's seed as the programs make their sets.
ClassSetOrder order_of(const MakeRequest& request) {
  // Teacher and seed are left for make to fill in; check judges the order without them.
  ClassSetOrder order;
  order.decimals = request.program == "decimals";
  // The fallback to add is there only to yield a value: check turns an unknown operation away
  // before it builds an order.
  order.parameters.operation = frame::named_operation(request.operation).value_or(frame::Operation::add);
  order.parameters.first_digits = request.first_digits;
  order.parameters.second_digits = request.second_digits;
  // Whole-number sets get 0 places whatever the request carries, so a request for "whole" with 2
  // places is judged and made with 0.
  order.parameters.decimal_places = order.decimals ? request.decimal_places : 0;
  order.parameters.problem_count = request.problems;
  order.copies = request.copies;
  order.owner_heading = text_to_cp437(request.owner_heading);
  return order;
}

// Renders one printer stream. An unknown paper name falls back to letter, and only a failed status
// throws; any other status still returns the PDF.
std::string pdf_of(const std::string& stream, const std::string& paper, const std::string& title) {
  std::string pdf;
  std::string error;
  const RenderStatus status =
      render_pdf_to_memory(parse_printer_stream(stream), paper_from_name(paper).value_or(Paper::letter), pdf, error,
                           {title});
  if (status == RenderStatus::failed) throw RuntimeFault("the PDF could not be made: " + error);
  return pdf;
}

// "whole" or "decimals" and the operation, as the form names them.
std::string exercise_of(const PrintedSet& set) {
  // Anything but exactly "WHOLE" counts as decimals, so "WHOLE" with "add" gives "whole add".
  return (set.program == "WHOLE" ? "whole " : "decimals ") + set.operation;
}

}  // namespace

MakeRequest EngineWorksheetService::defaults() {
  MakeRequest request;
  // A heading that can't be read is reported and the request keeps its initial one, so the form
  // can still open.
  try {
    request.owner_heading = cp437_to_utf8(owner_heading_here());
  } catch (const RuntimeFault& fault) {
    report(std::string("CDE.DAT: ") + fault.what());
  }
  if (std::optional<std::string> paper = context_.setting("SUMFORGE_PAPER")) {
    // Stores one of the two names the form uses, however the setting spelled it; an unrecognised
    // setting leaves the initial paper in place.
    if (std::optional<Paper> named = paper_from_name(*paper)) request.paper = *named == Paper::a4 ? "a4" : "letter";
  }
  return request;
}

// Returns the first refusal found, or nullopt when the request may be made. The names are tested
// before the order is built because order_of hides bad ones: an unknown program would pass as
// whole, an unknown operation as add.
std::optional<Refusal> EngineWorksheetService::check(const MakeRequest& request) const {
  if (request.program != "whole" && request.program != "decimals") {
    return Refusal{std::string(kFieldProgram), "Numbers: whole or decimals"};
  }
  if (!frame::named_operation(request.operation)) {
    return Refusal{std::string(kFieldOperation), "Operation: add, subtract, multiply or divide"};
  }
  if (!paper_from_name(request.paper)) return Refusal{std::string(kFieldPaper), "Paper: letter or a4"};
  const ClassSetOrder order = order_of(request);
  const std::optional<OrderRefusal> refused = refusal(order);
  if (!refused) return std::nullopt;
  switch (refused->field) {
    case OrderField::first_digits:
      return Refusal{std::string(kFieldFirstDigits), "Digits of the first number: " + refused->allowed};
    case OrderField::second_digits:
      return Refusal{std::string(kFieldSecondDigits),
                     "Digits of the second number: " + refused->allowed + " for this exercise"};
    case OrderField::decimal_places:
      return Refusal{std::string(kFieldPlaces), "Decimal places: " + refused->allowed + " for this exercise"};
    case OrderField::problem_count:
      return Refusal{std::string(kFieldProblems), "Problems: " + refused->allowed};
    case OrderField::copies:
      return Refusal{std::string(kFieldCopies), "Sheets: " + refused->allowed};
  }
  return std::nullopt;
}

MadeSet EngineWorksheetService::make(const MakeRequest& request, const std::string& teacher) {
  ClassSetOrder order = order_of(request);
  order.teacher = teacher;
  order.seed = clock_seed();
  const std::vector<ClassSetSheet> sheets = make_class_set(order);
  const ClassSetStreams streams = class_set_streams(sheets, true);
  MadeSet made;
  // Both PDFs are rendered before the journal is touched, so a rendering fault leaves no entry for
  // sheets nobody received.
  made.pupils_pdf = pdf_of(streams.worksheets, request.paper, class_set_title(order, sheets));
  made.keys_pdf = pdf_of(streams.keys, request.paper, class_set_title(order, sheets, "ANSWER KEY"));
  for (const ClassSetSheet& sheet : sheets) made.sheet_numbers.push_back(sheet.set.sheet_number);
  try {
    if (std::optional<std::filesystem::path> file = journal_file(context_)) {
      // One connection for the server's writes, opened once and taken in turn: SQLite's wait for a
      // busy file sleeps in steps far longer than a write takes, and opening checks the file anew.
      std::lock_guard lock(journal_mutex_);
      // If opening throws, journal_ stays null and the next call tries again.
      if (!journal_) journal_ = std::make_unique<Journal>(*file);
      try {
        journal_class_set(*journal_, order, sheets, kDestination);
      } catch (const JournalError&) {
        // Drops the connection after a failed write so that the next make opens a new one. The
        // rethrow releases journal_mutex_ before the outer handler reports, so the two mutexes are
        // not held together.
        journal_.reset();
        throw;
      }
    }
  } catch (const JournalError& fault) {
    // The sheets are made all the same; the journal's fault goes to the server's log.
    report(std::string("the sets are made but not in the journal: ") + fault.what());
  }
  return made;
}

std::vector<RecentSet> EngineWorksheetService::sets(const SetQuery& query) {
  std::vector<RecentSet> listed;
  try {
    std::optional<std::filesystem::path> file = journal_file(context_);
    if (!file) return listed;
    // Reading uses a connection of its own and does not take journal_mutex_, so a listing does not
    // queue behind make.
    Journal journal(*file);
    JournalFilter filter;
    filter.sheet = query.sheet;
    filter.last = query.count;
    filter.teacher = query.teacher;
    filter.offset = query.offset;
    filter.newest_first = true;
    for (const JournalEntry& entry : journal.list(filter)) {
      const PrintedSet& set = entry.set;
      listed.push_back({static_cast<long>(entry.id), local_date_time(set.time), exercise_of(set), set.first_digits,
                        set.second_digits, set.places, set.problems, set.sheet});
    }
  } catch (const JournalError& fault) {
    // The form still serves; the list stays empty until the journal can be read.
    report(fault.what());
  }
  return listed;
}

// An empty result stands for no journal, an unknown id or another teacher's set; an empty viewer
// skips the teacher test. Journal faults are not caught here and reach the caller.
Reprinted EngineWorksheetService::reprint(long id, bool key, const Viewer& viewer) {
  std::optional<std::filesystem::path> file = journal_file(context_);
  if (!file) return {};
  Journal journal(*file);
  std::optional<JournalEntry> entry = journal.get(id);
  // Another teacher's set is as unknown as one never made.
  if (!entry || (viewer && entry->set.teacher != *viewer)) return {};
  const PrintedSet& set = entry->set;
  // key_offset splits the stored bytes: the worksheet lies before it, the key from it onwards.
  // With 1000 bytes, an offset of 600 means both were printed, 1000 means no key, and 0 means no
  // worksheet.
  if (key ? set.key_offset >= set.printed.size() : set.key_offset == 0) {
    return {Reprinted::Outcome::not_printed, "", set.sheet};
  }
  const std::string bytes =
      printed_part(set.printed, set.key_offset, key ? SetPart::key : SetPart::worksheet, Pitch::pica);
  std::string title;
  const frame::WorksheetProgram* program = worksheet_program_named(set.program);
  const std::optional<frame::Operation> operation = frame::named_operation(set.operation);
  // A stored program or operation name that is no longer recognised costs only the title; the PDF
  // is still made.
  if (program && operation) {
    const int sheet[] = {set.sheet};
    title = frame::document_title(*program, *operation, sheet, key ? "ANSWER KEY" : "");
  }
  // The paper follows the present setting, not the journal entry, with letter when it is unset or
  // unrecognised.
  std::optional<std::string> paper = context_.setting("SUMFORGE_PAPER");
  return {Reprinted::Outcome::done, pdf_of(bytes, paper && paper_from_name(*paper) ? *paper : "letter", title),
          set.sheet};
}

// The accounts file is located from the journal's path, so with no journal there are no teachers
// either.
std::optional<std::filesystem::path> EngineWorksheetService::teachers_file() {
  std::optional<std::filesystem::path> journal = journal_file(context_);
  if (!journal) return std::nullopt;
  return teachers_file_beside(*journal);
}

bool EngineWorksheetService::has_teachers() {
  std::optional<std::filesystem::path> file = teachers_file();
  // Presence is tested first because the accounts are then opened as an existing file.
  if (!file || !TeacherAccounts::present(*file)) return false;
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing).any();
}

std::optional<std::string> EngineWorksheetService::sign_in(const std::string& teacher, const std::string& password) {
  std::optional<std::filesystem::path> file = teachers_file();
  if (!file || !TeacherAccounts::present(*file)) return std::nullopt;
  // The accounts are opened afresh on each call, so no state is shared between request threads
  // here. A missing file gives nullopt, as a refusal from check_password would.
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing).check_password(teacher, password);
}

std::optional<std::string> EngineWorksheetService::teacher_stamp(const std::string& teacher) {
  std::optional<std::filesystem::path> file = teachers_file();
  if (!file || !TeacherAccounts::present(*file)) return std::nullopt;
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing).stamp(teacher);
}

void EngineWorksheetService::report(const std::string& line) {
  // Keeps lines from different request threads from mixing; endl flushes each one at once.
  std::lock_guard lock(errors_mutex_);
  context_.errors << "sumforge serve: " << line << std::endl;
}

}  // namespace sumforge
