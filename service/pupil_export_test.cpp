#include "service/pupil_export.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

namespace sumforge {
namespace {

std::string from_data_address(const std::string& address) {
  const std::string prefix = "data:image/png;base64,";
  if (address.rfind(prefix, 0) != 0) return "not a PNG's data address: " + address;
  const std::string text = address.substr(prefix.size());
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return "not base64: " + text;
  }
  bytes.resize(length);
  return bytes;
}

// Her handwriting goes to her family whole: a picture's bytes (a PNG is not text) come back as they
// were kept, each with its sheet, problem and box; a sheet with none says so with an empty list.
TEST(PupilExport, HoldsThePicturesOfHerHandwritingByteForByte) {
  const std::string picture("\x89PNG\r\n\x1a\n\0\xff\xfe grey", 17);
  PupilRecord record{"4B", "ada", {"Zoë Ng", "1", false, ""}, 2, {}};
  record.sets.push_back({{}, std::nullopt, {}, {{12, 3, 0, 7, picture}, {12, 3, 1, 2, "x"}}});
  record.sets.back().entry.id = 12;
  record.sets.back().entry.set.sheet = 235;
  record.sets.push_back({});

  const nlohmann::json exported = nlohmann::json::parse(pupil_export_json(record));
  const nlohmann::json& sheets = exported.at("sheets");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].at("sheet"), 235);
  const nlohmann::json& boxes = sheets[0].at("handwriting");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].at("problem"), 3);
  EXPECT_EQ(boxes[0].at("box"), 0);
  EXPECT_EQ(boxes[0].at("digit"), 7);
  EXPECT_EQ(from_data_address(boxes[0].at("picture")), picture);
  EXPECT_EQ(boxes[1].at("box"), 1);
  EXPECT_EQ(from_data_address(boxes[1].at("picture")), "x");
  EXPECT_EQ(sheets[1].at("handwriting"), nlohmann::json::array());
}

}  // namespace
}  // namespace sumforge
