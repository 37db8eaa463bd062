# Writes OUTPUT, a C++ source that holds each practice preset file of PRESETS (a ;-list) as text, so
# that the presets are in the binary: the tests and the package need no place to find them.
# Run as: cmake -DOUTPUT=... -DPRESETS=... -P embed_presets.cmake
set(delimiter "preset_text")
set(entries "")
foreach(file IN LISTS PRESETS)
  get_filename_component(stem ${file} NAME_WE)
  file(READ ${file} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds )${delimiter}\", which ends the embedded text")
  endif()
  string(APPEND entries "    {\"${stem}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made by cmake/embed_presets.cmake from practice/presets/*.toml: do not edit.
#include \"practice/preset.h\"

namespace sumforge::practice {

std::span<const PresetFile> shipped_preset_files() {
  static const PresetFile files[] = {
${entries}  };
  return files;
}

}  // namespace sumforge::practice
")
# Only a change makes the source new, so that a build after cmake reruns nothing.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
