/*
 * Hands the command line and the Lab 5 descriptor to the shared runner.
 */
#include "lab5/lab5.h"

int main(int argc, char** argv) { lab::run_program(argc, argv, lab::kLab5); }
