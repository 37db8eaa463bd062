#include <zip.h>

#include <memory>

#include "journal/roster_list.h"

namespace sumforge {

std::map<std::string, std::string> roster_zip_files(std::string_view zip, const std::string& zip_name,
                                                    std::size_t most_bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!archive) {
    const std::string what = std::string("not a ZIP file that can be read (") + zip_error_strerror(&error) +
                             "): OneRoster's CSV files come in one";
    zip_error_fini(&error);
    zip_source_free(source);
    throw RosterError(zip_name, 1, 1, what);
  }
  const auto close = [](zip_t* opened) { zip_discard(opened); };
  const std::unique_ptr<zip_t, decltype(close)> open(archive, close);
  std::map<std::string, std::string> files;
  std::size_t unpacked = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
      throw RosterError(zip_name, 1, 1, zip_strerror(archive));
    }
    const std::string name = stat.name;
    // Folders, and files inside them, are no part of a OneRoster export.
    if (name.find('/') != std::string::npos || !name.ends_with(".csv")) continue;
    if (stat.size > kLargestRosterFile) {
      throw RosterError(zip_name, 1, 1, name + " is larger than a roster's file can be (" +
                                            std::to_string(kLargestRosterFile >> 20) + " MB)");
    }
    unpacked += static_cast<std::size_t>(stat.size);
    if (unpacked > most_bytes) {
      throw RosterError(zip_name, 1, 1, "its files are larger than a roster here can be (" +
                                            std::to_string(most_bytes >> 20) + " MB unpacked)");
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw RosterError(zip_name, 1, 1, name + " cannot be read: " + zip_strerror(archive));
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    // Read to its end, beyond the size it claims: that checks the CRC-32, and that it is no larger.
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    char beyond = 0;
    const zip_int64_t more = read == static_cast<zip_int64_t>(stat.size) ? zip_fread(file, &beyond, 1) : -1;
    const std::string reason = more > 0 ? "it runs on past its size" : zip_file_strerror(file);
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size) || more != 0) {
      throw RosterError(zip_name, 1, 1, name + " in it is damaged (" + reason + ")");
    }
    files.emplace(name, std::move(bytes));
  }
  return files;
}

}  // namespace sumforge
