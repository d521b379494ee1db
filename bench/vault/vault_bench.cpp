// A large file through the vault's chunked "PVL2" encryption and decryption (file to file, one
// segment in memory at a time) beside one raw OpenSSL AES-256-GCM pass over the same bytes held
// in memory. Each program runs in a child process of its own, so its peak resident memory is its
// own; the two alternate within every round, and the summary gives median ratios and their spread.
//
//   vault_bench [--mb 1024] [--rounds 5] [--dir /tmp]
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/core/vault/vault_cipher.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The seconds come from the child's own clock around the measured work, while the peak covers the
// child's whole life, including buffers it fills before its clock starts.
struct Sample {
  double seconds = 0;
  long peakKb = 0;
};

// Runs `fn` (which gives its own timed seconds) in a child; the child's peak RSS from wait4.
Sample inChild(const std::function<double()>& fn) {
  int p[2];
  if (pipe(p) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    double s = -1;
    try {
      s = fn();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child failed: %s\n", e.what());
    }
    (void)!write(p[1], &s, sizeof s);
    // _exit skips the flush of stdio buffers copied by fork; with exit, lines the parent had
    // printed but not yet flushed could come out twice.
    _exit(s < 0 ? 1 : 0);
  }
  // The parent must drop its own write end, or a child that dies before writing would leave the
  // read below waiting forever instead of seeing end of file.
  close(p[1]);
  Sample out;
  if (read(p[0], &out.seconds, sizeof out.seconds) != sizeof out.seconds) out.seconds = -1;
  close(p[0]);
  int status = 0;
  rusage ru{};
  // wait4 reports the usage of this child alone, whereas RUSAGE_CHILDREN would keep the largest
  // peak of all children so far. Linux gives ru_maxrss in KiB.
  wait4(pid, &status, 0, &ru);
  out.peakKb = ru.ru_maxrss;
  if (out.seconds < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
  return out;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s(fs::file_size(p), '\0');
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  return s;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One GCM pass over the whole buffer in place, in 256 MiB updates of one context.
double rawGcm(std::string& buf, const std::string& key, const std::string& nonce, bool encrypt, unsigned char* tag) {
  // The context is allocated before the clock starts and freed after it stops; key set-up and the
  // tag are timed.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  auto* k = reinterpret_cast<const unsigned char*>(key.data());
  auto* n = reinterpret_cast<const unsigned char*>(nonce.data());
  auto* b = reinterpret_cast<unsigned char*>(buf.data());
  const auto t0 = Clock::now();
  int len = 0;
  // GCM's default nonce length is 12 bytes, the length main draws, so no call to set it is needed.
  if (encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n) != 1
              : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n) != 1)
    throw std::runtime_error("init");
  // Update takes its length as an int, which a buffer of 2 GiB or more would overflow. The default
  // 1024 MiB goes through in four steps.
  const size_t step = 256u << 20;
  for (size_t at = 0; at < buf.size(); at += step) {
    const int part = static_cast<int>(std::min(step, buf.size() - at));
    if ((encrypt ? EVP_EncryptUpdate(ctx, b + at, &len, b + at, part) : EVP_DecryptUpdate(ctx, b + at, &len, b + at, part)) != 1)
      throw std::runtime_error("update");
  }
  if (encrypt) {
    // GCM has no padding, so this writes no bytes into the buffer, but the tag can be fetched only
    // after it.
    EVP_EncryptFinal_ex(ctx, b, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
  } else {
    // The expected tag has to be in place before the final call, which is where it is compared.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
    if (EVP_DecryptFinal_ex(ctx, b, &len) != 1) throw std::runtime_error("raw tag mismatch");
  }
  const double s = since(t0);
  EVP_CIPHER_CTX_free(ctx);
  return s;
}

// The same pass streamed file to file in 4 MiB reads, one context and no framing: what the disk
// and the cipher cost without the PVL2 segments.
double rawStream(const fs::path& src, const fs::path& dst, const std::string& key, const std::string& nonce) {
  const auto t0 = Clock::now();
  std::ifstream in(src, std::ios::binary);
  std::ofstream out(dst, std::ios::binary | std::ios::trunc);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(nonce.data()));
  std::string buf(4u << 20, '\0');
  int len = 0;
  // A short last read fails the stream yet still leaves its bytes in gcount, so they are encrypted
  // before the loop ends. With 6 MiB the reads give 4 and 2; with 8 MiB a third read gives 0 and
  // breaks.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const int n = static_cast<int>(in.gcount());
    if (n <= 0) break;
    auto* b = reinterpret_cast<unsigned char*>(buf.data());
    EVP_EncryptUpdate(ctx, b, &len, b, n);
    out.write(buf.data(), len);
  }
  unsigned char tag[16];
  EVP_EncryptFinal_ex(ctx, tag, &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
  out.write(reinterpret_cast<const char*>(tag), 16);
  // Hands the buffered bytes to the operating system within the timed span; it does not wait for
  // the disk.
  out.flush();
  EVP_CIPHER_CTX_free(ctx);
  return since(t0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // With 5 values this is the third smallest; with 4 it is the upper of the two middle ones. The
  // vector must not be empty.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 1024;
  int rounds = 5;
  fs::path dir = fs::temp_directory_path();
  // Options are read in pairs: an unknown name is skipped with its value, and a last name without
  // a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--mb") mb = std::stoul(argv[i + 1]);
    else if (a == "--rounds") rounds = std::stoi(argv[i + 1]);
    else if (a == "--dir") dir = argv[i + 1];
  }
  dir /= "vault_bench_" + std::to_string(getpid());
  fs::create_directories(dir);
  const fs::path src = dir / "plain", enc = dir / "enc", out = dir / "out";
  const std::string key = vantrel::vaultRandomBytes(32), nonce = vantrel::vaultRandomBytes(12);
  {
    std::ofstream f(src, std::ios::binary);
    for (size_t i = 0; i < mb; ++i) {
      const std::string block = vantrel::vaultRandomBytes(1 << 20);
      f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const double size = static_cast<double>(mb);
  // The child's file is written under this base nonce, so the parent knows it without asking.
  const std::string blobNonce = vantrel::vaultEncryptFileSync(src, enc, key, nonce).blobNonce;
  std::vector<double> encRatio, decRatio, streamRatio, pvlEnc, pvlDec, rawEnc, rawDec, rawStreamed;
  long pvlPeak = 0, rawPeak = 0;
  std::printf("%zu MiB, %d rounds (MB/s: pvl2 encrypt, raw encrypt, pvl2 decrypt, raw decrypt; peak KB)\n", mb, rounds);
  for (int r = 0; r < rounds; ++r) {
    auto pvlEncrypt = [&] {
      return inChild([&] {
        const auto t0 = Clock::now();
        vantrel::vaultEncryptFileSync(src, enc, key, nonce);
        return since(t0);
      });
    };
    auto pvlDecrypt = [&] {
      return inChild([&] {
        const auto t0 = Clock::now();
        vantrel::vaultDecryptFileSync(blobNonce, out, enc, key);
        return since(t0);
      });
    };
    auto raw = [&](bool encrypt) {
      return inChild([&, encrypt] {
        // Decryption needs ciphertext and a tag, so the encrypting pass runs in both cases and
        // only the requested pass's time is returned. The buffer holds the whole file, which sets
        // this child's peak.
        std::string buf = readAll(src);
        unsigned char t[16];
        const double s = rawGcm(buf, key, nonce, true, t);
        return encrypt ? s : rawGcm(buf, key, nonce, false, t);
      });
    };
    // The order alternates from round to round.
    Sample pe, re, pd, rd;
    if (r % 2 == 0) {
      pe = pvlEncrypt();
      re = raw(true);
    } else {
      re = raw(true);
      pe = pvlEncrypt();
    }
    // Decryption reads the enc file that this round's encrypting child left, so both orders of it
    // have to come after the encryption above.
    if (r % 2 == 0) {
      pd = pvlDecrypt();
      rd = raw(false);
    } else {
      rd = raw(false);
      pd = pvlDecrypt();
    }
    // A child's memory is gone when it exits, so its result is checked through the file it wrote,
    // outside every timed span.
    if (readAll(out) != readAll(src)) throw std::runtime_error("decrypted file differs");
    const Sample rs = inChild([&] { return rawStream(src, dir / "raw_stream", key, nonce); });
    fs::remove(dir / "raw_stream");
    rawStreamed.push_back(size / rs.seconds);
    streamRatio.push_back(rs.seconds / pe.seconds);
    std::printf("round %d: %8.1f %8.1f %8.1f %8.1f   peak pvl2 %ld raw %ld\n", r + 1, size / pe.seconds,
                size / re.seconds, size / pd.seconds, size / rd.seconds, std::max(pe.peakKb, pd.peakKb),
                std::max(re.peakKb, rd.peakKb));
    pvlEnc.push_back(size / pe.seconds);
    rawEnc.push_back(size / re.seconds);
    pvlDec.push_back(size / pd.seconds);
    rawDec.push_back(size / rd.seconds);
    // Times are divided raw over PVL2 to read as throughput: the bytes are equal, so raw 1.0 s
    // against PVL2 1.25 s gives 0.80, meaning PVL2 runs at 80% of raw speed. Each ratio is taken
    // within one round, so a slow round weighs on both sides.
    encRatio.push_back(re.seconds / pe.seconds);
    decRatio.push_back(rd.seconds / pd.seconds);
    pvlPeak = std::max({pvlPeak, pe.peakKb, pd.peakKb});
    rawPeak = std::max({rawPeak, re.peakKb, rd.peakKb});
  }
  auto mm = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  std::printf("PVL2 encrypt %.0f MB/s, decrypt %.0f MB/s (file to file); raw GCM %.0f / %.0f MB/s (in memory)\n",
              median(pvlEnc), median(pvlDec), median(rawEnc), median(rawDec));
  std::printf("PVL2 / raw throughput: encrypt %.2fx (spread %.2f..%.2f), decrypt %.2fx (spread %.2f..%.2f)\n",
              median(encRatio), mm(encRatio).first, mm(encRatio).second, median(decRatio), mm(decRatio).first,
              mm(decRatio).second);
  std::printf("raw GCM streamed file to file %.0f MB/s; PVL2 encrypt / that: %.2fx (spread %.2f..%.2f)\n",
              median(rawStreamed), median(streamRatio), mm(streamRatio).first, mm(streamRatio).second);
  std::printf("peak resident memory: PVL2 %ld KB, raw %ld KB\n", pvlPeak, rawPeak);
  fs::remove_all(dir);
  return 0;
}
