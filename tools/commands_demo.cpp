#include "commands.h"
int RunDemo(const std::vector<std::string>&) { return 1; }
