// morvelin-host: the stand-in AAX host.
#include <iostream>

#include "Platform/aaxhost/HostCommand.h"

int main(int argc, char** argv) { return platform::aaxhost::hostMain(argc, argv, std::cout, std::cerr); }
