# Message and conversation parsing from arbitrary JSON text. The record sources are compiled into
# the fuzzer itself so that libFuzzer sees their coverage.
file(GLOB vantrel_models_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/application/models/*/*.cpp)
add_executable(vantrel_models_fuzz ${CMAKE_CURRENT_LIST_DIR}/message_fuzz.cpp ${vantrel_models_fuzz_sources}
  ${CMAKE_SOURCE_DIR}/platform/http/request.cpp
  ${CMAKE_SOURCE_DIR}/platform/json/bounded_json.cpp)
target_include_directories(vantrel_models_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vantrel_models_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(vantrel_models_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(vantrel_models_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO)
