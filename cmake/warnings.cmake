# vexa_warnings(target): the project's warning set; errors when VEXA_WERROR is on.
function(vexa_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(VEXA_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                           -Wno-unused-parameter)
    if(VEXA_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    # g++ 12 reports overlapping copies inside std::string concatenation at
    # -O2/-O3 that cannot happen (a known false positive of that release).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
endfunction()
