// fill_scans SHEETS.pdf DUMP.json DIGITS.png SEED OUT.pdf TRUTH.json: a class's sheets (as
// `sumforge make --class ... --dump` made them) filled in with the held-out handwritten digits and
// scanned as one shuffled PDF, a page in three head down. Each problem is answered right, wrong,
// not at all or with a digit too many, at random; TRUTH.json says which were right:
// [{"code": "K7QF3M", "problem": 1, "right": true}, ...].
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>
#include <vector>

#include "scan/page_marks.h"
#include "scan/testing/synthetic_scans.h"

namespace {

using nlohmann::json;
using namespace sumforge::scan;

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string digits_of(const std::string& number) {
  std::string digits;
  for (char symbol : number) {
    if (symbol >= '0' && symbol <= '9') digits += symbol;
  }
  return digits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: fill_scans SHEETS.pdf DUMP.json DIGITS.png SEED OUT.pdf TRUTH.json\n";
    return 2;
  }
  try {
    const std::vector<cv::Mat> pages = testing::drawn_pages(file_bytes(argv[1]));
    const json dump = json::parse(file_bytes(argv[2]));
    const testing::Handwriting hand(read_digit_samples(argv[3]).held_out);
    std::mt19937 random(static_cast<std::uint32_t>(std::stoul(argv[4])));
    std::map<std::string, const json*> sheets;
    for (const json& sheet : dump) sheets[sheet.at("code").get<std::string>()] = &sheet;
    json truth = json::array();
    std::vector<std::vector<unsigned char>> scans;
    for (const cv::Mat& drawn : pages) {
      cv::Mat page = drawn.clone();
      const std::optional<SheetPage> identity = identify_page(page).sheet;
      if (!identity || !sheets.contains(identity->code)) throw std::runtime_error("a page of the sheets has no code of the dump");
      int number = 0;
      for (const json& problem : sheets[identity->code]->at("problems")) {
        ++number;
        const json& boxes = problem.at("boxes");
        if (boxes.empty() || boxes.front().at("page").get<int>() != identity->page) continue;
        std::string key = digits_of(problem.at("answer").get<std::string>());
        if (problem.at("remainder").is_string()) key += digits_of(problem.at("remainder").get<std::string>());
        std::vector<BoxArea> areas;
        const json& first = boxes.front();
        areas.push_back({first.at("x").get<double>() - first.at("w").get<double>(), first.at("y").get<double>(),
                         first.at("w").get<double>(), first.at("h").get<double>()});
        for (const json& box : boxes) {
          areas.push_back({box.at("x").get<double>(), box.at("y").get<double>(), box.at("w").get<double>(), box.at("h").get<double>()});
        }
        const auto answering = static_cast<testing::Answering>(std::uniform_int_distribution<int>(0, 3)(random));
        const std::string written = testing::pupil_writes(" " + key, answering, random);
        testing::write_in_boxes(page, testing::writing_in(areas, written), hand, random);
        truth.push_back({{"code", identity->code}, {"problem", number}, {"right", answering == testing::Answering::right},
                         {"key", key}, {"written", written}});
      }
      testing::ScanFlaws flaws = testing::usual_flaws(random);
      flaws.upside_down = scans.size() % 3 == 1;
      scans.push_back(testing::scanned(page, flaws, random));
    }
    std::shuffle(scans.begin(), scans.end(), random);
    std::ofstream(argv[5], std::ios::binary) << testing::pdf_of_scans(scans);
    std::ofstream(argv[6]) << truth.dump() << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "fill_scans: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
