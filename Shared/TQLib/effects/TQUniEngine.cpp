/*
 * Gives an engine base whose operations do nothing or return 0, so a derived class overrides just
 * what it needs. Both change notifications call the virtual init(), so an override of init() also
 * serves rate and tempo changes.
 */
#include "effects/TQUniEngine.h"

TQUniEngine::TQUniEngine() : sysInfo(4, nullptr, nullptr, nullptr) {}

TQUniEngine::~TQUniEngine() = default;

void TQUniEngine::blockprocess(float*, float*, int) {}
void TQUniEngine::setparameter(int, float) {}
void TQUniEngine::init() {}
void TQUniEngine::onSRateChanged() { init(); }
void TQUniEngine::onBPMChanged() { init(); }
void TQUniEngine::clock() {}
void TQUniEngine::setParameter(int, float) {}
float TQUniEngine::getParameter(int) { return 0.0f; }
void TQUniEngine::getParameterLabel(int, char*, std::size_t) {}
void TQUniEngine::getParameterDisplay(int, char*, std::size_t) {}
void TQUniEngine::getParameterName(int, char*, std::size_t) {}
void TQUniEngine::load(TQChunk&, int) {}
void TQUniEngine::save(TQChunk&, int) {}
