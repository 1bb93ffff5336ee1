/*
 * Holds one constant table that tells, for each parameter or command identifier it handles, which
 * section it belongs to, where it comes in the re-apply order and how to reach its value record
 * inside a given TQUniClientState. Two further arrays are worked out from that table at compile
 * time, one from identifier to row and one from re-apply position to identifier, so neither can
 * drift away from the rows. A static_assert checks the rows before the build can succeed. The
 * functions at the end only hand out views of this constant data, so they share no changing state
 * and may be called in any order.
 */
#include "Plugin/params/TQParamHandling.h"

#include <array>

#include "Plugin/params/TQParameterTable.h"
#include "Plugin/state/TQUniClientState.h"

namespace {
using S = TQParamSection;

// The lambda captures nothing and receives the state at the time of the call, so one constant
// table serves whichever TQUniClientState is passed in. The argument is pasted as text, which is
// why an array element works too: the kParamSpeed row yields &s.grainParams.destinations[3]. The
// pointer leads into the caller's state and is valid only as long as that state lives. The fixed
// return type makes a member that is not a TQParamRecord fail to compile.
#define TQ_CELL(member) [](TQUniClientState& s) -> TQParamRecord* { return &s.member; }
// Marks a row that has no accessor, so code walking the table must test this column for null
// before calling it. Null does not mean that the identifier has no record elsewhere: modSequencer
// reads recordFor(kCmdLengthRowClear)->stepped although that row is a command here. A command may
// still have a re-apply position, as kCmdDryWetIsolate does with 139.
#define TQ_COMMAND nullptr

// identifier, section, re-apply position, value record
constexpr TQParamHandling kRows[kTQHandledParamCount] = {
    {kParamDryWet, S::Plain, 138, TQ_CELL(output.dryWet)},
    {kParamFxLevel, S::Plain, 134, TQ_CELL(output.fxLevel)},
    {kParamGrainPan, S::MainKnobs, 132, TQ_CELL(grainScheduler.grainPan)},
    {kParamModMix, S::Matrix, 128, TQ_CELL(modMatrix.modMix)},
    {kParamDensity, S::MainKnobs, 31, TQ_CELL(grainParams.destinations[0])},
    {kParamDMode, S::MainKnobs, 32, TQ_CELL(grainParams.destinations[1])},
    {kParamGrainSize, S::MainKnobs, 33, TQ_CELL(grainParams.destinations[2])},
    {kParamSpeed, S::MainKnobs, 34, TQ_CELL(grainParams.destinations[3])},
    {kParamPosition, S::MainKnobs, 35, TQ_CELL(grainParams.destinations[4])},
    {kParamJitter, S::MainKnobs, 36, TQ_CELL(grainParams.destinations[5])},
    {kParamPitch, S::MainKnobs, 37, TQ_CELL(grainParams.destinations[6])},
    {kParamModTime, S::MainKnobs, 38, TQ_CELL(grainParams.destinations[7])},
    {kParamFilterMod, S::MainKnobs, 39, TQ_CELL(grainParams.destinations[8])},
    {kParamAssign, S::MainKnobs, 40, TQ_CELL(grainParams.destinations[9])},
    {kParamReverb, S::MainKnobs, 41, TQ_CELL(grainParams.destinations[10])},
    {kParamDelay, S::MainKnobs, 42, TQ_CELL(grainParams.destinations[11])},
    {kParamModWarp, S::Matrix, 127, TQ_CELL(modMatrix.modWarp)},
    {kParamQuantGrainSize, S::MainKnobs, 48, TQ_CELL(grainParams.quantGrainSize)},
    {kParamQuantSpeed, S::MainKnobs, 49, TQ_CELL(grainParams.quantSpeed)},
    {kParamQuantPosition, S::MainKnobs, 43, TQ_CELL(grainParams.quantPosition)},
    {kParamMoonSpeed, S::Moon, 81, TQ_CELL(harvester.moonSpeed)},
    {kParamReverbMode, S::MainKnobs, 47, TQ_CELL(grainParams.reverbMode)},
    {kParamModOnOff1, S::Matrix, 102, TQ_CELL(modMatrix.switches[0])},
    {kParamModOnOff2, S::Matrix, 103, TQ_CELL(modMatrix.switches[1])},
    {kParamModOnOff3, S::Matrix, 104, TQ_CELL(modMatrix.switches[2])},
    {kParamModOnOff4, S::Matrix, 105, TQ_CELL(modMatrix.switches[3])},
    {kParamModOnOff5, S::Matrix, 106, TQ_CELL(modMatrix.switches[4])},
    {kParamModOnOff6, S::Matrix, 107, TQ_CELL(modMatrix.switches[5])},
    {kParamModOnOff7, S::Matrix, 108, TQ_CELL(modMatrix.switches[6])},
    {kParamModOnOff8, S::Matrix, 109, TQ_CELL(modMatrix.switches[7])},
    {kParamModOnOff9, S::Matrix, 110, TQ_CELL(modMatrix.switches[8])},
    {kParamModOnOff10, S::Matrix, 111, TQ_CELL(modMatrix.switches[9])},
    {kParamModOnOff11, S::Matrix, 112, TQ_CELL(modMatrix.switches[10])},
    {kParamModOnOff12, S::Matrix, 113, TQ_CELL(modMatrix.switches[11])},
    {kParamModAmount1, S::Matrix, 114, TQ_CELL(modMatrix.amounts[0])},
    {kParamModAmount2, S::Matrix, 115, TQ_CELL(modMatrix.amounts[1])},
    {kParamModAmount3, S::Matrix, 116, TQ_CELL(modMatrix.amounts[2])},
    {kParamModAmount4, S::Matrix, 117, TQ_CELL(modMatrix.amounts[3])},
    {kParamModAmount5, S::Matrix, 118, TQ_CELL(modMatrix.amounts[4])},
    {kParamModAmount6, S::Matrix, 119, TQ_CELL(modMatrix.amounts[5])},
    {kParamModAmount7, S::Matrix, 120, TQ_CELL(modMatrix.amounts[6])},
    {kParamModAmount8, S::Matrix, 121, TQ_CELL(modMatrix.amounts[7])},
    {kParamModAmount9, S::Matrix, 122, TQ_CELL(modMatrix.amounts[8])},
    {kParamModAmount10, S::Matrix, 123, TQ_CELL(modMatrix.amounts[9])},
    {kParamModAmount11, S::Matrix, 124, TQ_CELL(modMatrix.amounts[10])},
    {kParamModAmount12, S::Matrix, 125, TQ_CELL(modMatrix.amounts[11])},
    {kParamAttack, S::EnvLfo, 64, TQ_CELL(envLfo.attack)},
    {kParamHold, S::EnvLfo, 63, TQ_CELL(envLfo.hold)},
    {kParamDecay, S::EnvLfo, 62, TQ_CELL(envLfo.decay)},
    {kParamRate, S::EnvLfo, 67, TQ_CELL(envLfo.rate)},
    {kParamCutoff, S::Filter, 141, TQ_CELL(filter.cutoff)},
    {kParamReso, S::Filter, 142, TQ_CELL(filter.reso)},
    {kParamFilterDW, S::Filter, 140, TQ_CELL(filter.filterDW)},
    {kParamRevSize, S::Reverb, 143, TQ_CELL(reverb.revSize)},
    {kParamRevColor, S::Reverb, 145, TQ_CELL(reverb.revColor)},
    {kParamRevTail, S::Reverb, 144, TQ_CELL(reverb.revTail)},
    {kParamDelRate, S::Delay, 148, TQ_CELL(delay.delRate)},
    {kParamDelFeedback, S::Delay, 150, TQ_CELL(delay.delFeedback)},
    {kParamDelColor, S::Delay, 149, TQ_CELL(delay.delColor)},
    {kParamDWEnvTime, S::Plain, 137, TQ_CELL(output.dwEnvTime)},
    {kParamDWEnvDelay, S::Output, 136, TQ_CELL(output.dwEnvDelay)},
    {kParamDWEnvTrgSource, S::Output, 135, TQ_CELL(output.dwEnvTrgSource)},
    {kParamFxLevelEnv, S::Plain, 133, TQ_CELL(output.fxLevelEnv)},
    {kParamEnhance, S::Filter, 4, TQ_CELL(enhanceFilter.enhanceCell)},
    {kParamTrDetAutoMode, S::Detector, 29, TQ_CELL(transient.trDetAutoMode)},
    {kParamTrDetSens, S::Detector, 26, TQ_CELL(transient.trDetSens)},
    {kParamTrDetHold, S::Detector, 27, TQ_CELL(transient.trDetHold)},
    {kParamBufferSize, S::Recorder, 8, TQ_CELL(bufferModes.bufferSize)},
    {kParamRecTrigDivide, S::Recorder, 30, TQ_CELL(recorder.recTrigDivide)},
    {kParamRecordButton, S::Recorder, 0, TQ_CELL(recorder.recordButton)},
    {kParamTrigSeqClock, S::Clock, 59, TQ_CELL(sequencers.trigSeqClock)},
    {kParamModSeqClock, S::Clock, 194, TQ_CELL(display.modSeqClock)},
    {kParamRandomizeClock, S::Clock, 71, TQ_CELL(envLfo.randomizeClock)},
    {kParamHarvDensOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[0])},
    {kParamHarvModeOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[1])},
    {kParamHarvGrainSzOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[2])},
    {kParamHarvSpeedOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[3])},
    {kParamHarvPosOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[4])},
    {kParamHarvJitterOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[5])},
    {kParamHarvPitchOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[6])},
    {kParamHarvModTOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[7])},
    {kParamHarvFilterOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[8])},
    {kParamHarvAssignOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[9])},
    {kParamHarvReverbOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[10])},
    {kParamHarvDelayOnOff, S::Orbiter, 0, TQ_CELL(harvester.switches[11])},
    {kParamSlicePosition, S::MainKnobs, 51, TQ_CELL(grainParams.slicePosition)},
    {kParamHarvX, S::Orbiter, 153, TQ_CELL(display.harvX)},
    {kParamHarvY, S::Orbiter, 154, TQ_CELL(display.harvY)},
    {kParamMidiSlice, S::MainKnobs, 52, TQ_CELL(grainParams.midiSlice)},
    {kParamRadius, S::Orbiter, 73, TQ_CELL(orbit.radius)},
    {kParamHostClkDiv1, S::Clock, 82, TQ_CELL(clockDividers.hostClkDiv[0])},
    {kParamHostClkDiv2, S::Clock, 84, TQ_CELL(clockDividers.hostClkDiv[1])},
    {kParamHostClkDiv3, S::Clock, 86, TQ_CELL(clockDividers.hostClkDiv[2])},
    {kParamFrom, S::ModPanel, 16, TQ_CELL(bufferModes.from)},
    {kParamTo, S::ModPanel, 17, TQ_CELL(bufferModes.to)},
    {kParamRecTriggerMode, S::Recorder, 9, TQ_CELL(bufferModes.recTriggerMode)},
    {kCmdHeaderIncrement, S::Settings, 0, TQ_COMMAND},
    {kCmdHeaderDecrement, S::Settings, 0, TQ_COMMAND},
    {kCmdDryWetIsolate, S::Output, 139, TQ_COMMAND},
    {kParamOrbitInit, S::Orbiter, 0, TQ_CELL(harvester.orbitInit)},
    {kParamFlightInit, S::Flight, 0, TQ_CELL(flight.clearPoints)},
    {kParamMidiRead, S::ModPanel, 152, TQ_CELL(display.midiread)},
    {kParamFlightButton, S::Flight, 0, TQ_CELL(flight.flightStateOff)},
    {kParamFlightAll, S::Flight, 79, TQ_CELL(flight.all)},
    {kParamFlightRand, S::Flight, 0, TQ_CELL(flight.randomizeSpeeds)},
    {kParamFlightRandC, S::Flight, 0, TQ_CELL(flight.randomizePoints)},
    {kParamFlightButtonC, S::Flight, 0, TQ_CELL(flight.flightStateOn)},
    {kParamFlightActivate, S::Flight, 75, TQ_CELL(flight.flightActivate)},
    {kParamRndC, S::ModPanel, 0, TQ_CELL(harvester.moonRandom)},
    {kParamRecon, S::Moon, 80, TQ_CELL(harvester.recon)},
    {kParamDelete, S::Moon, 0, TQ_CELL(harvester.deleteCell)},
    {kParamHostClkDivButton1, S::Clock, 83, TQ_CELL(clockDividers.buttons[0])},
    {kParamHostClkDivButton2, S::Clock, 85, TQ_CELL(clockDividers.buttons[1])},
    {kParamHostClkDivButton3, S::Clock, 87, TQ_CELL(clockDividers.buttons[2])},
    {kCmdMatrixListClear, S::ModPanel, 0, TQ_COMMAND},
    {kParamMatrixRand, S::ModPanel, 0, TQ_CELL(harvester.matrixRand)},
    {kParamMatrixInit, S::ModPanel, 0, TQ_CELL(harvester.matrixInit)},
    {kParamRandomizeClockButton, S::Clock, 72, TQ_CELL(envLfo.randomizeClockButton)},
    {kParamTrigSeqClockButton, S::Clock, 60, TQ_CELL(sequencers.trigSeqClockButton)},
    {kParamSqEmit, S::Sequencer, 69, TQ_CELL(envLfo.sqEmit)},
    {kParamTrigFillInit, S::Sequencer, 0, TQ_CELL(sequencers.trigFillInit)},
    {kParamSqDW, S::Sequencer, 70, TQ_CELL(envLfo.sqDW)},
    {kParamTrigRand, S::SequencerCommand, 0, TQ_CELL(sequencers.trigRand)},
    {kParamSeqRandomize, S::Sequencer, 0, TQ_CELL(display.seqRandomize)},
    {kParamSeqFollowToggle, S::SequencerCommand, 0, TQ_CELL(display.followToggle)},
    {kParamSeqInitC, S::Sequencer, 0, TQ_CELL(display.seqInit)},
    {kCmdValueRowRamp, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowTriangle, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowInvert, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowSine, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowRotateLater, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowRotateEarlier, S::SequencerCommand, 0, TQ_COMMAND},
    {kParamSeqPanelOpen, S::SequencerCommand, 0, TQ_CELL(display.seqPanelOpen)},
    {kParamEnvShape, S::EnvLfo, 68, TQ_CELL(envLfo.envShape)},
    {kParamSeqPanelClose, S::SequencerCommand, 0, TQ_CELL(sequencers.seqPanelClose)},
    {kCmdValueRowFill, S::Sequencer, 0, TQ_COMMAND},
    {kCmdValueRowRandom, S::Sequencer, 0, TQ_COMMAND},
    {kCmdLengthRowClear, S::Sequencer, 0, TQ_COMMAND},
    {kCmdLengthRowRandom, S::Sequencer, 0, TQ_COMMAND},
    {kParamSeqFollowToggle2, S::SequencerCommand, 0, TQ_CELL(sequencers.followToggle2)},
    {kCmdValueRowRamp2, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowTriangle2, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowInvert2, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowSine2, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowRotateLater2, S::SequencerCommand, 0, TQ_COMMAND},
    {kCmdValueRowRotateEarlier2, S::SequencerCommand, 0, TQ_COMMAND},
    {kParamModPageToggle, S::ModPanel, 0, TQ_CELL(modMatrix.modPageToggle)},
    {kParamHarvesterOn, S::Settings, 0, TQ_CELL(recorder.harvesterOn)},
    {kParamHarvesterOff, S::Settings, 0, TQ_CELL(recorder.harvesterOff)},
    {kCmdUndo, S::Header, 0, TQ_COMMAND},
    {kCmdRedo, S::Header, 0, TQ_COMMAND},
    {kCmdSettingsPanel, S::Header, 0, TQ_COMMAND},
    {kParamPIso, S::Settings, 23, TQ_CELL(bufferModes.pIso)},
    {kParamPIsoC, S::Settings, 0, TQ_CELL(bufferModes.pIsoC)},
    {kParamPIsoCC, S::Settings, 0, TQ_CELL(bufferModes.pIsoCC)},
    {kParamDWM, S::Plain, 11, TQ_CELL(bufferModes.dwm)},
    {kParamRVM, S::MainKnobs, 12, TQ_CELL(bufferModes.rvm)},
    {kParamPMM, S::MainKnobs, 10, TQ_CELL(bufferModes.pmm)},
    {kParamLVM, S::Plain, 14, TQ_CELL(bufferModes.lvm)},
    {kParamQuality, S::Settings, 15, TQ_CELL(bufferModes.quality)},
    {kCmdSettingsClose, S::Settings, 0, TQ_COMMAND},
    {kParamQualityC, S::Settings, 13, TQ_CELL(bufferModes.qualityC)},
    {kParamMgo, S::Settings, 18, TQ_CELL(bufferModes.mgo)},
    {kParamMgoC, S::Settings, 19, TQ_CELL(bufferModes.mgoC)},
    {kParamMgoCC, S::Settings, 20, TQ_CELL(bufferModes.mgoCC)},
    {kParamPIsoCCIsolate, S::Settings, 25, TQ_CELL(bufferModes.ccMapRecallIsolate)},
    {kParamModPanelClose, S::ModPanel, 0, TQ_CELL(modMatrix.modPanelClose)},
    {kParamListCC, S::MainKnobs, 131, TQ_CELL(grainScheduler.grainWindowList)},
    {kParamModSource1, S::Matrix, 90, TQ_CELL(modMatrix.sources[0])},
    {kParamModSource2, S::Matrix, 91, TQ_CELL(modMatrix.sources[1])},
    {kParamModSource3, S::Matrix, 92, TQ_CELL(modMatrix.sources[2])},
    {kParamModSource4, S::Matrix, 93, TQ_CELL(modMatrix.sources[3])},
    {kParamModSource5, S::Matrix, 94, TQ_CELL(modMatrix.sources[4])},
    {kParamModSource6, S::Matrix, 95, TQ_CELL(modMatrix.sources[5])},
    {kParamModSource7, S::Matrix, 96, TQ_CELL(modMatrix.sources[6])},
    {kParamModSource8, S::Matrix, 97, TQ_CELL(modMatrix.sources[7])},
    {kParamModSource9, S::Matrix, 98, TQ_CELL(modMatrix.sources[8])},
    {kParamModSource10, S::Matrix, 99, TQ_CELL(modMatrix.sources[9])},
    {kParamModSource11, S::Matrix, 100, TQ_CELL(modMatrix.sources[10])},
    {kParamModSource12, S::Matrix, 101, TQ_CELL(modMatrix.sources[11])},
    {kParamList, S::EnvLfo, 66, TQ_CELL(envLfo.lfoWave)},
    {kParamEnvTrigger, S::EnvLfo, 58, TQ_CELL(sequencers.envTrigger)},
    {kParamLfoTrigger, S::EnvLfo, 65, TQ_CELL(envLfo.lfoTrigger)},
    {kParamScale, S::MainKnobs, 45, TQ_CELL(grainParams.scale)},
    {kParamModTimeTarget, S::MainKnobs, 44, TQ_CELL(grainParams.modTimeTarget)},
    {kParamFilterModChoice, S::MainKnobs, 46, TQ_CELL(grainParams.filterModChoice)},
    {kParamAssignTarget, S::MainKnobs, 50, TQ_CELL(grainParams.assignTarget)},
    {kParamBandSelect, S::Detector, 28, TQ_CELL(transient.bandselect)},
    {kParamReverbModeMenu, S::Reverb, 146, TQ_CELL(reverb.reverbModeMenu)},
    {kParamDelayModeC, S::Delay, 147, TQ_CELL(delay.delayModeC)},
    {kCmdScaleMenu, S::Settings, 21, TQ_COMMAND},
    {kParamHarvRetrigger, S::Flight, 22, TQ_CELL(bufferModes.harvRetrigger)},
    {kCmdLearnMenu, S::EditorFeed, 195, TQ_COMMAND},
    {kCmdWindowDisplay, S::MainKnobs, 1, TQ_COMMAND},
    {kCmdInterpolation, S::MainKnobs, 2, TQ_COMMAND},
    {kCmdGrainWindow, S::MainKnobs, 3, TQ_COMMAND},
    {kCmdReverbAlgorithm, S::MainKnobs, 5, TQ_COMMAND},
    {kParamFilters, S::Filter, 6, TQ_CELL(enhanceFilter.filtersCell)},
    {kCmdPanelSwitch, S::ModPanel, 7, TQ_COMMAND},
    {kCmdWaveformMouse, S::Settings, 151, TQ_COMMAND},
    {kCmdHarvesterMouse, S::Orbiter, 74, TQ_COMMAND},
    {kCmdFlightMouse, S::Flight, 76, TQ_COMMAND},
    {kCmdFlightSpeedDrag, S::Flight, 78, TQ_COMMAND},
    {kCmdFlightSelectionDrag, S::Flight, 77, TQ_COMMAND},
    {kCmdClearList1, S::Matrix, 155, TQ_COMMAND},
    {kCmdClearList1 + 1, S::Matrix, 156, TQ_COMMAND},
    {kCmdClearList1 + 2, S::Matrix, 157, TQ_COMMAND},
    {kCmdClearList1 + 3, S::Matrix, 158, TQ_COMMAND},
    {kCmdClearList1 + 4, S::Matrix, 159, TQ_COMMAND},
    {kCmdClearList1 + 5, S::Matrix, 160, TQ_COMMAND},
    {kCmdClearList1 + 6, S::Matrix, 161, TQ_COMMAND},
    {kCmdClearList1 + 7, S::Matrix, 162, TQ_COMMAND},
    {kCmdClearList1 + 8, S::Matrix, 163, TQ_COMMAND},
    {kCmdClearList1 + 9, S::Matrix, 164, TQ_COMMAND},
    {kCmdClearList1 + 10, S::Matrix, 165, TQ_COMMAND},
    {kCmdClearList1 + 11, S::Matrix, 166, TQ_COMMAND},
    {kCmdClearList2, S::Matrix, 167, TQ_COMMAND},
    {kCmdClearList2 + 1, S::Matrix, 168, TQ_COMMAND},
    {kCmdClearList2 + 2, S::Matrix, 169, TQ_COMMAND},
    {kCmdClearList2 + 3, S::Matrix, 170, TQ_COMMAND},
    {kCmdClearList2 + 4, S::Matrix, 171, TQ_COMMAND},
    {kCmdClearList2 + 5, S::Matrix, 172, TQ_COMMAND},
    {kCmdClearList2 + 6, S::Matrix, 173, TQ_COMMAND},
    {kCmdClearList2 + 7, S::Matrix, 174, TQ_COMMAND},
    {kCmdClearList2 + 8, S::Matrix, 175, TQ_COMMAND},
    {kCmdClearList2 + 9, S::Matrix, 176, TQ_COMMAND},
    {kCmdClearList2 + 10, S::Matrix, 177, TQ_COMMAND},
    {kCmdClearList2 + 11, S::Matrix, 178, TQ_COMMAND},
    {kCmdClearList3, S::Matrix, 179, TQ_COMMAND},
    {kCmdClearList3 + 1, S::Matrix, 180, TQ_COMMAND},
    {kCmdClearList3 + 2, S::Matrix, 181, TQ_COMMAND},
    {kCmdClearList3 + 3, S::Matrix, 182, TQ_COMMAND},
    {kCmdClearList3 + 4, S::Matrix, 183, TQ_COMMAND},
    {kCmdClearList3 + 5, S::Matrix, 184, TQ_COMMAND},
    {kCmdClearList3 + 6, S::Matrix, 185, TQ_COMMAND},
    {kCmdClearList3 + 7, S::Matrix, 186, TQ_COMMAND},
    {kCmdClearList3 + 8, S::Matrix, 187, TQ_COMMAND},
    {kCmdClearList3 + 9, S::Matrix, 188, TQ_COMMAND},
    {kCmdClearList3 + 10, S::Matrix, 189, TQ_COMMAND},
    {kCmdClearList3 + 11, S::Matrix, 190, TQ_COMMAND},
    {kCmdAssignGrid, S::Mouse, 88, TQ_COMMAND},
    {kCmdPanelToggleClose, S::Mouse, 89, TQ_COMMAND},
    {kCmdAssignClock1, S::Mouse, 191, TQ_COMMAND},
    {kCmdAssignClock2, S::Mouse, 192, TQ_COMMAND},
    {kCmdAssignClock3, S::Mouse, 193, TQ_COMMAND},
    {kCmdPanelToggle1, S::Mouse, 126, TQ_COMMAND},
    {kCmdTriggerGrid, S::Mouse, 61, TQ_COMMAND},
    {kCmdValueRow, S::Mouse, 55, TQ_COMMAND},
    {kCmdSequencerButton, S::Mouse, 57, TQ_COMMAND},
    {kCmdPanelDrag, S::Mouse, 56, TQ_COMMAND},
    {kCmdLengthRow, S::Mouse, 54, TQ_COMMAND},
    {kCmdClockDisplay, S::Mouse, 53, TQ_COMMAND},
    {kCmdPanelToggle2, S::Mouse, 129, TQ_COMMAND},
    {kCmdSettingsMouse, S::Settings, 24, TQ_COMMAND},
    {kCmdPanelClose, S::ModPanel, 130, TQ_COMMAND},
};

#undef TQ_CELL
#undef TQ_COMMAND

// Row position of each identifier 0..523; -1 for an identifier that is not handled.
constexpr auto kRowOf = [] {
    // One slot more than the highest identifier, so that identifier is itself a valid index. Zero
    // cannot stand for a hole because it is the position of the kParamDryWet row, hence the fill
    // with -1 before the rows are entered. The array is built during compilation, so a row whose
    // identifier lies outside it stops the build instead of writing out of bounds.
    std::array<short, kTQHighestParamIndex + 1> at{};
    at.fill(-1);
    for (int k = 0; k < kTQHandledParamCount; ++k)
        at[kRows[k].id] = (short)k;
    // For example, kParamModMix is the fourth row, so its slot holds 3. If two rows had the same
    // identifier the later one would win here; the ordering check below rejects such a table.
    return at;
}();

// Turns the re-apply column around: positions count from 1 and array indexes from 0, so position p
// lands at p - 1. kParamDryWet is the first row but has position 138, so it goes to index 137,
// after kParamDWEnvTime at 136 and before kCmdDryWetIsolate at 138.
constexpr auto kReapply = [] {
    // The slots start at zero and a row with position 0 is skipped, since it takes no part in
    // re-applying and would otherwise index -1. A position above kTQReapplyCount fails the build
    // here, because the write would leave the array during constant evaluation.
    std::array<int, kTQReapplyCount> ids{};
    for (const TQParamHandling& row : kRows)
        if (row.reapplyOrder > 0)
            ids[row.reapplyOrder - 1] = row.id;
    // Clashes and gaps are not visible in the result itself: with a shared position the later row
    // has overwritten the earlier one, and an unused position still holds 0. The check below finds
    // both by comparing the array with the rows again.
    return ids;
}();

// Proves three things together: identifiers rise strictly, each re-applied row owns its slot in
// kReapply, and there are as many such rows as slots. Distinct positions between 1 and the count,
// in that number, must fill every slot, so no separate search for gaps is needed.
constexpr bool rowsAreOrderedAndReapplyIsComplete() {
    // Counts the rows with a position above 0, for comparison with kTQReapplyCount at the end.
    int reapplied = 0;
    for (int k = 0; k < kTQHandledParamCount; ++k) {
        // Comparing neighbours is enough to order the whole table, and the k > 0 test keeps the
        // first row from looking at index -1. Equality fails as well, which rules out duplicate
        // identifiers. It also keeps the computed blocks apart: kCmdClearList1 + 11 has to stay
        // below kCmdClearList2.
        if (k > 0 && kRows[k].id <= kRows[k - 1].id)
            return false;
        // Position 0 may be shared by many rows, such as kParamRecordButton and the twelve
        // harvester switches, so those rows are exempt from the uniqueness test.
        if (kRows[k].reapplyOrder > 0) {
            ++reapplied;
            // The upper bound is tested first so that the lookup after it stays inside kReapply.
            // If two rows both claimed position 73, the slot would keep the identifier of the
            // later one, and the earlier row would find a stranger there and fail.
            if (kRows[k].reapplyOrder > kTQReapplyCount || kReapply[kRows[k].reapplyOrder - 1] != kRows[k].id)
                return false;
        }
    }
    // Catches gaps that the row-by-row test cannot see. With a count of 3 and rows at positions 1
    // and 3, both rows find themselves, but only 2 were counted, so the result is false.
    return reapplied == kTQReapplyCount;
}
// A new row therefore goes in at its place by identifier, together with a higher
// kTQHandledParamCount. If it is to be re-applied, kTQReapplyCount grows as well, and putting it
// in the middle of the order means renumbering the positions after it.
static_assert(rowsAreOrderedAndReapplyIsComplete(), "rows by identifier; each re-apply position used once");

}  // namespace

// The span refers to the static table without copying it, so it stays valid for the whole run of
// the program. Callers can rely on the rows rising by identifier, because the assertion above
// enforces it.
std::span<const TQParamHandling> tqParamHandlings() { return kRows; }

// Finds a row with a single array access instead of a search. The result is null both for an
// identifier out of range and for one in range without a row, so callers must test it before
// reading the row, and then test the row's accessor separately.
const TQParamHandling* tqParamHandling(int id) {
    // The unsigned comparison covers both ends at once: with a 32-bit int, -1 becomes 4294967295
    // and is refused like any number that is too large. The highest index itself passes, since
    // kRowOf has a slot for it.
    if ((unsigned)id > (unsigned)kTQHighestParamIndex)
        return nullptr;
    const short k = kRowOf[id];
    // A negative position marks an identifier inside the range that has no row; it must be turned
    // into null before it can be used as an index. The returned pointer leads into the static
    // table and needs no release.
    return k < 0 ? nullptr : &kRows[k];
}

// The sequence follows the re-apply positions, not the identifiers, with position 1,
// kCmdWindowDisplay, at the front. It mixes parameters and commands, so a loop over it will meet
// rows whose accessor is null.
std::span<const int> tqReapplyIds() { return kReapply; }

// Returns string literals, so the text is never null and must not be freed. The wording is for
// reading and does not always match the enumerator, as with EnvLfo and "envelope and LFO".
const char* tqParamSectionName(TQParamSection section) {
    // There is no default label, so a compiler that checks switches over enumerations can warn
    // when a new section has no name.
    switch (section) {
    case S::Plain: return "plain";
    case S::Settings: return "settings";
    case S::Recorder: return "recorder";
    case S::Output: return "output";
    case S::Detector: return "detector";
    case S::Clock: return "clock";
    case S::EnvLfo: return "envelope and LFO";
    // The request flags that modSequencer, valueRowRandomize and trigSequencer read through
    // recordFor belong to rows of this section, for example kCmdValueRowFill and
    // kParamTrigFillInit.
    case S::Sequencer: return "sequencer";
    // Kept apart from the section above: the value-row ramp, triangle, invert, sine and rotate
    // commands are here, in both their sets, while fill and random are in Sequencer.
    case S::SequencerCommand: return "sequencer command";
    case S::ModPanel: return "modulation panel";
    // Its rows, undo, redo and the settings panel, all have position 0, so going through
    // tqReapplyIds never repeats an undo or redo.
    case S::Header: return "header";
    // Rows of this section have no accessor, yet each has a re-apply position. Not every mouse
    // command is filed here: kCmdHarvesterMouse is under Orbiter and kCmdFlightMouse under Flight.
    case S::Mouse: return "mouse area";
    case S::Matrix: return "matrix";
    // A section does not tell where the record lives. Among the orbiter rows, the radius is in the
    // orbit block, Harv X and Harv Y are in display and the twelve switches are in harvester.
    case S::Orbiter: return "orbiter";
    case S::Flight: return "flight";
    case S::Moon: return "moon";
    case S::MainKnobs: return "main knobs";
    case S::Filter: return "filter";
    case S::Reverb: return "reverb";
    case S::Delay: return "delay";
    // Used by one row only, kCmdLearnMenu, which has position 195 and so comes last in the
    // re-apply order.
    case S::EditorFeed: return "editor feed";
    }
    // Reached only when the argument matches none of the cases, for instance a number cast to the
    // enumeration. It gives callers printable text where running off the end of the function would
    // be undefined behaviour.
    return "?";
}
