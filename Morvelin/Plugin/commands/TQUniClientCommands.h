#pragma once
// State of the editor's commands: the edge memories, snapshots and draws of the sequencer
// buttons and mouse edits, the modulation panel's grid and clock buttons, the matrix
// randomiser, the panel switch with its animation timers, the panel toggles and drag, and the
// header buttons. The rows and lists the commands edit live in the state blocks.
#include <cstdint>

#include "Plugin/modulation/TQUniClientSequencer.h"

// An edge: a value that differs from the one seen at the previous call and is above 0.
struct TQEdge {
    float last = 0.0f;
    bool rise(float v) {
        const bool e = v != last && v > 0.0f;
        last = v;
        return e;
    }
};

struct TQCommandState {
    // The button cell of tag 520 (the sequencer state holds those of 508 to 519).
    TQMouseAreaCells panelBCells;
    // The button cell of tag 523 (stored; the command closes the panel whatever it holds).
    TQMouseAreaCells panelCloseCells;

    // 256: the press memory of the trigger pattern (the draw is the sequencer's).
    TQEdge trigRandEdge;
    // 258 and 273: one toggle of the transient-follow switch per press.
    TQEdge followEdge[2];
    float followTarget[2] = {};
    // Value-row buttons per button group: 0 invert, 1 rotate to later steps, 2 to earlier steps.
    TQEdge rowEdge[2][3];
    float rowSnapshot[2][3][16] = {};

    // 514: the trigger grid's paint value.
    TQEdge gridButtonEdge;
    float gridPaint = 0.0f;
    // 515 and 518: a press either drags the row's end or edits values.
    struct RowDrag {
        TQEdge pressEdge;
        float cPress = 0.0f, ePress = 0.0f;
        bool endDrag = false;
        TQEdge editEdge;
        float control = 0.0f, yPress = 0.0f, start = 0.0f;
        float editStep = 0.0f;
    };
    RowDrag valueRow, lengthRow;
    float stepCursorX = 0.0f;  // x of the editor's step cursor
    // 519: the clock display drag.
    float reportedClock = -1.0f;
    TQEdge clockEdge;
    float clockStart = 0.0f, clockYPress = 0.0f;

    // 242: random moon motion.
    int32_t moonJ = 0;      // j of the previous iteration
    float moonR = 0.0f;     // r of the previous iteration; the engine's start sets the first
    float moonLast = 0.0f;  // the last r of the previous call
    TQEdge moonEdge;
    float moonLengthDraw[12] = {};

    // 508: the assignment grid's button cells per row and their click memories.
    float gridLeft[3] = {}, gridRight[3] = {};
    TQEdge gridRowEdge[3];
    float gridStart[3] = {};
    // 510 to 512: the clock buttons' left states, the edge of their sum and the clock at the press.
    float clockButtons[3] = {};
    TQEdge clockSumEdge;
    float clockAtPress = 0.0f;

    // 249: the eight draw blocks A..H and what the randomiser derives from them.
    TQEdge randEdge[8];
    float draws[8][12] = {};
    float absValues[12] = {}, candidates[12] = {}, onValues[12] = {}, onCopy[12] = {};
    float lastAmount[12] = {}, sources[12] = {}, sourceCopy[12] = {}, offFlags[12] = {};
    float list1[12] = {}, list2[12] = {}, list3[12] = {};

    // 280: 1 - "Memory".
    float memoryInverse = 0.0f;

    // 332: the panel switch, its sum cell and the three animation timers.
    float panelEditorValue = 0.0f;  // written by the editor
    float panelSum = 0.0f;
    float timers[3] = {};
    float timerSwitchMemory = 0.0f;
    TQEdge timerRiseEdge, timerSumEdge;

    // 513 and 520: press memory, inverse, toggled cell.
    struct Toggle {
        TQEdge edge;
        float remembered = 0.0f;
        float inverse = 0.0f;
        float cell = 0.0f;
    };
    Toggle randomAssignToggle, panelBToggle;

    // 517: the panel drag.
    float dragValue[2] = {};
    float dragPrevious = 0.0f, dragStored = 0.0f;
    TQEdge dragEdge;
    float grabX = 0.0f, grabY = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    float accumulatedX = 0.0f, accumulatedY = 0.0f;

    // 283 to 285: the last switch seen and the remembered panel state.
    float lastSwitch[3] = {};
    float rememberedPanel = 0.0f;
    // The undo history's state when the queued Undo or Redo being applied was pressed (set by the
    // writer that takes it from the queue, for that change only).
    bool pressStamped = false;
    uint32_t pressStamp = 0;
};
