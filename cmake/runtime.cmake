# vexa_standalone_program(target): links the compiler's runtime into a
# program. Natively the program then starts without the dynamic loader
# relocating the shared C++ runtime (most of a short run's start-up); on
# Windows it runs when copied alone, without the runtime DLLs beside it.
# The program must not share C++ objects or exceptions with a DLL: vexa and
# its companions never load vexbase. Sanitizer and fuzz builds keep the
# shared runtime their instrumentation expects.
function(vexa_standalone_program target)
  if(VEXA_SANITIZE OR VEXA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
