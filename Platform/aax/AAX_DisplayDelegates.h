/*
 * Turns a parameter's real value into display text. A parameter keeps its own clone of its
 * delegate, and the percent decorator keeps a clone of the one it wraps, so delegates can be
 * passed as temporaries and combined.
 */
#pragma once
// Display delegates: the text a host shows for a parameter's real value.
#include <cstdio>
#include <memory>
#include <string>

template <class T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    // Returns a new heap object that the caller must own.
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, std::string* text) const = 0;
};

template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : mFalse(falseText ? falseText : ""), mTrue(trueText ? trueText : "") {}
    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override {
        *text = value != T(false) ? mTrue : mFalse;
        return true;
    }

private:
    std::string mFalse, mTrue;
};

// A number with Precision decimals followed by SpaceAfter spaces.
template <class T, unsigned Precision = 2, unsigned SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", int(Precision), double(value));
        *text = buffer;
        // The buffer limits the number to 63 characters; the spaces are added afterwards, outside
        // that limit.
        text->append(SpaceAfter, ' ');
        return true;
    }
};

// Shows value × 100 through the wrapped delegate, followed by "%".
template <class T>
class AAX_CPercentDisplayDelegateDecorator : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CPercentDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner) : mInner(inner.Clone()) {}
    // Written out because the unique_ptr member rules out the implicit copy that Clone would need;
    // each copy gets its own inner delegate.
    AAX_CPercentDisplayDelegateDecorator(const AAX_CPercentDisplayDelegateDecorator& other)
        : AAX_IDisplayDelegate<T>(), mInner(other.mInner->Clone()) {}
    AAX_CPercentDisplayDelegateDecorator& operator=(const AAX_CPercentDisplayDelegateDecorator&) = delete;
    AAX_CPercentDisplayDelegateDecorator* Clone() const override {
        return new AAX_CPercentDisplayDelegateDecorator(*this);
    }
    bool ValueToString(T value, std::string* text) const override {
        // With a float value of 0.5 and an inner number delegate of Precision 0 and SpaceAfter 1,
        // the inner text is "50 " and the result "50 %".
        if (!mInner->ValueToString(T(value * T(100)), text))
            return false;
        text->append("%");
        return true;
    }

private:
    std::unique_ptr<AAX_IDisplayDelegate<T>> mInner;
};
