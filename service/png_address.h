// A PNG written as a data address ("data:image/png;base64,..."): text that JSON carries and a
// browser shows as the picture itself.
#pragma once

#include <string>
#include <string_view>

namespace sumforge {

std::string png_data_address(std::string_view png);

}  // namespace sumforge
