// The bridge to the software build of the core library (compiled with it,
// its namespace renamed).
#define SOUCET_BRIDGE soft_bridge
#include "pipeline_bridge.inc"
