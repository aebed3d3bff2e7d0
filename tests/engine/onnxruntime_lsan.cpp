// LeakSanitizer's suppressions for the test programs that load the models (read by the
// sanitizer build at exit; unused elsewhere): ONNX Runtime, a prebuilt library without
// the sanitizer's instrumentation, keeps one allocation of its own (14 bytes) from its
// first session to the process's end, whatever the engine releases.
//
// Compiled into each such program (an interface source of the engine's test support),
// not kept in a static library, whose object a program that calls nothing else of it
// would leave out, and with it the suppressions.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so\n"; }
