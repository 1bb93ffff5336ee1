#pragma once
// Packets: small blocks of data that the plug-in posts to data-in ports of its algorithm
// context. The dispatcher keeps one packet per registration and, on Dispatch, fills every
// packet marked dirty through its handler and posts it to the host.
#include <memory>
#include <string>
#include <vector>

#include "Platform/aax/AAX.h"

class AAX_IController;
class AAX_CParameterManager;

class AAX_CPacket {
public:
    static constexpr uint32_t kCapacity = 64;
    AAX_CPacket(AAX_CParamID paramID, AAX_CFieldIndex port) : mParamID(paramID ? paramID : ""), mPort(port) {}

    AAX_CFieldIndex GetID() const { return mPort; }
    const char* GetParamID() const { return mParamID.c_str(); }
    // Storage for the data; the handler writes through it and sets the size.
    template <class T>
    T* GetPtr() {
        static_assert(sizeof(T) <= kCapacity, "packet data too large");
        return reinterpret_cast<T*>(mData);
    }
    const void* GetData() const { return mData; }
    // Sizes above the capacity are cut to it.
    void SetSize(uint32_t size) { mSize = size > kCapacity ? kCapacity : size; }
    uint32_t GetSize() const { return mSize; }

private:
    std::string mParamID;
    AAX_CFieldIndex mPort;
    uint32_t mSize = 0;
    alignas(8) unsigned char mData[kCapacity] = {};
};

class AAX_IPacketHandler {
public:
    virtual ~AAX_IPacketHandler() = default;
    virtual AAX_IPacketHandler* Clone() const = 0;
    virtual AAX_Result CallHandler(AAX_CPacket& packet) const = 0;
};

template <class T>
class AAX_CPacketHandler : public AAX_IPacketHandler {
public:
    typedef AAX_Result (T::*Handler)(AAX_CPacket&);
    AAX_CPacketHandler(T* object, Handler handler) : mObject(object), mHandler(handler) {}
    AAX_CPacketHandler* Clone() const override { return new AAX_CPacketHandler(*this); }
    AAX_Result CallHandler(AAX_CPacket& packet) const override {
        if (!mObject || !mHandler)
            return AAX_ERROR_NULL_OBJECT;
        return (mObject->*mHandler)(packet);
    }

private:
    T* mObject;
    Handler mHandler;
};

class AAX_CPacketDispatcher {
public:
    AAX_CPacketDispatcher() = default;
    AAX_CPacketDispatcher(const AAX_CPacketDispatcher&) = delete;
    AAX_CPacketDispatcher& operator=(const AAX_CPacketDispatcher&) = delete;

    void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters);

    // A new registration is dirty, so the first Dispatch posts it.
    AAX_Result RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex port, const AAX_IPacketHandler& handler);
    template <class T>
    AAX_Result RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex port, T* object,
                              AAX_Result (T::*handler)(AAX_CPacket&)) {
        return RegisterPacket(paramID, port, AAX_CPacketHandler<T>(object, handler));
    }
    // Marks every packet registered for paramID.
    AAX_Result SetDirty(AAX_CParamID paramID, bool dirty = true);
    // Fills and posts every dirty packet; the first failure is returned, the rest still sent.
    AAX_Result Dispatch();
    void Clear();

    // Handler that writes the current value of the packet's parameter: a bool or an int as a
    // 32-bit int, a float as a float, a double as a double.
    AAX_Result GenerateSingleValuePacket(AAX_CPacket& packet);

private:
    struct Entry {
        AAX_CPacket packet;
        std::unique_ptr<AAX_IPacketHandler> handler;
        bool dirty;
    };
    std::vector<Entry> mEntries;
    AAX_IController* mController = nullptr;
    AAX_CParameterManager* mParameters = nullptr;
};
