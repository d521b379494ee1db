# The envelope and inner-payload readers on arbitrary input: the first byte picks the reader,
# the rest is the header JSON, the plaintext, or a message with its envelope.
add_executable(vantrel_e2e_fuzz ${CMAKE_CURRENT_LIST_DIR}/e2e_envelope_fuzz.cpp $<TARGET_OBJECTS:vantrel_fuzz_models>
  ${CMAKE_SOURCE_DIR}/application/core/common/base64.cpp
  ${CMAKE_SOURCE_DIR}/application/core/common/text_trim.cpp
  ${CMAKE_SOURCE_DIR}/application/e2e/crypto/e2e_crypto.cpp
  ${CMAKE_SOURCE_DIR}/application/e2e/keys/x25519_key_normalization.cpp
  ${CMAKE_SOURCE_DIR}/application/e2e/messages/e2e_envelope.cpp)
target_include_directories(vantrel_e2e_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vantrel_e2e_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(vantrel_e2e_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(vantrel_e2e_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO OpenSSL::Crypto)
