/*
 * Hands the command line to run_chart and returns its exit code.
 */
#include "chart/chart.h"

int main(int argc, char** argv) { return kin::chart::run_chart(argc, argv); }
