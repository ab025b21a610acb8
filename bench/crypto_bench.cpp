// The crypto box beside `openssl speed` on the same machine in the same run: AES-256-CBC and
// HMAC-SHA-256 in bytes per second over 16 KiB and 1 MiB blocks, and seals of an update query per second
// beside RSA-2048 public-key operations per second (a seal's cost is mostly its RSA-OAEP wrap).
// The openssl_speed_* rows run the openssl program once and report its figure in the same
// counter (bytes_per_second or items_per_second); their own time column means nothing. Every
// call of ours sets up its own OpenSSL context, where openssl speed keeps one for the whole run:
// the 16 KiB rows show that fixed cost, the 1 MiB rows the ciphers themselves.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kelm/crypto/crypto_box.h"
#include "kelm/platform/process.h"

namespace {

namespace fs = std::filesystem;
using kelm::crypto::byte_vector;

byte_vector block(int64_t size) {
    byte_vector bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

void aes_256_cbc_encrypt(benchmark::State& state) {
    const byte_vector plaintext = block(state.range(0));
    byte_vector ciphertext, key(32, 1), iv(16, 2);
    for (auto _ : state) {
        if (!kelm::crypto::aes_encrypt(plaintext, ciphertext, key, iv).is_success()) state.SkipWithError("aes_encrypt");
        benchmark::DoNotOptimize(ciphertext.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(aes_256_cbc_encrypt)->Arg(16384)->Arg(1 << 20);

void hmac_sha256(benchmark::State& state) {
    const byte_vector data = block(state.range(0));
    byte_vector key(32, 3), mac;
    for (auto _ : state) {
        if (!kelm::crypto::hmac_sha256(data, key, mac).is_success()) state.SkipWithError("hmac_sha256");
        benchmark::DoNotOptimize(mac.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(hmac_sha256)->Arg(16384)->Arg(1 << 20);

// A public key of the size the update server uses, made once.
const kelm::crypto::rsa_key& server_key() {
    static const std::unique_ptr<kelm::crypto::rsa_key> key = [] {
        std::string folder = (fs::temp_directory_path() / "kestrix-crypto-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        kelm::platform::process_start start;
        start.arguments = {"openssl", "genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                           "-out", folder + "/server.key"};
        int32_t status = -1;
        if (kelm::platform::run_process(start, status) || status != 0) std::abort();
        start.arguments = {"openssl", "pkey", "-in", folder + "/server.key", "-pubout", "-out", folder + "/server.pub"};
        if (kelm::platform::run_process(start, status) || status != 0) std::abort();
        auto made = std::make_unique<kelm::crypto::rsa_key>();
        if (!made->load(folder + "/server.pub", kelm::crypto::key_kind::public_key).is_success()) std::abort();
        fs::remove_all(folder);
        return made;
    }();
    return *key;
}

void seal_text_for_public_key(benchmark::State& state) {
    const kelm::crypto::rsa_key& key = server_key();
    const std::string query = R"({"product_name":"QAV Kestrix","flags":0,"version":{"major":3,"minor":4,)"
                              R"("build":1207},"build_date":"2026/12/01","build_info":"release"})";
    std::string ciphertext;
    kelm::crypto::sealed_parts parts;
    for (auto _ : state) {
        if (!kelm::crypto::seal_text_for_public_key(key, query, ciphertext, parts).is_success())
            state.SkipWithError("seal_text_for_public_key");
        benchmark::DoNotOptimize(parts.mac.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(seal_text_for_public_key);

// The last field of the machine-readable line of `openssl speed -mr` that starts with `tag`.
// The command is a fixed text of ours; nothing from outside reaches the shell.
double openssl_speed(const std::string& arguments, const std::string& tag, int field) {
    const std::string command = "openssl speed -mr -seconds 3 " + arguments + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    if (!output) return 0;
    char line[512];
    while (std::fgets(line, sizeof(line), output.get())) {
        const std::string text(line);
        if (!text.starts_with(tag)) continue;
        size_t at = 0;
        for (int i = 0; i < field && at != std::string::npos; ++i) at = text.find(':', at + 1);
        if (at != std::string::npos) return std::strtod(text.c_str() + at + 1, nullptr);
    }
    return 0;
}

// In the units Google Benchmark gives our own rows (bytes counted by 1024s).
void report_openssl(benchmark::State& state, const char* counter, double value) {
    for (auto _ : state) {
    }
    if (value <= 0) state.SkipWithError("openssl speed gave no figure");
    state.counters[counter] = benchmark::Counter(value, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void openssl_speed_aes_256_cbc(benchmark::State& state) {
    const std::string bytes = std::to_string(state.range(0));
    report_openssl(state, "bytes_per_second", openssl_speed("-evp aes-256-cbc -bytes " + bytes, "+F:", 3));
}
BENCHMARK(openssl_speed_aes_256_cbc)->Arg(16384)->Arg(1 << 20)->Iterations(1);

void openssl_speed_hmac_sha256(benchmark::State& state) {
    const std::string bytes = std::to_string(state.range(0));
    report_openssl(state, "bytes_per_second", openssl_speed("-hmac sha256 -bytes " + bytes, "+F:", 3));
}
BENCHMARK(openssl_speed_hmac_sha256)->Arg(16384)->Arg(1 << 20)->Iterations(1);

// "+F2:<index>:<bits>:<signs per second>:<public-key operations per second>"
void openssl_speed_rsa2048_public(benchmark::State& state) {
    report_openssl(state, "items_per_second", openssl_speed("rsa2048", "+F2:", 4));
}
BENCHMARK(openssl_speed_rsa2048_public)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
