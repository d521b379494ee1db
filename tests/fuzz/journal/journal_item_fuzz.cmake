# The journal's item reader on arbitrary input: the first byte picks the reader, the rest is one
# element of the server's sync answer (its JSON text) or the plain text an item's sealed content
# opened to. Only the reader and the records it uses are compiled in.
add_executable(journal_item_fuzz ${CMAKE_CURRENT_LIST_DIR}/journal_item_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/application/models/journal/journal_item_wire.cpp
  ${CMAKE_SOURCE_DIR}/application/models/journal/journal_models.cpp
  ${CMAKE_SOURCE_DIR}/application/models/journal/journal_ticket_date.cpp
  ${CMAKE_SOURCE_DIR}/application/models/common/json_fields.cpp
  ${CMAKE_SOURCE_DIR}/application/models/common/json_time.cpp
  ${CMAKE_SOURCE_DIR}/application/models/common/parse_error.cpp
  ${CMAKE_SOURCE_DIR}/platform/json/bounded_json.cpp)
target_include_directories(journal_item_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(journal_item_fuzz PRIVATE nlohmann_json::nlohmann_json)
target_compile_options(journal_item_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -O1)
target_link_options(journal_item_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
