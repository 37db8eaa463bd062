#include "service/marking_desk.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

extern char** environ;

namespace sumforge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkerPrefix = "sumforge mark: ";

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_private(const fs::path& file, std::string_view bytes) {
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const std::string reason = std::strerror(errno);
      ::close(descriptor);
      throw std::runtime_error("cannot write " + file.string() + ": " + reason);
    }
    written += static_cast<std::size_t>(count);
  }
  if (::close(descriptor) != 0) throw std::runtime_error("cannot write " + file.string());
}

// A folder of this user's alone (mode 0700), named by mkdtemp.
fs::path private_folder() {
  std::string pattern = (fs::temp_directory_path() / "sumforge-marks-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder for the scans: " + std::string(std::strerror(errno)));
  }
  return pattern;
}

std::string new_token() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char text[2 * sizeof bytes + 1];
  sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
  return text;
}

// What the marker said, without its name before it.
std::string marker_words(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.starts_with(kMarkerPrefix)) text.erase(0, kMarkerPrefix.size());
  return text;
}

ScanMarking marking_of(const nlohmann::json& summary) {
  ScanMarking marking;
  for (const nlohmann::json& page : summary.at("pages")) {
    marking.pages.push_back("page " + std::to_string(page.at("file_page").get<int>()) + ": " +
                            page.at("finding").get<std::string>());
  }
  for (const nlohmann::json& sheet : summary.at("sheets")) {
    marking.sheets.push_back({sheet.at("code"), sheet.at("class"), sheet.at("pupil"), sheet.at("problems"),
                              sheet.at("pages"), sheet.at("pages_scanned"), sheet.at("right"), sheet.at("wrong"),
                              sheet.at("unsure")});
  }
  for (const nlohmann::json& problem : summary.at("problems")) {
    marking.problems.push_back({problem.at("code"), problem.at("problem"), problem.at("key"), problem.at("read"),
                                problem.at("verdict"), problem.at("crops").get<std::vector<std::string>>()});
  }
  return marking;
}

}  // namespace

std::optional<fs::path> marker_program() {
  std::error_code failure;
  const fs::path self = fs::read_symlink("/proc/self/exe", failure);
  if (failure) return std::nullopt;
  for (const fs::path& marker :
       {self.parent_path() / "sumforge-mark", self.parent_path() / ".." / "libexec" / "sumforge" / "sumforge-mark"}) {
    if (::access(marker.c_str(), X_OK) == 0) return marker;
  }
  return std::nullopt;
}

MarkerProgramDesk::~MarkerProgramDesk() {
  std::error_code ignored;
  for (const auto& [token, held] : held_) fs::remove_all(held.folder, ignored);
}

MarkerProgramDesk::Run MarkerProgramDesk::run_marker(const fs::path& folder,
                                                     const std::vector<std::string>& arguments) {
  const std::optional<fs::path> journal = journal_file(setting_);
  if (!journal) throw std::runtime_error("the journal is off: marking needs its sheets");
  if (!marker_) throw std::runtime_error("sumforge-mark is not installed beside sumforge");
  // The marker reads the journal this server writes, whatever the environment it was started in.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("SUMFORGE_JOURNAL=")) environment.emplace_back(*entry);
  }
  environment.push_back("SUMFORGE_JOURNAL=" + journal->string());
  std::vector<char*> environment_pointers;
  for (std::string& entry : environment) environment_pointers.push_back(entry.data());
  environment_pointers.push_back(nullptr);
  const std::string program = marker_->string();
  std::vector<std::string> words = arguments;
  std::vector<char*> argument_pointers = {const_cast<char*>(program.c_str())};
  for (std::string& word : words) argument_pointers.push_back(word.data());
  argument_pointers.push_back(nullptr);

  const fs::path errors = folder / "errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The folder is the server's own (mkdtemp, 0700); a link there is still not followed.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  pid_t child = 0;
  const int started =
      ::posix_spawn(&child, program.c_str(), &actions, nullptr, argument_pointers.data(), environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(started));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program + ": " + std::strerror(errno));
  }
  Run run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, marker_words(read_whole(errors))};
  std::error_code ignored;
  fs::remove(errors, ignored);
  return run;
}

std::variant<std::string, MarkingRefusal> MarkerProgramDesk::propose(std::string_view pdf, const Viewer& viewer) {
  const fs::path folder = private_folder();
  try {
    const fs::path scans = folder / "scans.pdf";
    const fs::path summary = folder / "summary.json";
    write_private(scans, pdf);
    std::vector<std::string> arguments = {"--proposal", (folder / "proposal").string(), "--summary", summary.string()};
    // As one word: a name that begins with a dash is no option of the marker's.
    arguments.push_back("--teacher=" + viewer.value_or(""));
    arguments.push_back(scans.string());
    const Run run = run_marker(folder, arguments);
    std::error_code ignored;
    fs::remove(scans, ignored);
    if (run.status == 2) {
      fs::remove_all(folder, ignored);
      return MarkingRefusal{run.errors};
    }
    if (run.status != 0) throw std::runtime_error("marking the scans failed: " + run.errors);
    ScanMarking marking = marking_of(nlohmann::json::parse(read_whole(summary)));
    fs::remove(summary, ignored);
    if (marking.sheets.empty()) {
      fs::remove_all(folder, ignored);
      return MarkingRefusal{"no sheet was found to mark in these scans"};
    }
    const std::string token = new_token();
    const std::lock_guard lock(mutex_);
    if (held_.size() >= kMostHeld) {
      auto oldest = std::min_element(held_.begin(), held_.end(),
                                     [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
      fs::remove_all(oldest->second.folder, ignored);
      held_.erase(oldest);
    }
    held_.emplace(token, Held{viewer, folder, std::move(marking), ++proposals_});
    return token;
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    throw;
  }
}

std::optional<ScanMarking> MarkerProgramDesk::proposal(const std::string& token, const Viewer& viewer) {
  const std::lock_guard lock(mutex_);
  const auto found = held_.find(token);
  if (found == held_.end() || found->second.viewer != viewer) return std::nullopt;
  return found->second.marking;
}

std::optional<MarkingRefusal> MarkerProgramDesk::confirm(const std::string& token, const Viewer& viewer,
                                                         const std::vector<ScanDecision>& decisions) {
  fs::path folder;
  {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(token);
    if (found == held_.end() || found->second.viewer != viewer) {
      return MarkingRefusal{"these marks are no longer held here: send the scans again"};
    }
    folder = found->second.folder;
  }
  std::vector<std::string> arguments = {"--proposal", (folder / "proposal").string(), "--confirm"};
  for (const ScanDecision& decision : decisions) {
    arguments.push_back(decision.right ? "--right" : "--wrong");
    arguments.push_back(decision.code + "/" + std::to_string(decision.problem));
  }
  const Run run = run_marker(folder, arguments);
  if (run.status == 2) return MarkingRefusal{run.errors};
  if (run.status != 0) throw std::runtime_error("saving the marks failed: " + run.errors);
  const std::lock_guard lock(mutex_);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  held_.erase(token);
  return std::nullopt;
}

}  // namespace sumforge
