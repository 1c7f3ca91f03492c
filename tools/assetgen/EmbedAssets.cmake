# pawvella_embed_assets(TARGET lib DIR folder... SYMBOL name): a static library whose generated source
# holds every file of the folders, compressed, as the table returned by pawvella::<name>(); a file of a
# later folder replaces the one at the same path in an earlier folder. The source is regenerated when a
# file is added, removed (the glob is re-checked at every build) or changed. GENERATED names a folder
# written at build time (laid over the others) and GENERATED_DEPENDS the output of the step writing it.
function(pawvella_embed_assets)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL;QUALITY;GENERATED;GENERATED_DEPENDS" "DIR" ${ARGN})
  if(NOT ARG_QUALITY)
    set(ARG_QUALITY 11)
  endif()
  set(files)
  set(input_args)
  foreach(dir IN LISTS ARG_DIR)
    file(GLOB_RECURSE dir_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*)
    list(APPEND files ${dir_files})
    list(APPEND input_args --input ${dir})
  endforeach()
  if(ARG_GENERATED)
    list(APPEND input_args --input ${ARG_GENERATED})
    list(APPEND files ${ARG_GENERATED_DEPENDS})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}_generated.cpp)
  # The file list itself is an input: a removed file changes it even when no remaining file changed.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}_files.txt)
  string(REPLACE ";" "\n" listing "${files}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${listing}\n")
  add_custom_command(OUTPUT ${output}
    COMMAND pawvella-assetgen ${input_args} --output ${output} --symbol ${ARG_SYMBOL} --quality ${ARG_QUALITY}
    DEPENDS pawvella-assetgen ${files} ${list_file}
    COMMENT "Embedding the pages of ${ARG_DIR}"
    VERBATIM)
  add_library(${ARG_TARGET} STATIC ${output})
  target_include_directories(${ARG_TARGET} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
