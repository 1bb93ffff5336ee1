// tq-midi: writes Standard MIDI Files with the library's MIDI file writer.
//   tq-midi demo OUT.mid
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "plugin/aeffect.h"
#include "samples/TQMidiFile.h"
#include "Platform/cli/ToolCli.h"

namespace {

// Writes a MIDI file holding a single note. main checks the arguments and passes OUT to demo,
// which builds two events with message, adds them to a TQMidiFile and then has it write the file
// in one call. That call's result decides between exit status 0 and 1.
const char kUsage[] =
    "usage: tq-midi demo OUT.mid\n"
    "       tq-midi --help\n"
    "\n"
    "demo  writes one note: 120 BPM, 96 ticks per quarter note, a length of 4 beats, note 60\n"
    "      (velocity 100) on at beat 0 and off at beat 1, on channel 1. OUT appears only once it\n"
    "      is complete.\n"
    "\n"
    "exit status: 0 done, 1 the file could not be written, 2 wrong arguments\n";

int usageError(const char* what) { return toolcli::usageError("tq-midi", what, kUsage); }

// The braces zero every field that is not set here, so delta time, flags and the fourth data byte
// are 0.
VstMidiEvent message(unsigned char status, unsigned char data1, unsigned char data2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = (int32_t)sizeof(VstMidiEvent);
    e.midiData[0] = (char)status;
    e.midiData[1] = (char)data1;
    e.midiData[2] = (char)data2;
    return e;
}

int demo(const char* out) {
    TQMidiFile writer(120, 4.0, 96);
    // The status byte's low half is the channel counted from 0, so 0x90 and 0x80 are note on and
    // note off on channel 1.
    const VstMidiEvent on = message(0x90, 60, 100);
    const VstMidiEvent off = message(0x80, 60, 0);
    writer.addEvent(&on, 0.0);
    // Times are in beats: at 96 ticks per quarter note, 1.0 is tick 96.
    writer.addEvent(&off, 1.0);
    if (!writer.writeFile(out, platform::files::NotRegularTarget::writeInPlace)) {
        std::fprintf(stderr, "tq-midi: cannot write '%s': %s\n", out, writer.writeError.c_str());
        return 1;
    }
    std::fprintf(toolcli::reportStream(out), "%s: format 0, 1 track, 96 ticks per quarter note, 120 BPM\n", out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    const std::string command = argv[1];
    if (command == "demo") {
        if (argc != 3)
            return usageError("demo takes OUT.mid");
        if (toolcli::isOption(argv[2]))
            return usageError(("unknown option " + std::string(argv[2])).c_str());
        return demo(argv[2]);
    }
    return usageError(("unknown command '" + command + "'").c_str());
}
