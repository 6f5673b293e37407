// Stands in for <libavutil/samplefmt.h> on the include path of the pure libraries only: a
// pure library includes no outside library, so the build stops here.
#error "a pure library includes no FFmpeg header: the code that needs it belongs in a device library (src/devices)"
