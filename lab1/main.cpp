/*
 * Runs lab 1's program from its descriptor and the command line.
 */
#include "lab1/lab1.h"

int main(int argc, char** argv) { lab::run_program(argc, argv, lab::kLab1); }
