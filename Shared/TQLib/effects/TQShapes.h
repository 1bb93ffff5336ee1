#pragma once
// LFO shape kernels: a phase x in radians, 0 up to 2*pi, to a value from -1 to 1.

// The single-precision sine of x.
float tqbsine(float x);
// A triangle in sine phase: 0 at 0, +1 at pi/2, 0 at pi, -1 at 3*pi/2.
float tqbtri(float x);
// The cube of tqbtri.
float tqbcubic(float x);
// A cubic shape with +1 at pi/2 and -1 at 3*pi/2 that dwells near -1 (-0.75 at 0 and pi).
float tqbcubic2(float x);
