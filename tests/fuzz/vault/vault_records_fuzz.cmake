# The vault's item and metadata readers on arbitrary JSON text (the first byte picks the reader).
add_executable(vault_records_fuzz ${CMAKE_CURRENT_LIST_DIR}/vault_records_fuzz.cpp $<TARGET_OBJECTS:vantrel_fuzz_models>)
target_include_directories(vault_records_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vault_records_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(vault_records_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(vault_records_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO)
