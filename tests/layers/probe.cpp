// Compiled only by the layer tests: includes the one header named by
// PROBE_HEADER with the include paths of the library the probe links.
#include PROBE_HEADER
