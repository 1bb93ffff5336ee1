/*
 * Turns sample and step arrays into numbers, text or other arrays, each call working only from its
 * arguments, apart from the rand() state behind getRandomNumber. The writeData overloads build
 * their text through the append helpers, and both pelGlide functions share glide.
 * samplerateconverter takes its output length from getconvertsize, which a caller needs first to
 * size the buffer.
 */
#include "foundation/TQDSPHelpers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Casting a NaN or an out-of-range float to an integer is undefined, hence the clamps.
// 2147483647.0f rounds to 2^31, the first value that no longer fits.
int32_t truncToInt(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)v;
}

void appendf(std::string& out, const char* format, double v) {
    char text[512];
    std::snprintf(text, sizeof text, format, v);
    out += text;
}

void appendi(std::string& out, const char* format, long long v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    out += text;
}

// Element i of a one-dimensional array, in the element's own format.
void appendElement(std::string& out, const void* data, TQDataPrintTypes type, int i, bool first) {
    switch (type) {
    case kPrintFloat: appendf(out, first ? " %ff " : ",%ff", static_cast<const float*>(data)[i]); break;
    case kPrintInt32: appendi(out, first ? "%lld" : ",%lld", static_cast<const int32_t*>(data)[i]); break;
    case kPrintFloatAsInt:
        appendi(out, first ? "%lld" : ",%lld", truncToInt(static_cast<const float*>(data)[i]));
        break;
    case kPrintUInt8: appendi(out, first ? "%lld" : ",%lld", static_cast<const uint8_t*>(data)[i]); break;
    }
}

float glide(float limit, float start, const float* steps, unsigned length, bool allowSeven) {
    // The negated comparisons also turn away NaN, for which every ordered comparison is false.
    if (!steps || !(start < limit) || !(start >= 0.0f))
        return 0.0f;
    float count = 0.0f;
    for (float pos = start; pos < limit; pos += 1.0f) {
        const double index = std::trunc((double)pos);
        if (index >= (double)length)
            break;
        const float s = steps[(unsigned)index];
        if (!(s == 8.0f || (allowSeven && s == 7.0f)))
            break;
        count += 1.0f;
    }
    return count;
}

}  // namespace

// The upper end is excluded: 3 and 7 give 3 to 6. The 64-bit difference cannot overflow, even for
// the extreme int values.
int getRandomNumber(int low, int high) {
    const long long range = (long long)high - (long long)low;
    if (range <= 0)
        return low;
    return (int)(low + (long long)std::rand() % range);
}

// Rounds up to a power of two: 5 gives 8, and 8 stays 8. Above 2^29 the result is fixed at 2^30,
// the largest power an int holds, so it can be smaller than n.
int nextPow2(int n) {
    if (n <= 1)
        return 1;
    if (n > (1 << 29))
        return 1 << 30;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

bool writeData(std::string& out, void* data, TQDataPrintTypes type, int count) {
    if (!data || count < 1 || type < kPrintFloat || type > kPrintUInt8)
        return false;
    out.reserve(out.size() + (size_t)count * 4u);
    appendElement(out, data, type, 0, true);
    for (int i = 1; i < count; ++i) {
        appendElement(out, data, type, i, false);
        if ((i + 1) % 64 == 0)
            out += "\n";
    }
    return true;
}

bool writeData(std::string& out, void** rows, TQDataPrintTypes type, int rowCount, int rowLength, bool braces) {
    if (!rows || rowCount < 1 || rowLength < 1 || (type != kPrintFloat && type != kPrintInt32))
        return false;
    // All row pointers are checked before out is touched, so a refusal leaves the text as it was.
    for (int r = 0; r < rowCount; ++r)
        if (!rows[r])
            return false;
    auto element = [&](int r, int c, bool first) {
        if (type == kPrintFloat)
            appendf(out, first ? " %ff " : " %f ", static_cast<const float*>(rows[r])[c]);
        else
            appendi(out, " %lld ", static_cast<const int32_t*>(rows[r])[c]);
    };
    // With braces the old text is replaced, not extended. Integer rows 1,2 and 3,4 give "{{ 1 , 2
    // },{ 3 , 4 }};".
    if (braces)
        out = "{{";
    out.reserve(out.size() + (size_t)rowCount * (size_t)rowLength * 4u);
    element(0, 0, true);
    // The first element is written before counting starts, so the first line break follows 65
    // elements and later ones every 64, running on across rows.
    int counter = 64;
    for (int r = 0; r < rowCount; ++r) {
        if (braces && r > 0)
            out += ",{";
        for (int c = r == 0 ? 1 : 0; c < rowLength; ++c) {
            if (c > 0)
                out += ",";
            element(r, c, false);
            if (--counter == 0) {
                out += "\n";
                counter = 64;
            }
        }
        if (braces)
            out += "}";
    }
    if (braces)
        out += "};";
    return true;
}

unsigned getconvertsize(float sourceRate, float targetRate, int length) {
    if (sourceRate == 0.0f)
        return 0;
    const double n = (double)length * (double)targetRate / (double)sourceRate;
    if (!(n > 0.0))
        return 0;
    return n >= 4294967295.0 ? 4294967295u : (unsigned)n;
}

bool samplerateconverter(float sourceRate, float targetRate, float* input, float* output, int length) {
    if (!input || !output || length < 1)
        return false;
    // True does not mean that output was written: with equal rates, a zero source rate or less
    // than one resulting sample it is left untouched.
    if (sourceRate == targetRate || sourceRate == 0.0f)
        return true;
    const double nd = (double)length * (double)targetRate / (double)sourceRate;
    if (!(nd >= 1.0))
        return true;
    const unsigned n = getconvertsize(sourceRate, targetRate, length);
    const double step = (double)(sourceRate / targetRate);
    double t = 0.0;
    for (unsigned k = 0; k < n; ++k) {
        int i = t >= (double)(length - 1) ? length - 1 : (int)t;
        // The last sample blends towards the first, as in a loop. With 4 samples at double the
        // rate, output 7 has t = 3.5 and lies halfway between input 3 and input 0.
        int j = i + 1 >= length ? 0 : i + 1;
        output[k] = (input[j] - input[i]) * ((float)t - (float)i) + input[i];
        t += step;
    }
    return true;
}

void clipBuffer(float* buffer, unsigned count) {
    if (!buffer)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const float v = buffer[i];
        // NaN fails both comparisons below and would otherwise pass through.
        if (std::isnan(v))
            buffer[i] = 0.0f;
        else if (v > 0.999f)
            buffer[i] = 0.999f;
        else if (v < -0.999f)
            buffer[i] = -0.999f;
    }
}

float processShaped(float x) {
    if (x > 10.0f)
        return 15.0f;
    if (x < -10.0f)
        return -15.0f;
    return x * -0.25f * std::fabs(x) + 1.0f;
}

float pelGlide(float limit, float start, const float* steps, unsigned length) {
    return glide(limit, start, steps, length, false);
}

float pelGlide2(float limit, float start, const float* steps, unsigned length) {
    return glide(limit, start, steps, length, true);
}

double calculateTempo(unsigned length, double reference, unsigned* beatsOut) {
    if (length == 0)
        return 0.0;
    const unsigned ks[] = {1, 2, 4, 8, 16, 32};
    for (unsigned k : ks) {
        // The windows for successive k do not overlap and leave gaps: a length of 1.34 times the
        // reference fits neither 1 nor 2 and gives 0, with beatsOut unchanged.
        if (0.675 * k * reference < length && length < 1.325 * k * reference) {
            const unsigned beat = length / k;
            if (beat == 0)
                return 0.0;
            if (beatsOut)
                *beatsOut = k;
            // Rounds to two decimals, taking reference as the beat length at tempo 120. Length
            // 100000 with reference 22050 matches k = 4, so beat is 25000 and the result 105.84.
            return std::floor(reference * 12000.0 / beat + 0.5) * 0.01;
        }
    }
    return 0.0;
}
