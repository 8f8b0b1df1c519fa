#pragma once

// Plays headerless 44100 Hz stereo 16-bit PCM read from a pipe on a
// PulseAudio server (PipeWire desktops serve the same protocol). libpulse's
// own thread reads the pipe and feeds the server whenever it asks for more,
// so the sound goes on while the owner does other things; every call here
// takes that thread's lock, so callers see an ordinary object.

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_io_event;

// How the server answered: yes, no, or not within five seconds (a server
// that is stopped or hangs), which the user is told apart.
enum class TPulseAnswer { Done, Refused, NoAnswer };

class TPulsePcmPlayer
{
public:
    TPulsePcmPlayer() = default;
    TPulsePcmPlayer(const TPulsePcmPlayer&) = delete;
    TPulsePcmPlayer& operator=(const TPulsePcmPlayer&) = delete;
    ~TPulsePcmPlayer();

    // Connects to the default server unless a connection is up.
    TPulseAnswer Connect();

    // Plays what the non-blocking read end pcm delivers until its end, on a
    // new stream; the caller keeps pcm open until Stop. Refused also when
    // there is no connection.
    TPulseAnswer Play(int pcm);

    // Drops the stream, which silences it at once, and stops reading.
    void Stop();

private:
    void Feed();
    void Disconnect();

    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    pa_io_event* FInput = nullptr;
    int FPcm = -1;
    // Bytes of a frame split between two reads, written with the next.
    unsigned char FCarry[4] = {};
    unsigned FCarried = 0;
};
