/*
 * Hands the command line to RunPlayer and returns its result as the exit code.
 */
#include "shell/entry.h"

int main(int argc, char** argv) { return narv::RunPlayer(argc, argv); }
