# The visual code decoder on arbitrary pictures: the first two bytes give the width, the rest are
# grey pixels. The package's sources are compiled in so libFuzzer sees their coverage.
file(GLOB visual_code_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packages/brennic_visual_code/*.cpp)
list(APPEND visual_code_fuzz_sources ${CMAKE_SOURCE_DIR}/platform/image/pixbuf_decode.cpp)
pkg_check_modules(VISUAL_CODE_FUZZ_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 gio-2.0)
add_executable(visual_code_fuzz ${CMAKE_CURRENT_LIST_DIR}/visual_code_fuzz.cpp ${visual_code_fuzz_sources})
target_include_directories(visual_code_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(visual_code_fuzz PRIVATE PkgConfig::VISUAL_CODE_FUZZ_PIXBUF)
target_compile_options(visual_code_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -O1)
target_link_options(visual_code_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
