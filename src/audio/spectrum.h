#pragma once
// The spectrum type lives with the picture's own types now; this name stays
// for tools that still include it from here.
#include "spectrum/spectrum.h"
