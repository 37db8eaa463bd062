#include "service/marking_store.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "runtime/file_writer.h"

namespace sumforge {
namespace {

using nlohmann::json;

constexpr int kProposalVersion = 1;

json::binary_t binary(const std::string& bytes) { return json::binary_t(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

std::string text_of(const json& value) {
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

std::string_view finding_name(PageFinding finding) {
  switch (finding) {
    case PageFinding::marked: return "marked";
    case PageFinding::no_code: return "no_code";
    case PageFinding::unknown_code: return "unknown_code";
    case PageFinding::not_practice: return "not_practice";
    case PageFinding::no_such_page: return "no_such_page";
    case PageFinding::no_marks: return "no_marks";
    case PageFinding::scanned_twice: return "scanned_twice";
  }
  return "no_code";
}

PageFinding finding_of(const std::string& name) {
  for (PageFinding finding : {PageFinding::marked, PageFinding::no_code, PageFinding::unknown_code, PageFinding::not_practice,
                              PageFinding::no_such_page, PageFinding::no_marks, PageFinding::scanned_twice}) {
    if (finding_name(finding) == name) return finding;
  }
  throw ProposalFault("unknown page finding " + name);
}

scan::Verdict verdict_of(const std::string& name) {
  for (scan::Verdict verdict : {scan::Verdict::right, scan::Verdict::wrong, scan::Verdict::unsure}) {
    if (scan::verdict_name(verdict) == name) return verdict;
  }
  throw ProposalFault("unknown verdict " + name);
}

json pupil_json(const std::optional<PupilLink>& pupil) {
  if (!pupil) return nullptr;
  return {{"set", pupil->set_id}, {"class", pupil->class_name}, {"pupil", pupil->pupil}, {"on_sheet", pupil->on_sheet}};
}

std::optional<PupilLink> pupil_of(const json& value) {
  if (value.is_null()) return std::nullopt;
  return PupilLink{value.at("set").get<std::int64_t>(), value.at("class").get<std::string>(),
                   value.at("pupil").get<std::string>(), value.at("on_sheet").get<std::string>()};
}

json proposal_json(const MarkingProposal& proposal) {
  json pages = json::array(), problems = json::array(), sheets = json::array();
  for (const PageReport& page : proposal.pages) {
    pages.push_back({{"file", page.file},
                     {"page", page.page},
                     {"finding", finding_name(page.finding)},
                     {"code", page.sheet ? json(page.sheet->code) : json(nullptr)},
                     {"sheet_page", page.sheet ? page.sheet->page : 0},
                     {"upside_down", page.upside_down}});
  }
  for (const ProposedMark& mark : proposal.problems) {
    json crops = json::array();
    for (const std::string& crop : mark.crops) crops.push_back(binary(crop));
    problems.push_back({{"code", mark.code},
                        {"set", mark.set_id},
                        {"problem", mark.problem},
                        {"key", mark.key},
                        {"read", mark.mark.read},
                        {"verdict", scan::verdict_name(mark.mark.verdict)},
                        {"confidence", mark.mark.confidence},
                        {"crops", crops}});
  }
  for (const SheetSummary& sheet : proposal.sheets) {
    sheets.push_back({{"code", sheet.code}, {"set", sheet.set_id}, {"pupil", pupil_json(sheet.pupil)},
                      {"problems", sheet.problems}, {"pages", sheet.pages}, {"pages_scanned", sheet.pages_scanned},
                      {"right", sheet.right}, {"wrong", sheet.wrong}, {"unsure", sheet.unsure}});
  }
  return {{"version", kProposalVersion}, {"pages", pages}, {"problems", problems}, {"sheets", sheets}};
}

MarkingProposal proposal_of(const json& value) {
  if (value.at("version").get<int>() != kProposalVersion) throw ProposalFault("made by another version of Sumforge");
  MarkingProposal proposal;
  for (const json& page : value.at("pages")) {
    PageReport report{page.at("file").get<std::string>(), page.at("page").get<int>(),
                      finding_of(page.at("finding").get<std::string>()), std::nullopt, page.at("upside_down").get<bool>()};
    if (!page.at("code").is_null()) report.sheet = scan::SheetPage{page.at("code").get<std::string>(), page.at("sheet_page").get<int>()};
    proposal.pages.push_back(std::move(report));
  }
  for (const json& problem : value.at("problems")) {
    ProposedMark mark{problem.at("code").get<std::string>(), problem.at("set").get<std::int64_t>(),
                      problem.at("problem").get<int>(), problem.at("key").get<std::string>(),
                      scan::ProblemMark{problem.at("read").get<std::string>(), verdict_of(problem.at("verdict").get<std::string>()),
                                        problem.at("confidence").get<double>()},
                      {}};
    for (const json& crop : problem.at("crops")) mark.crops.push_back(text_of(crop));
    proposal.problems.push_back(std::move(mark));
  }
  for (const json& sheet : value.at("sheets")) {
    proposal.sheets.push_back({sheet.at("code").get<std::string>(), sheet.at("set").get<std::int64_t>(),
                               pupil_of(sheet.at("pupil")), sheet.at("problems").get<int>(), sheet.at("pages").get<int>(),
                               sheet.at("pages_scanned").get<int>(), sheet.at("right").get<int>(),
                               sheet.at("wrong").get<int>(), sheet.at("unsure").get<int>()});
  }
  return proposal;
}

}  // namespace

std::filesystem::path proposal_file(const std::filesystem::path& journal) {
  return journal.parent_path() / (journal.filename().string() + ".marks-proposed");
}

void save_proposal(const std::filesystem::path& file, const MarkingProposal& proposal) {
  const std::vector<std::uint8_t> bytes = json::to_cbor(proposal_json(proposal));
  try {
    const WriteFolder folder(file.parent_path(), file.string());
    FileWriter writer(folder, file.filename().string(), ExistingFile::replaced);
    // Pupils' answers as scanned: made private before a byte is written, and put in place whole.
    if (::fchmod(writer.fd(), S_IRUSR | S_IWUSR) != 0) throw FileFault(file.string(), "cannot make it private");
    writer.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    writer.flush();
    writer.commit();
  } catch (const FileFault& fault) {
    throw ProposalFault("cannot write " + fault.file() + ": " + fault.reason());
  }
}

std::optional<MarkingProposal> load_proposal(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  try {
    return proposal_of(json::from_cbor(bytes));
  } catch (const json::exception& failure) {
    throw ProposalFault(file.string() + " is damaged: " + failure.what());
  }
}

}  // namespace sumforge
