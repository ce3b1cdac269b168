// What the figures were measured on: processor, cores, compiler, flags, the
// build's architecture, the file system of the temporary folder, peer.
#pragma once
#include <string>

std::string CpuModel();
int UsableCores();
// folder: where the benchmark's files are written and read.
std::string MachineReport(const std::string& folder);
