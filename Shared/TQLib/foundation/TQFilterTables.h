#pragma once
// Two sets of 11 gain curves of 11 points, as 121 {value, delta} pairs (242 floats) each.

const float* get121Filter1();
const float* get121Filter2();
