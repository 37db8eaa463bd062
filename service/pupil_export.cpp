#include "service/pupil_export.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "service/png_address.h"

namespace sumforge {
namespace {

// In UTC, as ISO 8601 writes it: a family reads it wherever they live.
std::string utc_time(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

nlohmann::ordered_json score_json(const std::optional<Score>& score) {
  if (!score) return nullptr;
  nlohmann::ordered_json json = {{"correct", score->correct}};
  json["seconds"] = score->seconds ? nlohmann::ordered_json(*score->seconds) : nlohmann::ordered_json(nullptr);
  json["done_on"] = score->done_on;
  json["entered_at"] = utc_time(score->entered_at);
  return json;
}

// What the pupil typed on a screen, each try.
nlohmann::ordered_json submissions_json(const std::vector<Submission>& submissions) {
  nlohmann::ordered_json tries = nlohmann::ordered_json::array();
  for (const Submission& submission : submissions) {
    nlohmann::ordered_json answers = nlohmann::ordered_json::array();
    for (const TypedAnswer& typed : submission.answers) {
      answers.push_back({{"answer", typed.answer}, {"remainder", typed.remainder}, {"right", typed.right}});
    }
    tries.push_back({{"attempt", submission.attempt},
                     {"submitted_at", utc_time(submission.submitted_at)},
                     {"correct", submission.correct},
                     {"answers", std::move(answers)}});
  }
  return tries;
}

// The digits the pupil wrote on paper, as scanned: the pictures themselves, since they are her
// handwriting, and a family asking for what is kept of their child is owed a copy of it.
nlohmann::ordered_json handwriting_json(const std::vector<WrittenDigit>& digits) {
  nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
  for (const WrittenDigit& digit : digits) {
    boxes.push_back({{"problem", digit.problem},
                     {"box", digit.box},
                     {"digit", digit.digit},
                     {"picture", png_data_address(digit.picture)}});
  }
  return boxes;
}

}  // namespace

std::string pupil_export_json(const PupilRecord& record) {
  nlohmann::ordered_json pupil = {{"name", record.pupil.name},
                                  {"tier", record.pupil.tier},
                                  {"print", record.pupil.large_print ? "large" : "normal"},
                                  {"notes", record.pupil.notes}};
  pupil["number"] = record.number ? nlohmann::ordered_json(*record.number) : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json sheets = nlohmann::ordered_json::array();
  for (const PupilSetKept& kept : record.sets) {
    const PrintedSet& set = kept.entry.set;
    nlohmann::ordered_json sheet = {{"set", kept.entry.id},
                                    {"sheet", set.sheet},
                                    {"made_at", utc_time(set.time)},
                                    {"program", set.program},
                                    {"operation", operation_name(set.parameters.operation)},
                                    {"problems", set.parameters.problem_count}};
    sheet["description"] =
        set.practice ? nlohmann::ordered_json(set.practice->description) : nlohmann::ordered_json(nullptr);
    sheet["score"] = score_json(kept.score);
    sheet["answered"] = submissions_json(kept.submissions);
    sheet["handwriting"] = handwriting_json(kept.handwriting);
    sheets.push_back(std::move(sheet));
  }
  const nlohmann::ordered_json json = {{"format", 1},
                                       {"class", record.class_name},
                                       {"teacher", record.teacher},
                                       {"pupil", std::move(pupil)},
                                       {"sheets", std::move(sheets)}};
  // Bytes that are not UTF-8 (no name the lists keep has them) are written as U+FFFD.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace sumforge
