#pragma once
// Basic types of the AAX plug-in interfaces: results, identifiers, stem formats, properties,
// chunk records, MIDI packets and the procedure types a bundle hands to its host.
#include <cstddef>
#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;      // four-character code, first character in the top byte
typedef uint32_t AAX_CFieldIndex;  // index of a field in an algorithm context record
typedef const char* AAX_CParamID;  // parameter identifier text
typedef double AAX_CSampleRate;
typedef int32_t AAX_CPropertyValue;
typedef int32_t AAX_CSelector;
typedef uint32_t AAX_CProcPtrID;

enum AAX_EError : int32_t {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_INVALID_ARGUMENT = -20002,
    AAX_ERROR_NULL_ARGUMENT = -20003,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_INVALID_CHUNK_DATA = -20009,
    AAX_ERROR_UNIMPLEMENTED = -20010,
    AAX_ERROR_DUPLICATE_ID = -20011,
    AAX_ERROR_INVALID_FIELD_INDEX = -20012,
    AAX_ERROR_UNKNOWN_OBJECT = -20013,
    AAX_ERROR_NOT_AVAILABLE = -20014,
};

// Four-character code from text: AAX_FourCC("TeQu") == 0x54655175.
constexpr AAX_CTypeID AAX_FourCC(const char (&s)[5]) {
    return (AAX_CTypeID(uint8_t(s[0])) << 24) | (AAX_CTypeID(uint8_t(s[1])) << 16) | (AAX_CTypeID(uint8_t(s[2])) << 8) |
           AAX_CTypeID(uint8_t(s[3]));
}

// Stem formats: channel count in the low 16 bits.
enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono = 0x00001,
    AAX_eStemFormat_Stereo = 0x10002,
};
constexpr int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(int32_t format) { return format & 0xFFFF; }

// Property numbers. Numbers without a name here are passed through as they are.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
};

enum AAX_EDataInPortType : int32_t {
    AAX_eDataInPortType_Unbuffered = 0,
    AAX_eDataInPortType_Buffered = 1,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
};

enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// The value class of a parameter (the template argument of AAX_CParameter).
enum AAX_EParameterValueType : int32_t {
    AAX_eParameterValueType_Bool = 0,
    AAX_eParameterValueType_Int32 = 1,
    AAX_eParameterValueType_Float = 2,
    AAX_eParameterValueType_Double = 3,
};

enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
};

enum AAX_EProcPtrID : uint32_t {
    AAX_eProcPtrID_Create_EffectParameters = 0,
    AAX_eProcPtrID_Create_EffectGUI = 1,
};

// Notices a host sends a plug-in instance through NotificationReceived.
enum AAX_ENotificationEvent : AAX_CTypeID {
    // The host starts rendering faster than real time (a bounce from a file); no data.
    AAX_eNotificationEvent_EnteringOfflineMode = AAX_FourCC("OffE"),
    // The host renders in real time again; no data.
    AAX_eNotificationEvent_ExitingOfflineMode = AAX_FourCC("OffX"),
};

enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_Native = 1,
};

struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

// A chunk as the host hands it over: header fields, then fSize data bytes. The host allocates
// AAX_CHUNK_HEADER_SIZE + size bytes.
struct AAX_SPlugInChunk {
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    int32_t fSize;
    char fName[32];
    char fData[1];
};
constexpr size_t AAX_CHUNK_HEADER_SIZE = offsetof(AAX_SPlugInChunk, fData);

// One MIDI message of a MIDI node's stream; mTimestamp is the frame offset in the block.
struct AAX_CMidiPacket {
    uint32_t mTimestamp;
    uint32_t mLength;
    unsigned char mData[4];
};

struct AAX_CMidiStream {
    uint32_t mBufferSize;  // number of packets
    AAX_CMidiPacket* mBuffer;
};

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// Native process procedure: an array of pointers to algorithm context records, one per
// instance, from instancesBegin up to (not including) instancesEnd. A context record is an
// array of pointers, one per field index the component described: audio in and out point to
// arrays of channel pointers, the buffer length to an int32_t, a data-in port to its latest
// packet data (all zero until the first packet arrives), a MIDI node to an AAX_IMIDINode.
typedef void (*AAX_CProcessProc)(void* const instancesBegin[], const void* instancesEnd);
typedef int32_t (*AAX_CInstanceInitProc)(const void* instanceContext, int32_t action);
typedef int32_t (*AAX_CBackgroundProc)();
typedef AAX_IEffectParameters* (*AAX_CCreateEffectParametersProc)();
typedef AAX_IEffectGUI* (*AAX_CCreateEffectGUIProc)();

// Copies text into a host or plug-in buffer of size bytes, cut to fit and always terminated.
// Returns false when the text had to be cut or the buffer is unusable.
bool AAX_CopyText(char* dest, int32_t size, const char* text);
