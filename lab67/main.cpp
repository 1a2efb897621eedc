/*
 * Runs the shared program on the command line with kLab67's description.
 */
#include "lab67/lab67.h"

int main(int argc, char** argv) { lab::run_program(argc, argv, lab::kLab67); }
