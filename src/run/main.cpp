// soucet: totals the column of measured values in mereni.txt.
#include "run/totaling_run.h"

int main() { soucet::runProgram(); }
