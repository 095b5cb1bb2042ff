/*
 * Hands the command line to run_preview, whose result becomes the exit status.
 */
#include "preview/cli.h"

int main(int argc, char** argv) { return kin::preview::run_preview(argc, argv); }
