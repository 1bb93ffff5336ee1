#pragma once
// The first 4590 primes (as floats, then two zeros) and an index that rounds any length below
// 44100 down to a prime: primes[index[n]] (n = 0 and 1 give 2).

constexpr int kTQPrimeCount = 4590;
constexpr int kTQPrimeIndexLength = 44100;

const float* getPrime4590();
const float* getPrime44100();
