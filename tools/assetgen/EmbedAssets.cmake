# pawvella_embed_assets(TARGET lib DIR folder SYMBOL name): a static library whose generated source
# holds every file of `folder`, compressed, as the table returned by pawvella::<name>(). The source is
# regenerated when a file is added, removed (the glob is re-checked at every build) or changed.
function(pawvella_embed_assets)
  cmake_parse_arguments(ARG "" "TARGET;DIR;SYMBOL;QUALITY" "" ${ARGN})
  if(NOT ARG_QUALITY)
    set(ARG_QUALITY 11)
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ARG_DIR}/*)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}_generated.cpp)
  # The file list itself is an input: a removed file changes it even when no remaining file changed.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}_files.txt)
  string(REPLACE ";" "\n" listing "${files}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${listing}\n")
  add_custom_command(OUTPUT ${output}
    COMMAND pawvella-assetgen --input ${ARG_DIR} --output ${output} --symbol ${ARG_SYMBOL} --quality ${ARG_QUALITY}
    DEPENDS pawvella-assetgen ${files} ${list_file}
    COMMENT "Embedding the pages of ${ARG_DIR}"
    VERBATIM)
  add_library(${ARG_TARGET} STATIC ${output})
  target_include_directories(${ARG_TARGET} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
