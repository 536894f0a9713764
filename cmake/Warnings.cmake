# The one place where compiler warnings and sanitizers are chosen. Every target
# of the project links velmora_warnings.
add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VELMORA_WERROR)
  target_compile_options(velmora_warnings INTERFACE -Werror)
endif()
if(VELMORA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELMORA_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(VELMORA_SANITIZE OR VELMORA_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORA_FUZZ)
  # Coverage feedback from every library the targets reach, not only from
  # the targets' own files; the targets alone link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A fuzz target: `name` built from the sources with LLVMFuzzerTestOneInput.
# In a fuzzing build it is a libFuzzer program; otherwise the plain driver
# (or DRIVER, the target's own) runs the entry point over files, so that the
# saved inputs run as tests in every build.
function(velmora_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "DRIVER" "SOURCES;LIBRARIES")
  add_executable(${name} ${FUZZ_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES} velmora_warnings)
  if(VELMORA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(FUZZ_DRIVER)
    target_sources(${name} PRIVATE ${FUZZ_DRIVER})
  else()
    target_link_libraries(${name} PRIVATE velmora_fuzz_file_driver)
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so that a new
# library or test folder needs no edit of its parent.
function(velmora_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
