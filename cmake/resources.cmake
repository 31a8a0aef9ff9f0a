# Embeds every file that the resource script lists into the executable, on
# every system: an assembly file with one .incbin a resource and a table of
# ids, types and extents that FindResourceA searches. WebAssembly's objects
# keep data only in named sections whose symbols have a size: there every
# resource has a section of its own.
function(morvane_embed_resources rc_file out_dir)
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rc_file})
  file(STRINGS ${rc_file} lines)
  if(EMSCRIPTEN)
    set(asm "")
  else()
    set(asm "  .section .rodata\n")
  endif()
  set(table "")
  set(files "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*([0-9]+)[ \t]+(RCDATA|ICON)[ \t]+\"([^\"]+)\"")
      set(id ${CMAKE_MATCH_1})
      set(file ${rc_dir}/${CMAKE_MATCH_3})
      if(CMAKE_MATCH_2 STREQUAL "ICON")
        set(type 14)
      else()
        set(type 10)
      endif()
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "resource ${id}: ${file} does not exist")
      endif()
      list(APPEND files ${file})
      set(begin morvane_resource_${id})
      if(EMSCRIPTEN)
        string(APPEND asm "  .section .rodata.${begin},\"\",@\n  .p2align 4\n${begin}:\n  .incbin \"${file}\"\n"
               "${begin}_end:\n  .globl ${begin}, ${begin}_end\n  .size ${begin}, ${begin}_end - ${begin}\n"
               "  .size ${begin}_end, 0\n")
      else()
        string(APPEND asm "  .balign 16\n${begin}:\n  .incbin \"${file}\"\n${begin}_end:\n  .globl ${begin}, ${begin}_end\n")
      endif()
      string(APPEND table "  {${id}, ${type}, morvane_resource_${id}, morvane_resource_${id}_end},\n")
      string(APPEND decls "extern const unsigned char morvane_resource_${id}[], morvane_resource_${id}_end[];\n")
    endif()
  endforeach()
  if(NOT EMSCRIPTEN)
    string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(MAKE_DIRECTORY ${out_dir})
  file(CONFIGURE OUTPUT ${out_dir}/resources.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${out_dir}/resource_table.cpp CONTENT
"// Made by the build from the resource script.
#include \"standin/resource_table.h\"
extern \"C\" {
${decls}}
namespace platform {
const EmbeddedResource embedded_resources[] = {
${table}  {0, 0, nullptr, nullptr},
};
}
")
  set_source_files_properties(${out_dir}/resources.S PROPERTIES OBJECT_DEPENDS "${files}")
  add_library(morvane_resources OBJECT ${out_dir}/resources.S ${out_dir}/resource_table.cpp)
  target_include_directories(morvane_resources PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
