/*
 * Converts parameter values both ways between real units and the 0..1 scale, either as an on/off
 * switch or along a straight line. Both conversions of the linear mapping pass through
 * ConstrainRealValue, so out-of-range input ends at a limit instead of failing. The delegates hold
 * no changing state, and Clone returns a new heap object that the caller must delete.
 */
#pragma once
// Taper delegates: the mapping between a parameter's real value and its normalised value 0..1.
#include <cmath>

template <class T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T value) const = 0;
};

// false below 0.5, true from 0.5 on.
template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMinimumValue() const override { return T(false); }
    T GetMaximumValue() const override { return T(true); }
    T ConstrainRealValue(T value) const override { return T(value != T(false)); }
    T NormalizedToReal(double normalized) const override { return T(normalized >= 0.5); }
    double RealToNormalized(T value) const override { return value != T(false) ? 1.0 : 0.0; }
};

// Linear between minimum and maximum; real values are rounded to 1/RealPrecision.
template <class T, int RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    explicit AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : mMin(minimum), mMax(maximum) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMinimumValue() const override { return mMin; }
    T GetMaximumValue() const override { return mMax; }
    T ConstrainRealValue(T value) const override {
        // The limits may be given in descending order, so they are sorted before clamping.
        T lo = mMin < mMax ? mMin : mMax, hi = mMin < mMax ? mMax : mMin;
        if (!(value >= lo))
            return lo;  // also catches NaN
        return value > hi ? hi : value;
    }
    T NormalizedToReal(double normalized) const override {
        // The negated test also sends NaN to 0.
        if (!(normalized >= 0.0))
            normalized = 0.0;
        if (normalized > 1.0)
            normalized = 1.0;
        double real = double(mMin) + normalized * (double(mMax) - double(mMin));
        // Rounding can step past a limit, so the result is constrained again: with a maximum of
        // 0.9996 and precision 1000, normalized 1.0 rounds to 1.0 and is pulled back to 0.9996.
        if (RealPrecision > 0)
            real = std::round(real * double(RealPrecision)) / double(RealPrecision);
        return ConstrainRealValue(T(real));
    }
    double RealToNormalized(T value) const override {
        double range = double(mMax) - double(mMin);
        // Equal limits would divide by zero below.
        if (range == 0.0)
            return 0.0;
        // Descending limits work because both signs flip: from 10 to 0, the value 2.5 gives -7.5 /
        // -10 = 0.75.
        return (double(ConstrainRealValue(value)) - double(mMin)) / range;
    }

private:
    T mMin, mMax;
};
