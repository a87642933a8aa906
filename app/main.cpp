/*
 * Hands the command line to ProgramMain and returns its result.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return krv::ProgramMain(argc, argv); }
