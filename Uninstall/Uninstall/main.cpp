/*
 * Hands the arguments and standard streams to runTerminal, whose result becomes the exit code.
 */
#include <iostream>

#include "Uninstall/Uninstall/TerminalWindow.h"

int main(int argc, char** argv) { return uninstall::runTerminal(argc, argv, std::cin, std::cout, std::cerr); }
