#include "serve/testing/fake_worksheet_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <numeric>
#include <stdexcept>

#include "printout/page_renderer.h"
#include "printout/printer_stream.h"

namespace sumforge::testing {
namespace {

constexpr int kProblemsOnAWorksheetPage = 12;
constexpr int kProblemsOnAKeyPage = 36;

std::string operation_name(const std::string& operation) {
  if (operation == "add") return "ADDITION";
  if (operation == "subtract") return "SUBTRACTION";
  if (operation == "multiply") return "MULTIPLICATION";
  return "DIVISION";
}

std::string caption(const MakeRequest& request) {
  const std::string name = operation_name(request.operation);
  return request.program == "whole" ? "WHOLE NUMBER " + name : name + " OF DECIMALS";
}

// Pages of one part of a set, each with its heading, the sheet number and the owner heading; the
// printer takes printable ASCII, so other bytes become '?'.
std::string part_stream(const std::string& heading, int sheet_number, const std::string& owner, int pages) {
  std::string printable = owner;
  for (char& c : printable) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  std::string stream;
  for (int page = 1; page <= pages; ++page) {
    stream += "\r\n" + printable + "\r\n";
    stream += heading + "    SHEET # " + std::to_string(sheet_number) + "\r\n";
    stream += "PAGE " + std::to_string(page) + " OF " + std::to_string(pages) + "\r\n\f";
  }
  return stream;
}

std::string now_text() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

FakeWorksheetService::FakeWorksheetService() : random_(std::random_device{}()) {}

MakeRequest FakeWorksheetService::defaults() {
  MakeRequest request;
  request.owner_heading = kFakeOwnerHeading;
  return request;
}

std::optional<Refusal> FakeWorksheetService::check(const MakeRequest& request) const {
  const bool decimals = request.program == "decimals";
  if (!decimals && request.program != "whole") return Refusal{std::string(kFieldProgram), "Numbers: whole or decimals"};
  if (request.operation != "add" && request.operation != "subtract" && request.operation != "multiply" &&
      request.operation != "divide") {
    return Refusal{std::string(kFieldOperation), "Operation: add, subtract, multiply or divide"};
  }
  auto outside = [](int value, int low, int high) { return value < low || value > high; };
  if (outside(request.first_digits, 2, 4)) {
    return Refusal{std::string(kFieldFirstDigits),
                   "Digits of the first number: 2 to 4, not " + std::to_string(request.first_digits)};
  }
  const bool fewer_second_digits = decimals && (request.operation == "multiply" || request.operation == "divide");
  const int second_most = request.first_digits - (fewer_second_digits ? 1 : 0);
  if (outside(request.second_digits, 1, second_most)) {
    return Refusal{std::string(kFieldSecondDigits), "Digits of the second number: 1 to " + std::to_string(second_most) +
                                                        " for this exercise, not " +
                                                        std::to_string(request.second_digits)};
  }
  if (decimals) {
    const int most = request.operation == "divide"     ? 2
                     : request.operation == "multiply" ? 3
                     : request.first_digits == 2       ? 3
                                                       : 2;
    if (outside(request.decimal_places, 1, most)) {
      return Refusal{std::string(kFieldPlaces), "Decimal places: 1 to " + std::to_string(most) +
                                                    " for this exercise, not " +
                                                    std::to_string(request.decimal_places)};
    }
  } else if (request.decimal_places != 0) {
    return Refusal{std::string(kFieldPlaces), "Decimal places: for decimals only"};
  }
  if (outside(request.problems, 3, 99) || request.problems % 3 != 0) {
    return Refusal{std::string(kFieldProblems),
                   "Problems: a multiple of 3 from 3 to 99, not " + std::to_string(request.problems)};
  }
  if (outside(request.copies, 1, 500)) {
    return Refusal{std::string(kFieldCopies), "Sheets: 1 to 500, not " + std::to_string(request.copies)};
  }
  if (!paper_from_name(request.paper)) return Refusal{std::string(kFieldPaper), "Paper: letter or a4"};
  return std::nullopt;
}

MadeSet FakeWorksheetService::make(const MakeRequest& request, const std::string& teacher) {
  ++makes_;
  if (while_making) while_making();
  if (make_fault) throw std::runtime_error(*make_fault);
  const int worksheet_pages = (request.problems + kProblemsOnAWorksheetPage - 1) / kProblemsOnAWorksheetPage;
  const int key_pages = (request.problems + kProblemsOnAKeyPage - 1) / kProblemsOnAKeyPage;

  std::vector<JournaledSet> sets;
  {
    std::lock_guard lock(journal_mutex_);
    std::vector<int> numbers(1000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random_);
    for (int copy = 0; copy < request.copies; ++copy) {
      JournaledSet set;
      set.entry = {static_cast<long>(journal_.size() + sets.size() + 1),
                   now_text(),
                   request.program + " " + request.operation,
                   request.first_digits,
                   request.second_digits,
                   request.decimal_places,
                   request.problems,
                   numbers[static_cast<std::size_t>(copy)]};
      set.worksheet_stream = part_stream("MATH WORKSHEET - " + caption(request), set.entry.sheet_number,
                                         request.owner_heading, worksheet_pages);
      if (!keys_unprinted) {
        set.key_stream =
            part_stream("ANSWER KEY - " + caption(request), set.entry.sheet_number, request.owner_heading, key_pages);
      }
      set.paper = request.paper;
      set.teacher = teacher;
      sets.push_back(set);
    }
    journal_.insert(journal_.end(), sets.begin(), sets.end());
  }
  MadeSet made;
  std::string worksheets;
  std::string keys;
  for (const JournaledSet& set : sets) {
    worksheets += set.worksheet_stream;
    keys += set.key_stream;
    made.sheet_numbers.push_back(set.entry.sheet_number);
  }
  made.pupils_pdf = render(worksheets, request.paper);
  if (!keys.empty()) made.keys_pdf = render(keys, request.paper);
  return made;
}

std::vector<RecentSet> FakeWorksheetService::sets(const SetQuery& query) {
  std::lock_guard lock(journal_mutex_);
  std::vector<RecentSet> entries;
  std::size_t passed = 0;
  for (auto set = journal_.rbegin(); set != journal_.rend() && entries.size() < query.count; ++set) {
    if (query.teacher && set->teacher != *query.teacher) continue;
    if (query.sheet && set->entry.sheet_number != *query.sheet) continue;
    if (passed++ < query.offset) continue;
    entries.push_back(set->entry);
  }
  return entries;
}

Reprinted FakeWorksheetService::reprint(long id, bool key, const Viewer& viewer) {
  JournaledSet set;
  {
    std::lock_guard lock(journal_mutex_);
    if (id < 1 || id > static_cast<long>(journal_.size())) return {};
    set = journal_[static_cast<std::size_t>(id - 1)];
  }
  if (viewer && set.teacher != *viewer) return {};
  const std::string& stream = key ? set.key_stream : set.worksheet_stream;
  if (stream.empty()) return {Reprinted::Outcome::not_printed, "", set.entry.sheet_number};
  return {Reprinted::Outcome::done, render(stream, set.paper), set.entry.sheet_number};
}

bool FakeWorksheetService::has_teachers() {
  std::lock_guard lock(journal_mutex_);
  return !accounts_.empty();
}

std::optional<std::string> FakeWorksheetService::sign_in(const std::string& teacher, const std::string& password) {
  std::lock_guard lock(journal_mutex_);
  auto account = accounts_.find(teacher);
  if (account == accounts_.end() || account->second.password != password) return std::nullopt;
  return account->second.stamp;
}

std::optional<std::string> FakeWorksheetService::teacher_stamp(const std::string& teacher) {
  std::lock_guard lock(journal_mutex_);
  auto account = accounts_.find(teacher);
  if (account == accounts_.end()) return std::nullopt;
  return account->second.stamp;
}

void FakeWorksheetService::add_teacher(const std::string& name, const std::string& password) {
  std::lock_guard lock(journal_mutex_);
  accounts_[name] = {password, "stamp " + std::to_string(++stamps_)};
}

void FakeWorksheetService::remove_teacher(const std::string& name) {
  std::lock_guard lock(journal_mutex_);
  accounts_.erase(name);
}

std::string FakeWorksheetService::render(const std::string& stream, const std::string& paper) {
  std::string pdf;
  std::string error;
  if (render_pdf_to_memory(parse_printer_stream(stream), *paper_from_name(paper), pdf, error) != RenderStatus::written) {
    throw std::runtime_error("cannot render the fake's PDF: " + error);
  }
  return pdf;
}

}  // namespace sumforge::testing
