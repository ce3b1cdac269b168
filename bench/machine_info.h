// What the figures were measured on: processor, cores, compiler, flags, peer.
#pragma once
#include <string>

std::string CpuModel();
int UsableCores();
std::string MachineReport();
