# Message and conversation parsing from arbitrary JSON text. The record sources are compiled into
# the fuzzer itself so that libFuzzer sees their coverage.
add_executable(vantrel_models_fuzz ${CMAKE_CURRENT_LIST_DIR}/message_fuzz.cpp $<TARGET_OBJECTS:vantrel_fuzz_models>)
target_include_directories(vantrel_models_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vantrel_models_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(vantrel_models_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(vantrel_models_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO)
