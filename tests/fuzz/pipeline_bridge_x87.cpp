// The bridge to the x87 build of the core library.
#define SOUCET_BRIDGE x87_bridge
#include "pipeline_bridge.inc"
