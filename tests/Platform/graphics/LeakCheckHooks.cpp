// fontconfig keeps its patterns' element arrays behind relative offsets, which the leak checker
// cannot follow: memory still held by the shared font map would be reported as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
