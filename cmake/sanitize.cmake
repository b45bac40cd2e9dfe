# Sanitizers apply to every target of the build when VEXA_SANITIZE is on.
if(VEXA_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()
if(VEXA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vexa_fuzzer(name sources... LIBS libs...) adds a libFuzzer target.
function(vexa_fuzzer name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  vexa_warnings(${name})
  # scripts/fuzz.sh reads this list: target name and its source folder, where
  # the seed corpus lives (corpus/<name>/ or corpus/).
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt
       "${name} ${CMAKE_CURRENT_SOURCE_DIR}\n")
endfunction()
