// Stands in for <pulse/pulseaudio.h> on the include path of the pure libraries only: a
// pure library includes no outside library, so the build stops here.
#error "a pure library includes no libpulse header: the code that needs it belongs in a device library (src/devices)"
