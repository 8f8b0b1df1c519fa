# libFuzzer targets need clang. With KV3_FUZZ the libraries are instrumented
# for coverage and the fuzz/ targets link libFuzzer's own main; without it the
# same targets build as plain corpus replayers with any compiler.
option(KV3_FUZZ "Build libFuzzer targets (needs clang)" OFF)
if(KV3_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KV3_FUZZ needs clang (configure with CXX=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=address,undefined)
endif()
