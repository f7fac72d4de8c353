# One static library per layer and per subsystem folder, each seeing only what it builds on.
#
#   ombrix_library(<name> [FOLDER <folder>] [ROOT <dir>] [DEPENDS <ombrix libraries>...]
#                  [LINK <other libraries>...] [LINK_PRIVATE <other libraries>...] [EXCLUDE <files>...])
#
# The library is made of the .cpp files directly in ROOT/FOLDER (ROOT is src/; FOLDER defaults to the
# folder of the calling CMakeLists.txt). A nested folder holding C++ files is a library of its own
# (separator/moves, panel/views, ...), declared with its own call, except a folder named `detail`: that
# holds the library's own implementation pieces and belongs to it. A folder with headers only gives an
# interface library; so does a declared folder that does not exist yet.
#
# Nothing puts src/ on an include path. Each library gets a folder of its own under the build tree,
# holding one link: FOLDER -> ROOT/FOLDER, so `#include "menubar/app_identity.h"` works only where the
# library ombrix_menubar is visible: in itself, and in every library that names it in DEPENDS (directly
# or through another library, as the links are public). An include of a folder that the library does not
# build on is then "No such file or directory", at the include. For a folder with nested libraries the
# link is made entry by entry, leaving out the nested library folders, which their own libraries expose.
#
# DEPENDS may only name libraries declared earlier, so the declarations are in building order and the
# libraries can never form a cycle.

set(OMBRIX_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")

# Precompiled headers: the sources of one root (src/, tests/) share one precompiled header of what
# nearly all of them include, made once by a target of its own and reused by every library and test
# binary of that root instead of parsing those headers again.
#
#   ombrix_precompile_headers(<root> THROUGH <library> HEADERS <headers>...)
#
# The headers are seen through <library>; a library of the root that does not build on it goes
# without. GCC takes a precompiled header only where the code-generation flags match and every macro
# defined when it was made is defined alike, so the header's own target defines nothing a library of
# the root might not, and every target is compiled position-independent (as Qt asks of the targets
# that use it).
function(ombrix_precompile_headers root)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "THROUGH" "HEADERS")
  set_property(GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_${root} ${arg_HEADERS})
  set_property(GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_THROUGH_${root} ${arg_THROUGH})
endfunction()

function(ombrix_use_precompiled_headers target root)
  if(NOT OMBRIX_PRECOMPILE_HEADERS)
    return()
  endif()
  get_property(_headers GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_${root})
  if(NOT _headers)
    return()
  endif()
  get_property(_through GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_THROUGH_${root})
  # A library of the root that does not build on <library> cannot see the headers: it parses its own.
  get_property(_is_library GLOBAL PROPERTY OMBRIX_FOLDER_OF_${target} SET)
  if(_is_library)
    ombrix_builds_on(${target} ${_through} _sees)
    if(NOT _sees)
      return()
    endif()
  endif()
  if(target STREQUAL _through)
    # The library the headers are seen through builds on none of the others: it parses them itself.
    target_precompile_headers(${target} PRIVATE ${_headers})
    return()
  endif()
  get_property(_maker GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_MAKER_${root})
  if(NOT _maker)
    get_filename_component(_root_name "${root}" NAME)
    set(_maker ombrix_precompiled_${_root_name})
    set(_source "${CMAKE_BINARY_DIR}/precompiled/${_root_name}.cpp")
    file(CONFIGURE OUTPUT "${_source}"
      CONTENT "// Compiles the precompiled header that the targets of ${_root_name}/ share.\n")
    add_library(${_maker} OBJECT "${_source}")
    target_link_libraries(${_maker} PRIVATE ${_through})
    target_compile_options(${_maker} PRIVATE ${OMBRIX_WARNINGS})
    target_precompile_headers(${_maker} PRIVATE ${_headers})
    set_property(GLOBAL PROPERTY OMBRIX_PRECOMPILED_HEADERS_MAKER_${root} ${_maker})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_maker})
endfunction()

# Whether `dir` holds C++ files, at any depth.
function(_ombrix_has_cpp_files dir out)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false "${dir}/*.cpp" "${dir}/*.h")
  if(_files)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Makes `link` point at `folder`; for a folder with nested C++ folders, a real folder whose entries link
# to the folder's headers and other entries, nested C++ folders left out.
function(_ombrix_link_folder folder link)
  set(_nested FALSE)
  file(GLOB _entries LIST_DIRECTORIES true CONFIGURE_DEPENDS "${folder}/*")
  foreach(_entry IN LISTS _entries)
    get_filename_component(_entry_name "${_entry}" NAME)
    if(IS_DIRECTORY "${_entry}" AND NOT _entry_name STREQUAL "detail")
      _ombrix_has_cpp_files("${_entry}" _has)
      if(_has)
        set(_nested TRUE)
      endif()
    endif()
  endforeach()
  if(NOT _nested)
    file(CREATE_LINK "${folder}" "${link}" SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY "${link}")
  foreach(_entry IN LISTS _entries)
    get_filename_component(_entry_name "${_entry}" NAME)
    if(_entry_name MATCHES "\\.cpp$")
      continue()
    endif()
    if(IS_DIRECTORY "${_entry}" AND NOT _entry_name STREQUAL "detail")
      _ombrix_has_cpp_files("${_entry}" _has)
      if(_has)
        continue()
      endif()
    endif()
    file(CREATE_LINK "${_entry}" "${link}/${_entry_name}" SYMBOLIC)
  endforeach()
endfunction()

function(ombrix_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;ROOT" "DEPENDS;LINK;LINK_PRIVATE;EXCLUDE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ombrix_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_ROOT)
    set(arg_ROOT "${PROJECT_SOURCE_DIR}/src")
  endif()
  if(NOT arg_FOLDER)
    file(RELATIVE_PATH arg_FOLDER "${arg_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(_dir "${arg_ROOT}/${arg_FOLDER}")
  set(_precompile FALSE)

  get_property(_declared GLOBAL PROPERTY OMBRIX_LIBRARIES)
  foreach(_dependency IN LISTS arg_DEPENDS)
    if(NOT _dependency IN_LIST _declared)
      message(FATAL_ERROR "ombrix_library(${name}): it depends on ${_dependency}, which is not declared "
        "before it. Libraries are declared in building order, each after everything it builds on.")
    endif()
  endforeach()

  file(GLOB _sources CONFIGURE_DEPENDS "${_dir}/*.cpp" "${_dir}/detail/*.cpp")
  foreach(_excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM _sources "${_dir}/${_excluded}")
  endforeach()
  if(_sources)
    add_library(${name} STATIC ${_sources})
    set(_scope PUBLIC)
    target_compile_options(${name} PRIVATE ${OMBRIX_WARNINGS})
    if(arg_LINK_PRIVATE)
      target_link_libraries(${name} PRIVATE ${arg_LINK_PRIVATE})
    endif()
    set(_precompile TRUE)
  else()
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_link_libraries(${name} ${_scope} ${arg_DEPENDS} ${arg_LINK})

  # The library's own view of the tree: only its folder; its dependencies bring theirs.
  set(_include "${OMBRIX_INCLUDE_ROOT}/${name}")
  file(REMOVE_RECURSE "${_include}")  # removes the links, never what they point at
  if(IS_DIRECTORY "${_dir}")
    get_filename_component(_parent "${_include}/${arg_FOLDER}" DIRECTORY)
    file(MAKE_DIRECTORY "${_parent}")
    _ombrix_link_folder("${_dir}" "${_include}/${arg_FOLDER}")
  else()
    file(MAKE_DIRECTORY "${_include}")
  endif()
  target_include_directories(${name} ${_scope} "${_include}")

  set_property(GLOBAL APPEND PROPERTY OMBRIX_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY OMBRIX_FOLDER_OF_${name} "${arg_FOLDER}")
  set_property(GLOBAL PROPERTY OMBRIX_DEPENDS_OF_${name} ${arg_DEPENDS})
  if(_precompile)
    ombrix_use_precompiled_headers(${name} "${arg_ROOT}")
  endif()
  set_property(GLOBAL APPEND PROPERTY OMBRIX_FOLDERS_IN_${arg_ROOT} "${arg_FOLDER}" "${arg_FOLDER}/detail")
endfunction()

# Fails the configuration when a folder under `root` holds C++ files but no library claims it, so a new
# folder cannot be left out of the build, or be compiled into a library that should not see it.
function(ombrix_check_every_folder_is_a_library root)
  get_property(_claimed GLOBAL PROPERTY OMBRIX_FOLDERS_IN_${root})
  file(GLOB_RECURSE _files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.h")
  set(_unclaimed)
  foreach(_file IN LISTS _files)
    get_filename_component(_folder "${_file}" DIRECTORY)
    file(RELATIVE_PATH _folder "${root}" "${_folder}")
    if(NOT _folder IN_LIST _claimed AND NOT _folder IN_LIST _unclaimed)
      list(APPEND _unclaimed "${_folder}")
    endif()
  endforeach()
  if(_unclaimed)
    list(JOIN _unclaimed ", " _text)
    message(FATAL_ERROR "C++ files in ${_text} under ${root} belong to no library: declare one per folder "
      "with ombrix_library(<name> FOLDER <folder> DEPENDS <what it builds on>) in src/CMakeLists.txt.")
  endif()
endfunction()

# Sets `out` to whether `library` is `target` or builds on it, directly or through other libraries.
function(ombrix_builds_on library target out)
  if(library STREQUAL target)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  get_property(_dependencies GLOBAL PROPERTY OMBRIX_DEPENDS_OF_${library})
  foreach(_dependency IN LISTS _dependencies)
    ombrix_builds_on(${_dependency} ${target} _found)
    if(_found)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
