#pragma once
// State of the flight path: the flight page's mouse cells (commands 466, 467, 469), the editing
// half of the control block (hits, adding, selection, speeds), the playback half that flies the
// harvester, deleting, and the random commands.
#include <cstdint>

#include "Plugin/modulation/TQModulationCells.h"

struct TQFlightState {
    static constexpr int kPoints = 12;

    // Mouse cells the editor writes before command 466: buttons and relative y (0 at the top).
    float leftButton = 0.0f, rightButton = 0.0f, relY = 0.0f;
    // Stored only: the command takes x from its value.
    float mouseX = 0.0f, mouseInside = 0.0f;
    // Command 466.
    float relX = 0.0f, mx = 0.0f, my = 0.0f;
    float grabX = 0.0f, grabY = 0.0f, grabMemX = 0.0f, grabMemY = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float newX = 49.0f, newY = 49.0f;
    float dragStartX = 0.0f, dragStartY = 0.0f;
    float targetRawX = 0.0f, targetRawY = 0.0f, targetX = 0.0f, targetY = 0.0f;

    // Speed knob (command 467): cells the editor writes, then the drag.
    float knobButton = 0.0f, knobRelY = 0.0f;
    float knobValue = 0.0f, knobGrab = 0.0f, knobMem = 0.0f, knobDelta = 0.0f, knobStep = 0.0f;
    float speedAtPress = 0.0f, candidate = 0.0f, candidateClamped = 0.0f;
    float applySelected = 0.0f, applyAll = 0.0f, prevApplyAll = 0.0f;
    float knobPressMem = 0.0f;

    // Selection drag (command 469): cells the editor writes, then the drag.
    float selButton = 0.0f, selRelY = 0.0f;
    float selValue = 0.0f, selGrab = 0.0f, selGrabMem = 0.0f, selOffset = 0.0f;
    float selAtPress = 0.0f, selCandidate = 0.0f, selTrunc = 0.0f, selButtonMem = 0.0f;

    // Editing half.
    float enable[kPoints] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float hits[kPoints] = {};
    float latched[kPoints] = {};
    // Sum, first and largest of the latched hits, made again only after a press latched them.
    TQHitSummaryCache latchedSummary;
    float hitSum = 0.0f;
    float leftMem = 0.0f;
    bool fullAtPress = false;
    float newPointFlag = 0.0f, prevNewPointFlag = 0.0f;
    int32_t firstHit = 0, largestHit = 0;
    float anyHit = 0.0f;
    float selectPlusOne = 1.0f, selectedSpeed = 0.0f;
    float marker[kPoints] = {};

    // Playback half.
    float position = 0.0f;
    float retriggerMem = 0.0f;
    float addMem = 0.0f, rememberedCount = 0.0f;
    float glideTarget[2] = {}, glideLast[2] = {}, glideCurrent[2] = {}, glideStep[2] = {}, glideRemaining[2] = {};
    float flownX = 0.0f, flownY = 0.0f;
    float marker2[kPoints] = {};
    float dragMem = 0.0f;
    float draggedX = 0.0f, draggedY = 0.0f;  // the pressed breakpoint, for the editor

    // Deleting.
    float rightMem = 0.0f;
    float deleteSet[kPoints] = {};
    float deleteSum = 0.0f, deleteGate = 0.0f, deleteMem = 0.0f, deletePrev = 0.0f;
    float countBefore = 0.0f, countAfter = 0.0f;
    int32_t deletedIndex = 0;

    // Random commands 238 and 239.
    float randomMem = 0.0f, randomCMem = 0.0f;
    float randomSpeeds[kPoints] = {}, randomX[kPoints] = {}, randomY[kPoints] = {};
    float randomCount = 0.0f;
};
