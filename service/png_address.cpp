#include "service/png_address.h"

#include <sodium.h>

namespace sumforge {

std::string png_data_address(std::string_view png) {
  const std::string prefix = "data:image/png;base64,";
  std::string text(prefix.size() + sodium_base64_ENCODED_LEN(png.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  text.replace(0, prefix.size(), prefix);
  sodium_bin2base64(text.data() + prefix.size(), text.size() - prefix.size(),
                    reinterpret_cast<const unsigned char*>(png.data()), png.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace sumforge
