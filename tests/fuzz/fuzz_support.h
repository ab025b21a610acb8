#pragma once
// What every fuzz target needs around its input: a process log that stays out of the way, the
// input as text, a check that stops the run as a finding, and a private folder for the files
// that the code under test reads.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm::fuzz {

// Stops the process log: assertion lines about bad input are expected by the thousand and are
// not findings, and a log thread writing files and standard output would slow every run.
// Idempotent; call it at the start of each input.
void quiet_log();

std::string as_text(const uint8_t* data, size_t size);

// A broken property of the code under test: prints what and aborts, which libFuzzer reports as
// a crash with the input saved.
void require(bool condition, const char* what);

// A folder of this process under the system's temporary folder, made on first use and removed
// with everything in it at exit.
const std::string& scratch_folder();

// Writes the bytes into the named file of the scratch folder, replacing it; returns its path.
std::string write_scratch_file(const std::string& name, const uint8_t* data, size_t size);

}  // namespace kelm::fuzz
