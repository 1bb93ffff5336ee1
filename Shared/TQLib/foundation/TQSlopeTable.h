#pragma once
// 128 bending curves of 129 values, built once at load.

void initSlopeTable();    // builds the table unless it exists
void deInitSlopeTable();  // frees it; nothing when it does not exist
float** getStandartSlopeTable();

// Frees the table when destroyed (at unload).
class TQSlopeTableInit {
public:
    TQSlopeTableInit() = default;
    ~TQSlopeTableInit();
};
