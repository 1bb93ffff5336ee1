/*
 * Keeps a parameter's value in its real units and converts to and from the host's 0 to 1 range
 * through a taper. A plug-in edit enters at SetNormalizedValue, which either asks the host through
 * the automation delegate or falls through to UpdateNormalizedValue, the one method that changes
 * the value after construction. Display text and the typed getters read the real value directly,
 * without the taper.
 */
#pragma once
// A plug-in parameter: identifier, name, real value with taper and display delegates, steps,
// type and the automation route to the host.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "Platform/aax/AAX.h"
#include "Platform/aax/AAX_DisplayDelegates.h"
#include "Platform/aax/AAX_IController.h"
#include "Platform/aax/AAX_TaperDelegates.h"

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual bool Automatable() const = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;

    // From the plug-in: a set request to the host when automatable and a host is attached,
    // otherwise applied at once.
    virtual void SetNormalizedValue(double value) = 0;
    // From the host: applied at once.
    virtual void UpdateNormalizedValue(double value) = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedDefaultValue(double value) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetNumberOfSteps(uint32_t steps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual AAX_EParameterValueType GetValueType() const = 0;
    virtual bool GetValueString(std::string* text) const = 0;

    // These return false and leave the output alone when the parameter holds another type; nothing
    // is converted.
    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsInt32(int32_t* value) const = 0;
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool GetValueAsDouble(double* value) const = 0;

    virtual void Touch() = 0;
    virtual void Release() = 0;
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
    // Both delegates are cloned, so the caller may pass temporaries. The default goes through the
    // taper's constraint before it is stored, and the parameter starts at that value. A bool
    // starts discrete with 2 steps, any other type continuous with 128.
    AAX_CParameter(AAX_CParamID identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : mID(identifier ? identifier : ""), mName(name ? name : ""), mTaper(taper.Clone()), mDisplay(display.Clone()),
          mAutomatable(automatable), mValue(mTaper->ConstrainRealValue(defaultValue)), mDefault(mValue),
          mSteps(std::is_same_v<T, bool> ? 2 : 128),
          mType(std::is_same_v<T, bool> ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous) {}

    const char* Identifier() const override { return mID.c_str(); }
    const char* Name() const override { return mName.c_str(); }
    bool Automatable() const override { return mAutomatable; }
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override { mDelegate = delegate; }

    // With a delegate attached, an automatable parameter keeps its value here and only the clamped
    // request goes out, such as 1.0 for an input of 1.3.
    void SetNormalizedValue(double value) override {
        if (mAutomatable && mDelegate)
            mDelegate->PostSetValueRequest(mID.c_str(), clampUnit(value));
        else
            UpdateNormalizedValue(value);
    }
    void UpdateNormalizedValue(double value) override { mValue = mTaper->NormalizedToReal(clampUnit(value)); }
    // Computed from the real value, so a taper that rounds can give back a different number from
    // the one last set.
    double GetNormalizedValue() const override { return mTaper->RealToNormalized(mValue); }
    void SetNormalizedDefaultValue(double value) override { mDefault = mTaper->NormalizedToReal(clampUnit(value)); }
    double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized(mDefault); }
    // Kept for the host to read; values aren't rounded to the steps here.
    void SetNumberOfSteps(uint32_t steps) override { mSteps = steps; }
    uint32_t GetNumberOfSteps() const override { return mSteps; }
    void SetType(AAX_EParameterType type) override { mType = type; }
    AAX_EParameterType GetType() const override { return mType; }
    // Chosen at compile time. The bool test must come first because bool is an integral type too
    // and would otherwise report Int32.
    AAX_EParameterValueType GetValueType() const override {
        if constexpr (std::is_same_v<T, bool>)
            return AAX_eParameterValueType_Bool;
        else if constexpr (std::is_integral_v<T>)
            return AAX_eParameterValueType_Int32;
        else if constexpr (std::is_same_v<T, float>)
            return AAX_eParameterValueType_Float;
        else
            return AAX_eParameterValueType_Double;
    }
    bool GetValueString(std::string* text) const override { return mDisplay->ValueToString(mValue, text); }

    bool GetValueAsBool(bool* value) const override { return get(value); }
    bool GetValueAsInt32(int32_t* value) const override { return get(value); }
    bool GetValueAsFloat(float* value) const override { return get(value); }
    bool GetValueAsDouble(double* value) const override { return get(value); }

    // Unlike set requests, gestures are sent even when the parameter isn't automatable; without a
    // delegate they are dropped.
    void Touch() override {
        if (mDelegate)
            mDelegate->PostTouchRequest(mID.c_str());
    }
    void Release() override {
        if (mDelegate)
            mDelegate->PostReleaseRequest(mID.c_str());
    }

    T GetValue() const { return mValue; }

private:
    // The negated test also catches NaN, for which the comparison is false, and turns it into 0.
    static double clampUnit(double v) { return !(v >= 0.0) ? 0.0 : (v > 1.0 ? 1.0 : v); }
    template <class U>
    bool get(U* out) const {
        if (!out)
            return false;
        if constexpr (std::is_same_v<T, U>) {
            *out = mValue;
            return true;
        } else {
            return false;
        }
    }

    std::string mID, mName;
    // Must stay declared before mValue: members are initialised in declaration order, and mValue's
    // initialiser calls the taper.
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    bool mAutomatable;
    T mValue, mDefault;
    uint32_t mSteps;
    AAX_EParameterType mType;
    // Not owned; null means no host is attached, and set requests are then applied locally.
    AAX_IAutomationDelegate* mDelegate = nullptr;
};
