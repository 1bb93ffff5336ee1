/*
 * Renders audio through one plug-in instance offline, from an input file or a generated demo
 * signal to an output file, with a few helpers for reading files and wording errors. The render
 * checks its options, settles the sample rate, loads the MIDI script and preset, and only then
 * opens the bundle and creates the instance. Each block then passes through the same steps: due
 * parameter settings, MIDI, input samples, processing, peak and finiteness checks, and
 * interleaving into an output part that is written when full. Running totals go into the summary,
 * and the output is committed only after the last block has succeeded.
 */
#include "Platform/aaxhost/Render.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/DemoInput.h"
#include "Platform/aaxhost/MidiScript.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "Platform/runloop/MainQueue.h"

namespace platform::aaxhost {

namespace fs = std::filesystem;

namespace {
// Frames of input read and of output written at a time (rounded up to whole blocks).
constexpr size_t kRenderPartFrames = 16384;
}  // namespace

// Fills `bytes` only on success; any failure leaves the caller's vector as it was and sets
// `error`. The size is checked against `maxBytes` before memory is allocated for the contents.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "no file '" + path + "'";
        return false;
    }
    auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        error = "file '" + path + "' is too large or unreadable";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // An empty file skips the read and succeeds with an empty vector.
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(size)))) {
        error = "cannot read '" + path + "'";
        return false;
    }
    bytes = std::move(data);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return files::writeFileAtomically(path, bytes.data(), bytes.size(), &error);
}

// Ten significant digits without trailing zeros, so 44100.0 prints as "44100" and 44100.5 keeps
// its fraction.
std::string rateText(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", hz);
    return text;
}

std::string quarterLimitText() {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", HostTransport::kMaxQuarters);
    return text;
}

// Takes the first component whose input and output counts both equal the wanted width. It looks
// only at the first effect, so the bundle must have at least one, and `component` is an index into
// that effect; on failure it is left unchanged.
bool pickComponent(const Bundle& bundle, bool mono, size_t& component, std::string& error) {
    const auto& e = bundle.description().effects.front();
    int want = mono ? 1 : 2;
    for (size_t i = 0; i < e.components.size(); ++i) {
        if (e.components[i].inputChannels() == want && e.components[i].outputChannels() == want) {
            component = i;
            return true;
        }
    }
    error = std::string("the plug-in has no ") + (mono ? "mono" : "stereo") + " component";
    return false;
}

// Returns false with `error` set at the first step that fails. `summary` is reset only once the
// output file is open, so an earlier failure leaves the caller's copy untouched.
bool render(const RenderOptions& o, std::ostream& progress, RenderSummary& summary, std::string& error) {
    if (o.block < 1 || o.block > 65536) {
        error = "--block must be 1 to 65536 frames";
        return false;
    }
    // Written as a negated range so that NaN, which fails every comparison, is rejected too. The
    // position and loop checks use the same form.
    if (!(o.tempo >= 1.0 && o.tempo <= 999.0)) {
        error = "--tempo must be 1 to 999 BPM";
        return false;
    }
    if (o.seconds > 86400.0) {
        error = "--seconds must be at most 86400";
        return false;
    }
    if (!(o.position >= 0.0 && o.position <= HostTransport::kMaxQuarters)) {
        error = "--position must be quarter notes from 0 to " + quarterLimitText();
        return false;
    }
    // An end at or before the start means no loop, and the range is then not checked; `setLoop`
    // below depends on the same condition.
    if (o.loopEnd > o.loopStart && !(o.loopStart >= 0.0 && o.loopEnd <= HostTransport::kMaxQuarters)) {
        error = "--loop must lie between quarter notes 0 and " + quarterLimitText();
        return false;
    }

    // A file is read a part at a time as the render reaches it; the demo input is made whole.
    AudioFileReader reader;
    AudioBuffer demo;
    const bool fromFile = !o.input.empty();
    int inputChannels = 0;
    size_t inputFrames = 0;
    double rate = o.sampleRate;
    if (fromFile) {
        if (!reader.open(o.input, error))
            return false;
        // A requested rate of zero or less means none was asked for. A difference of up to 0.5 Hz
        // is accepted, and the file's own rate is then used: asking 44100 for a file at 44100.4
        // renders at 44100.4.
        if (rate > 0.0 && std::fabs(rate - reader.sampleRate()) > 0.5) {
            error = "the input runs at " + rateText(reader.sampleRate()) + " Hz but --rate asks " + rateText(rate) +
                    " Hz; this host does not resample";
            return false;
        }
        rate = reader.sampleRate();
        if (reader.channels() > 2) {
            error = "the input has " + std::to_string(reader.channels()) + " channels; 1 or 2 are supported";
            return false;
        }
        inputChannels = reader.channels();
        inputFrames = reader.frames();
    } else {
        if (rate <= 0.0)
            rate = 44100.0;
        if (!(rate >= 8000.0 && rate <= 768000.0)) {
            error = "--rate must be 8000 to 768000 Hz";
            return false;
        }
        demo = makeDemoInput(rate, 2);
        inputChannels = demo.channels;
        inputFrames = demo.frames();
    }

    // The script is parsed after the rate is settled, because the parser needs the rate to give
    // events their frame positions. The script file may hold at most 16 MiB.
    std::vector<TimedMidi> midi;
    if (!o.midiScript.empty()) {
        std::vector<uint8_t> text;
        if (!readWholeFile(o.midiScript, text, error, size_t(16) << 20))
            return false;
        if (!parseMidiScript(std::string(text.begin(), text.end()), rate, midi, error))
            return false;
    }
    std::vector<uint8_t> preset;
    const bool withPreset = !o.preset.empty();
    if (withPreset && !readWholeFile(o.preset, preset, error))
        return false;

    auto bundle = Bundle::open(o.bundle, error);
    if (!bundle)
        return false;
    size_t component = 0;
    if (!pickComponent(*bundle, o.mono, component, error))
        return false;
    InstanceSettings settings;
    settings.sampleRate = rate;
    settings.maxBlock = o.block;
    // As many MIDI packets per block as the plug-in takes: the summary counts what reached it.
    settings.midiCapacity = kRenderMidiPerBlock;
    // Effect 0 must match the effect `pickComponent` searched, since the component index has
    // meaning only within it.
    auto inst = PluginInstance::create(bundle, 0, component, settings, error);
    if (!inst)
        return false;
    // The render runs faster than real time, from a file: an offline bounce.
    inst->parameters()->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);

    HostTransport& t = inst->transport();
    t.setTempo(o.tempo);
    t.setPlaying(o.playing);
    t.setPosition(o.position);
    if (o.loopEnd > o.loopStart)
        t.setLoop(o.loopStart, o.loopEnd);

    // An empty preset file is handed over as it is: the plug-in refuses it as a session restore does.
    if (withPreset) {
        std::vector<AAX_CTypeID> ids;
        if (!inst->chunkIDs(ids, error))
            return false;
        if (ids.empty()) {
            error = "the plug-in keeps no chunk to load '" + o.preset + "' into";
            return false;
        }
        const bool restored = inst->restoreChunk(ids.front(), preset, error);
        // The main queue is drained whether or not the restore succeeded, so work queued there
        // during it runs before the settings and the first block.
        platform::runloop::mainQueue().drain();
        if (!restored) {
            error = "'" + o.preset + "': " + error;
            return false;
        }
    }

    // A stable sort keeps settings with equal times in the order given, so the later of two for
    // one parameter wins. They are applied after the preset and therefore override its values.
    std::vector<ParameterSetting> sets = o.settings;
    std::stable_sort(sets.begin(), sets.end(),
                     [](const ParameterSetting& a, const ParameterSetting& b) { return a.seconds < b.seconds; });
    size_t nextSet = 0;
    // Settings at time 0 are checked before the first block, so a wrong identifier fails early.
    while (nextSet < sets.size() && sets[nextSet].seconds <= 0.0) {
        if (!inst->setParameter(sets[nextSet].id, sets[nextSet].value, error))
            return false;
        ++nextSet;
    }

    // A negative length means the whole input. A length beyond the input is padded with silence,
    // and a length of zero skips the block loop and commits an output without frames.
    size_t total = o.seconds >= 0.0 ? size_t(std::llround(o.seconds * rate)) : inputFrames;
    int inCh = inst->inputChannels(), outCh = inst->outputChannels();
    AudioFileWriter writer;
    if (!writer.open(o.output, outCh, rate, error))
        return false;
    // The file is read and the output written in parts of whole blocks, about 16384 frames.
    const size_t part = size_t(o.block) * ((kRenderPartFrames + size_t(o.block) - 1) / size_t(o.block));
    const size_t stride = size_t(std::max(inputChannels, 1));
    std::vector<float> inPart(fromFile ? part * stride : 0);
    size_t inPartStart = 0, inPartFrames = 0;
    std::vector<float> outPart(part * size_t(outCh));
    size_t outPartFrames = 0;

    summary = RenderSummary{};
    summary.sampleRate = rate;
    summary.channels = outCh;
    summary.effectName = inst->effect().name();

    std::vector<AAX_CMidiPacket> packets;
    size_t nextMidi = 0;
    int lastTenth = 0;
    for (size_t start = 0; start < total;) {
        int32_t frames = int32_t(std::min<size_t>(size_t(o.block), total - start));
        size_t end = start + size_t(frames);
        // A setting takes effect at the start of the block that contains its frame, so up to a
        // block early. At 44100 Hz, 0.03 s is frame 1323; with blocks of 1024 it is applied before
        // frame 1024. Settings at or past the end of the render are never applied.
        while (nextSet < sets.size() && size_t(std::llround(sets[nextSet].seconds * rate)) < end) {
            if (!inst->setParameter(sets[nextSet].id, sets[nextSet].value, error))
                return false;
            ++nextSet;
        }
        packets.clear();
        // Relies on the events being in ascending frame order, since the loop stops at the first
        // one that belongs to a later block.
        while (nextMidi < midi.size() && size_t(midi[nextMidi].frame) < end) {
            const TimedMidi& m = midi[nextMidi++];
            // The timestamp is relative to the block and cannot wrap below zero: with a start of
            // 1024, frame 1030 becomes 6 and anything before 1024 becomes 0.
            AAX_CMidiPacket p{uint32_t(size_t(m.frame) - std::min(size_t(m.frame), start)),
                              m.length,
                              {m.bytes[0], m.bytes[1], m.bytes[2], 0}};
            packets.push_back(p);
        }
        size_t kept = inst->setBlockMidi(packets);
        summary.midiEvents += kept;
        summary.midiDropped += packets.size() - kept;

        // The input frames of this block that the file has; the rest of the block is silence.
        const int32_t have = int32_t(std::min<size_t>(size_t(frames), inputFrames > start ? inputFrames - start : 0));
        const float* from = nullptr;
        if (have > 0 && fromFile) {
            // Parts hold whole blocks: a block that starts past the part starts the next one.
            if (start >= inPartStart + inPartFrames) {
                inPartStart = start;
                inPartFrames = std::min(part, inputFrames - start);
                if (!reader.read(inPart.data(), inPartFrames, error))
                    return false;
            }
            from = inPart.data() + (start - inPartStart) * stride;
        } else if (have > 0) {
            from = demo.samples.data() + start * stride;
        }
        int32_t split = 0;
#if defined(__SSE2__)
        // A stereo file into a stereo plug-in: four frames at a time.
        if (inCh == 2 && inputChannels == 2) {
            float* dl = inst->input(0);
            float* dr = inst->input(1);
            for (; split + 4 <= have; split += 4) {
                // The two loads hold L0 R0 L1 R1 and L2 R2 L3 R3; the shuffles gather the even
                // lanes into the left channel and the odd lanes into the right. `split` ends at a
                // multiple of four, and the scalar loop below takes the remaining frames.
                const __m128 a = _mm_loadu_ps(from + 2 * size_t(split));
                const __m128 b = _mm_loadu_ps(from + 2 * size_t(split) + 4);
                _mm_storeu_ps(dl + split, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps(dr + split, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            }
        }
#endif
        for (int c = 0; c < inCh; ++c) {
            float* dst = inst->input(c);
            // Stereo input is averaged for a mono plug-in. Otherwise each plug-in channel takes
            // the input channel of the same index, or the last one there is, so mono input feeds
            // both sides of a stereo plug-in.
            if (inCh == 1 && inputChannels == 2) {
                for (int32_t i = 0; i < have; ++i)
                    dst[i] = 0.5f * (from[2 * size_t(i)] + from[2 * size_t(i) + 1]);
            } else {
                const size_t k = size_t(std::min(c, inputChannels - 1));
                for (int32_t i = split; i < have; ++i)
                    dst[i] = from[size_t(i) * stride + k];
            }
            std::fill(dst + have, dst + frames, 0.0f);
        }
        // Clearing the outputs means a channel the plug-in does not write is heard as silence, not
        // as the previous block again.
        for (int c = 0; c < outCh; ++c)
            std::fill(inst->output(c), inst->output(c) + frames, 0.0f);
        if (!inst->process(frames, error))
            return false;
        bool finite = true;
        // Starts from the peak of the earlier blocks, so the summary holds the largest magnitude
        // of the whole render.
        float peak = summary.peak;
        int32_t done = 0;
#if defined(__SSE2__)
        // Stereo four frames at a time: the same values interleaved, the same largest magnitude
        // (a magnitude that is not a number never wins, as below) and the same finiteness.
        if (outCh == 2) {
            const float* l = inst->output(0);
            const float* r = inst->output(1);
            float* to = outPart.data() + outPartFrames * 2;
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 largest = _mm_set1_ps(3.4028235e38f);
            __m128 peaks = _mm_set1_ps(peak);
            // The running peak is never NaN, so comparing it with itself sets every bit; lanes are
            // then only ever cleared.
            __m128 ok = _mm_cmpeq_ps(peaks, peaks);
            for (; done + 4 <= frames; done += 4) {
                const __m128 vl = _mm_loadu_ps(l + done);
                const __m128 vr = _mm_loadu_ps(r + done);
                _mm_storeu_ps(to + 2 * size_t(done), _mm_unpacklo_ps(vl, vr));
                _mm_storeu_ps(to + 2 * size_t(done) + 4, _mm_unpackhi_ps(vl, vr));
                const __m128 al = _mm_and_ps(vl, magnitude);
                const __m128 ar = _mm_and_ps(vr, magnitude);
                // The comparison is false for both infinity and NaN, so one such sample clears its
                // lane for the rest of the block.
                ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmple_ps(al, largest), _mm_cmple_ps(ar, largest)));
                // The operand order matters: `_mm_max_ps` returns its second operand when either
                // is NaN, so the running peak must come second to survive a NaN sample.
                peaks = _mm_max_ps(ar, _mm_max_ps(al, peaks));
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, peaks);
            for (float a : lanes)
                peak = a > peak ? a : peak;
            finite = _mm_movemask_ps(ok) == 0xf;
        }
#endif
        // Handles the frames left over from the vector loop, or all of them when it did not run.
        // Each channel writes to its own slot of the interleaved part, `outCh` samples apart.
        for (int c = 0; c < outCh; ++c) {
            const float* src = inst->output(c);
            float* to = outPart.data() + outPartFrames * size_t(outCh) + size_t(c);
            for (int32_t i = done; i < frames; ++i) {
                const float v = src[i];
                // The magnitude is not above the largest float only for a finite value.
                const float a = std::fabs(v);
                finite &= a <= 3.4028235e38f;
                peak = a > peak ? a : peak;
                to[size_t(i) * size_t(outCh)] = v;
            }
        }
        if (!finite)
            summary.finite = false;
        summary.peak = peak;
        outPartFrames += size_t(frames);
        // Writes when another full block would not fit, or at the end. With blocks of 1000 and a
        // part of 17000 frames, that is after the seventeenth block.
        if (outPartFrames + size_t(o.block) > part || end >= total) {
            if (!writer.write(outPart.data(), outPartFrames, error))
                return false;
            outPartFrames = 0;
        }
        ++summary.blocks;
        start = end;
        // Progress is reported once per tenth crossed, and large blocks may skip some: four equal
        // blocks report 20, 50, 70 and 100%. The last block always reaches 100%, which also ends
        // the line when progress is shown in place.
        int tenth = int(start * 10 / total);
        if (tenth > lastTenth) {
            lastTenth = tenth;
            char line[128];
            std::snprintf(line, sizeof line, "%smorvelin-host: rendering %3d%% (%.1f of %.1f s)%s",
                          o.progressInPlace ? "\r" : "", tenth * 10, double(start) / rate, double(total) / rate,
                          o.progressInPlace && start < total ? "" : "\n");
            progress << line << std::flush;
        }
    }
    summary.seconds = double(total) / rate;
    for (auto& n : bundle->takeNotes())
        progress << "morvelin-host: " << n << "\n";
    // The instance is destroyed before the commit, so its teardown is over by the time the output
    // is finished.
    inst.reset();
    return writer.commit(error);
}

}  // namespace platform::aaxhost
