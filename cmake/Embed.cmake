# zek_embed(<target> <symbol> <file> [TEXT])
# Builds <file> into <target> as read-only data, reachable through a generated header
# "embedded/<symbol>.hpp" that declares `std::span<const std::uint8_t> <symbol>()`, or
# `std::string_view <symbol>()` with TEXT. The file is re-read whenever it changes.
set(ZEK_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake")

function(zek_embed target symbol file)
  cmake_parse_arguments(ARG "TEXT" "" "" ${ARGN})
  get_filename_component(file "${file}" ABSOLUTE)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  set(header "${out_dir}/embedded/${symbol}.hpp")
  set(source "${out_dir}/${symbol}.cpp")
  set(kind BYTES)
  if(ARG_TEXT)
    set(kind TEXT)
  endif()
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DSYMBOL=${symbol} -DKIND=${kind}
            -DHEADER=${header} -DSOURCE=${source} -P "${ZEK_EMBED_SCRIPT}"
    DEPENDS "${file}" "${ZEK_EMBED_SCRIPT}"
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
