#pragma once

// The wave-out layer: a queue of caller-owned PCM buffers played in order
// through one output in the fixed format of the editor's PCM files (signed
// 16-bit little-endian, 2 channels, 44100 frames per second). The player
// polls it from the user-interface thread; there are no callbacks. A header
// is marked done, and the position advances, only inside calls on the
// device, so a position and the done flags read one after the other describe
// the same moment.

#include <QString>
#include <cstdint>

// Result codes of every wave-out call; 0 is success.
enum TWaveResult : std::uint32_t {
    wrNoError = 0,
    wrError = 1,          // unspecified failure
    wrNoDevice = 2,       // no sound server or output device
    wrBadFormat = 3,      // the output refuses the PCM format
    wrNotOpen = 4,        // call on a closed device
    wrAlreadyOpen = 5,    // open on an open device
    wrUnprepared = 6,     // write of a header that was not prepared
    wrStillPlaying = 7,   // unprepare of a header still queued
    wrDeviceLost = 8,     // the sound server went away while playing
    wrTimeout = 9,        // the sound server did not answer in time
    wrNoMemory = 10,
};

// Header flags, as the device keeps them.
constexpr std::uint32_t whdrDone = 0x01;
constexpr std::uint32_t whdrPrepared = 0x02;
constexpr std::uint32_t whdrInQueue = 0x10;

// One caller-owned buffer. The device reads Length bytes from Data between
// Write and the moment it sets whdrDone; the caller leaves them alone.
struct TWaveHeader {
    char* Data = nullptr;
    std::uint32_t Length = 0;
    std::uint32_t Flags = 0;
};

// Time formats of a position.
constexpr std::uint32_t wtMs = 1;
constexpr std::uint32_t wtSamples = 2;
constexpr std::uint32_t wtBytes = 4;

// A position: Format says what Value counts since the last reset; the
// counter is 32 bits wide and wraps.
struct TWaveTime {
    std::uint32_t Format = 0;
    std::uint32_t Value = 0;
};

constexpr int WaveSampleRate = 44100;
constexpr int WaveFrameBytes = 4;

class TWaveOut
{
public:
    virtual ~TWaveOut() = default;

    // Opens the output for 16-bit stereo 44100 Hz PCM, playing (not paused).
    virtual std::uint32_t Open() = 0;
    virtual std::uint32_t PrepareHeader(TWaveHeader& header) = 0;
    virtual std::uint32_t UnprepareHeader(TWaveHeader& header) = 0;
    // Queues a prepared header behind the ones already queued.
    virtual std::uint32_t Write(TWaveHeader& header) = 0;
    // Stops at once, marks every queued header done and sets the position to 0.
    virtual std::uint32_t Reset() = 0;
    // While paused nothing plays; buffers written meanwhile start together
    // at the next Restart.
    virtual std::uint32_t Pause() = 0;
    virtual std::uint32_t Restart() = 0;
    // Asks for the position in time.Format; the device may answer in another
    // of the three formats and says which in time.Format.
    virtual std::uint32_t GetPosition(TWaveTime& time) = 0;
    virtual std::uint32_t Close() = 0;

    // A user-readable Russian text for any result code.
    virtual QString ErrorText(std::uint32_t code) const;
};

// The wave-out text for a result code, without details of a backend.
QString WaveResultText(std::uint32_t code);
