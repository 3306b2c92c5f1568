// The program's driver under another name, for the fuzz target that runs
// the whole program in a child process.
#define main vek_main
#include "../../src/vek/main.cpp"
