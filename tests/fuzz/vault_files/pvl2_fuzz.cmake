# The vault's chunked and single-shot file readers on hostile files (see the target's source).
add_executable(pvl2_fuzz ${CMAKE_CURRENT_LIST_DIR}/pvl2_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/application/core/vault/vault_cipher.cpp
  ${CMAKE_SOURCE_DIR}/application/core/common/base64.cpp
  ${CMAKE_SOURCE_DIR}/application/core/common/posix_file.cpp)
target_include_directories(pvl2_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(pvl2_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -O1)
target_link_options(pvl2_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(pvl2_fuzz PRIVATE OpenSSL::Crypto)
