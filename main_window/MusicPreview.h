#pragma once

// The music preview: one file of the music folder played whole, in the
// background, through the media-control service under one fixed alias. At
// most one preview plays; starting one closes the one before.
//
// The service may take seconds to answer "open" (it waits for the first
// decoded sound, and for a sound server that is slow or gone), so the
// window never calls it: a thread of the preview's own sends the commands,
// and Play and Close only leave a wish and return at once. The thread
// always works towards the newest wish, so a start the user has already
// stopped again is never heard.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TMediaControl;

class TMusicPreview : public QObject
{
    Q_OBJECT

public:
    explicit TMusicPreview(TMediaControl& device, QObject* parent = nullptr);
    // Closes the preview and waits for the thread, which may still be in
    // an "open".
    ~TMusicPreview() override;

    // Plays path from its start, after closing the preview before. Started
    // or Failed follows, unless another Play or a Close comes first.
    void Play(const QString& path);
    // Stops and releases the device; harmless when nothing is open.
    void Close();

signals:
    // The file plays.
    void Started(const QString& path);
    // "MCI open: …" or "MCI play: …" with the service's reason; nothing
    // stays open.
    void Failed(const QString& message);

private:
    void Wish(const QString& path);
    // The thread: works through the wishes until the preview goes.
    void Run();
    void SendClose();
    bool Superseded(uint64_t wish);
    void Report(uint64_t wish, const QString& path, const QString& failure);

    TMediaControl& Device;
    // The newest wish (a path to play, or empty to close), numbered; shared
    // with the thread under FLock.
    std::mutex FLock;
    std::condition_variable FWake;
    uint64_t FWish = 0;
    QString FWishPath;
    bool FQuit = false;
    // The number of the newest wish, on the window's thread only: a report
    // of an older one is dropped.
    uint64_t FAsked = 0;
    std::thread FThread;
};
