// The parameter-setting frame and the cases of the settings panel and the header switches.
#include <algorithm>
#include <cmath>

#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"

namespace {

// choice = trunc(min(n * v, n - 1)); a value that is not a number counts as 0.
void choiceRecord(TQParamRecord& r, float v, int n) {
    r.value = v;
    const float nf = (float)n;
    // v is the first argument of std::min so that a value that is not a number passes through and
    // reaches the test below. The top choice is held at n - 1: with n = 3, v = 0.5 gives 1.5 and
    // so 1, while v = 1 gives 3, cut to 2.
    float c = std::trunc(std::min(nf * v, nf - 1.0f));
    if (std::isnan(c))
        c = 0.0f;
    // Converting a float below the int32 range is undefined, so minus infinity or a huge negative
    // v is raised to the lowest int32 first. The upper side needs no such step because c is at
    // most n - 1.
    c = std::max(c, -2147483648.0f);
    r.stepped = c;
    r.step = (int32_t)c;
}

// Two choices put the threshold at 0.5: 0.49 gives 0.98 and so 0, 0.5 gives 1.
void switchRecord(TQParamRecord& r, float v) { choiceRecord(r, v, 2); }

// Ids in the order they are handed out. Momentary buttons such as 242, 249 and 281 are left out.
// The length is fixed by kReapplyCount: a surplus entry does not compile, but a missing one would
// be filled with 0, which is itself a handled id, so change both together.
const int kReapply[TQUniClient::kReapplyCount] = {
    327, 328, 329, 63, 330, 331, 332, 67, 229, 291, 289, 290, 295, 292, 293, 93, 94, 296, 297, 298,
    324, 325, 286, 522, 299, 65, 66, 321, 64, 68, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
    14, 15, 19, 318, 317, 319, 21, 17, 18, 320, 85, 88, 519, 518, 515, 517, 516, 315, 70, 252,
    514, 48, 47, 46, 316, 314, 49, 267, 253, 255, 72, 251, 89, 465, 241, 466, 469, 467, 237, 243,
    20, 90, 245, 91, 246, 92, 247, 508, 509,
    302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
    34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
    513, 16, 3, 520, 523, 301, 2, 62, 1, 61, 60, 59, 0, 232, 52, 50, 51, 53, 55, 54,
    322, 323, 56, 58, 57, 464, 235, 86, 87,
    470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481,
    484, 485, 486, 487, 488, 489, 490, 491, 492, 493, 494, 495,
    496, 497, 498, 499, 500, 501, 502, 503, 504, 505, 506, 507,
    510, 511, 512, 71, 326};

}  // namespace

const int* TQUniClient::reapplyIds() { return kReapply; }

// The gaps are 95 to 228, 333 to 463, 468, 482, 483 and 521. recordFor gives null for them, so a
// new id has to be admitted here before a case for it in applyParameter can be reached.
bool TQUniClient::isHandled(int i) {
    return (i >= 0 && i <= 94) || (i >= 229 && i <= 332) || (i >= 464 && i <= 467) || (i >= 469 && i <= 481) ||
           (i >= 484 && i <= 520) || i == 522 || i == 523;
}

TQParamRecord* TQUniClient::recordFor(int index) {
    if (!isHandled(index))
        return nullptr;
    // A cell in the state block takes precedence, and the command cells are the fallback for ids
    // without one. Code that indexes commandCells directly sees the same record only while the
    // state has no cell for that id.
    if (TQParamRecord* r = state.cell(index))
        return r;
    return &commandCells[index];
}

float TQUniClient::storedValue(int index) {
    const TQParamRecord* r = recordFor(index);
    return r ? r->value : 0.0f;
}

// Stores the simple switches here and passes grouped ids to their own setters. The command setters
// fetch the record again and dereference it without a test, so they rely on the null check made
// here.
void TQUniClient::applyParameter(int index, float v) {
    // As unsigned, a negative index becomes a very large number, so one comparison rejects both
    // ends.
    if ((unsigned)index > (unsigned)kTQHighestParamIndex)
        return;
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };
    switch (index) {
    case 230:
    case 231:
    case 287:
    case 288:
        switchRecord(*r, v);
        refresh();
        break;
    case 281:
        switchRecord(*r, v);
        refresh();
        // 281 and 282 work as a pair: a press of one sets the mode and a press of the other clears
        // it. The release stores 0 in the record and leaves the mode alone.
        if (r->step > 0)
            harvesterMode = 1.0f;
        break;
    case 282:
        switchRecord(*r, v);
        refresh();
        if (r->step > 0)
            harvesterMode = 0.0f;
        break;
    case 286:
    case 296:
    case 297:
    case 298:
    case 299:
        switchRecord(*r, v);
        break;
    case 293:
        // For v from 0 to 1 the choice is 0, 1 or 2, and the whole number, not v, goes on to 328:
        // v = 0.4 gives 1.2 and sends 1.
        choiceRecord(*r, v, 3);
        setParameter(328, r->stepped);
        break;
    case 294:
        switchRecord(*r, v);
        refresh();
        if (r->step > 0)
            settingsPanelShown = 0.0f;
        break;
    case 295:
        switchRecord(*r, v);
        // Switching 295 off leaves recordingFreeze at its last value; it is copied again by 464
        // only while 295 is on.
        if (r->step > 0)
            recordingFreeze = waveformMouseState;
        break;
    case 324:
        // With a single choice the upper limit is 0, so 0.7 is kept in value while stepped and
        // step become 0.
        choiceRecord(*r, v, 1);
        break;
    case 464:
        r->value = v;
        // waveformMouseState is filled by copyMouseArea, so the mouse state has to be copied
        // before this id is applied.
        if (recordFor(295)->stepped > 0.0f)
            recordingFreeze = waveformMouseState;
        break;
    case 522:
        r->value = v;
        if (settingsMouseState > 0.0f)
            settingsPanelShown = 0.0f;
        break;
    case 67:
    case 68:
    case 69:
    case 229:
        setRecorderParameter(index, v);
        break;
    case 60:
    case 61:
    case 232:
        setOutputParameter(index, v);
        break;
    case 50:
    case 51:
    case 52:
    case 63:
    case 331:
        setFilterParameter(index, v);
        break;
    case 53:
    case 54:
    case 55:
    case 322:
        setReverbParameter(index, v);
        break;
    case 56:
    case 57:
    case 58:
    case 323:
        setDelayParameter(index, v);
        break;
    case 70: case 71: case 72: case 90: case 91: case 92:
    case 245: case 246: case 247: case 251: case 252:
        setClockParameter(index, v);
        break;
    case 46: case 47: case 48: case 49: case 267: case 314: case 315: case 316:
        setEnvLfoParameter(index, v);
        break;
    case 253: case 254: case 255: case 257: case 259: case 269: case 270: case 271: case 272:
        setSequencerParameter(index, v);
        break;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 21:
    case 85:
    case 88:
    case 290:
    case 291:
    case 301:
    case 317:
    case 318:
    case 319:
    case 320:
    case 327:
    case 328:
    case 329:
    case 330:
        setMainKnobParameter(index, v);
        break;
    case 64:
    case 65:
    case 66:
    case 321:
        setDetectorParameter(index, v);
        break;
    case 3: case 16: case 22: case 23: case 24: case 25: case 26: case 27:
    case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35:
    case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43:
    case 44: case 45: case 302: case 303: case 304: case 305: case 306: case 307:
    case 308: case 309: case 310: case 311: case 312: case 313: case 470: case 471:
    case 472: case 473: case 474: case 475: case 476: case 477: case 478: case 479:
    case 480: case 481: case 484: case 485: case 486: case 487: case 488: case 489:
    case 490: case 491: case 492: case 493: case 494: case 495: case 496: case 497:
    case 498: case 499: case 500: case 501: case 502: case 503: case 504: case 505:
    case 506: case 507:
        setMatrixParameter(index, v);
        break;
    // Buttons and plain settings are interleaved between 253 and 279, so the split is by listed id
    // and not by range.
    case 256: case 258: case 260: case 261: case 262: case 263: case 264: case 265: case 266:
    case 268: case 273: case 274: case 275: case 276: case 277: case 278: case 279:
        setSequencerCommand(index, v);
        break;
    case 93: case 94: case 235: case 242: case 248: case 249: case 250: case 280: case 300: case 332: case 523:
        setModPanelCommand(index, v);
        break;
    case 283: case 284: case 285:
        setHeaderCommand(index, v);
        break;
    // For most of these ids v is merely stored; the button and position come from the cells that
    // copyMouseArea filled for the same tag.
    case 508: case 509: case 510: case 511: case 512: case 513: case 514: case 515: case 516: case 517:
    case 518: case 519: case 520:
        setMouseCommand(index, v);
        break;
    case 73: case 74: case 75: case 76: case 77: case 78:
    case 79: case 80: case 81: case 82: case 83: case 84:
    case 86:
    case 87:
    case 89:
    case 233:
    case 465:
        setOrbiterParameter(index, v);
        break;
    case 234: case 236: case 237: case 238: case 239: case 240: case 241:
    case 325:
    case 466:
    case 467:
    case 469:
        setFlightParameter(index, v);
        break;
    case 20:
    case 243:
    case 244:
        setMoonParameter(index, v);
        break;
    case 326:
        setEditorFeedParameter(index, v);
        break;
    default:
        // Feature cases keep their value until their handling is in place.
        r->value = v;
        break;
    }
}
