/*
 * Builds two lookup tables at compile time and hands out pointers to them: the first primes in
 * ascending order, and for each number in range the position of the largest prime not above it.
 */
#include "foundation/TQPrimeTables.h"

#include <array>

namespace {

constexpr int kSieveLimit = 44102;  // the 4590th prime is 44101

struct PrimeTables {
    std::array<float, kTQPrimeCount + 2> sDataList135table{};
    std::array<float, kTQPrimeIndexLength> sroundPrime136table{};
};

constexpr PrimeTables buildPrimes() {
    PrimeTables t{};
    std::array<bool, kSieveLimit + 1> composite{};
    for (int i = 2; i * i <= kSieveLimit; ++i)
        if (!composite[i])
            for (int j = i * i; j <= kSieveLimit; j += i)
                composite[j] = true;
    int count = 0;
    int last = 0;  // position of the largest prime so far
    for (int n = 0; n <= kSieveLimit; ++n) {
        const bool prime = n >= 2 && !composite[n];
        if (prime && count < kTQPrimeCount) {
            t.sDataList135table[count] = (float)n;
            last = count;
            ++count;
        }
        // `last` already takes in n itself, so 7 gives 3, its own position in 2, 3, 5, 7 counted
        // from 0, and 10 gives 3 as well.
        if (n < kTQPrimeIndexLength)
            t.sroundPrime136table[n] = n < 2 ? 0.0f : (float)last;
    }
    return t;
}

constexpr PrimeTables kPrimes = buildPrimes();

}  // namespace

const float* getPrime4590() { return kPrimes.sDataList135table.data(); }
const float* getPrime44100() { return kPrimes.sroundPrime136table.data(); }
