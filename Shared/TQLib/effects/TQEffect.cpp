#include "effects/TQEffect.h"

TQEffect::TQEffect() = default;
TQEffect::~TQEffect() = default;

void TQEffect::onBPMChange() {}
void TQEffect::onSRATEChange() {}
void TQEffect::onBlockSizeChange() {}
