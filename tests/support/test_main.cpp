#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // OpenSSL keeps the state of its first initialisation with the thread that ran it; done on a
  // worker that is still alive at exit, LeakSanitizer reports it. The program's main thread owns it.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
