#pragma once
// The program's check of the simulated machine that KESTRIX_SIMULATED_MACHINE names.

namespace kelm::system {

// One ERROR naming the machine file and why it cannot serve (missing, a folder, not a JSON
// object); the machine then acts as one without displays or GPUs. Nothing when the variable is
// unset or the file is sound.
void report_unusable_simulated_machine();

}  // namespace kelm::system
