# The settings snapshot and bundle readers on arbitrary JSON text.
add_executable(settings_bundle_fuzz ${CMAKE_CURRENT_LIST_DIR}/settings_bundle_fuzz.cpp $<TARGET_OBJECTS:vantrel_fuzz_models>)
target_include_directories(settings_bundle_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(settings_bundle_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(settings_bundle_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(settings_bundle_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO)
