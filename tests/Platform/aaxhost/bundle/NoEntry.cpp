// A module without the description entry point, for the host's error path.
extern "C" int NoEntryMarker() { return 1; }
