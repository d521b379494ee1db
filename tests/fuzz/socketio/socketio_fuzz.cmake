# libFuzzer target for the peer-facing parsing of the socket client: the Engine.IO / Socket.IO
# packet decoder and the WebSocket frame and handshake readers. Only those codecs are compiled
# in, so the target builds in seconds and the fuzzer explores nothing but peer-facing parsing.
add_executable(socketio_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/socketio_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/platform/socketio/packet_codec.cpp
  ${CMAKE_SOURCE_DIR}/platform/socketio/websocket_codec.cpp
  ${CMAKE_SOURCE_DIR}/platform/json/bounded_json.cpp)
target_include_directories(socketio_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(socketio_fuzz PRIVATE nlohmann_json::nlohmann_json PkgConfig::GIO)
target_compile_options(socketio_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -O1)
target_link_options(socketio_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
