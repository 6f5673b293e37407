#pragma once
// The timeline moved to the show library; this name stays for tools that
// still include it from here (through vexmorine_core).
#include "show/timeline.h"
