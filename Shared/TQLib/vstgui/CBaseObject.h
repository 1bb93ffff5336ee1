#pragma once

namespace VSTGUI {

// Reference-counted root of the framework's shared objects. Every object starts with one
// reference; forget() at zero destroys it.
class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) : nbReference(1) {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }
    virtual ~CBaseObject() = default;

    virtual void forget();
    virtual void remember() { ++nbReference; }
    virtual long notify(CBaseObject* sender, const char* message);

    long getNbReference() const { return nbReference; }

private:
    long nbReference = 1;
};

}  // namespace VSTGUI
