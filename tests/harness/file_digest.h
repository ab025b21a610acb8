#pragma once
// SHA-256 digests of the files a chaos run pushes and finds, as hex text, read and written in
// pieces so that a file of hundreds of MiB never sits in memory whole.

#include <cstdint>
#include <random>
#include <string>

namespace kelm::test {

// The digest of the file's bytes; that of no bytes when it cannot be read.
std::string sha256_of_file(const std::string& path);

// Writes a file of `size` random bytes and returns their digest.
std::string write_random_file(const std::string& path, uint64_t size, std::mt19937_64& random);

}  // namespace kelm::test
