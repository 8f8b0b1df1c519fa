#include "MusicPreview.h"

#include "device_files/ValueText.h"
#include "platform/Exception.h"
#include "platform/MediaControl.h"

namespace {

const QString Alias = QStringLiteral("kv3preview");

} // namespace

// The thread lives as long as the preview, not one per start: the decoder
// the service starts for a preview is bound to the thread that started it
// (it dies with its parent thread), so that thread must outlast the sound.
TMusicPreview::TMusicPreview(TMediaControl& device, QObject* parent)
    : QObject(parent), Device(device), FThread([this] { Run(); })
{
}

TMusicPreview::~TMusicPreview()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FQuit = true;
    }
    FWake.notify_one();
    FThread.join();
}

void TMusicPreview::Play(const QString& path)
{
    Wish(path);
}

void TMusicPreview::Close()
{
    Wish(QString());
}

void TMusicPreview::Wish(const QString& path)
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FWish = ++FAsked;
        FWishPath = path;
    }
    FWake.notify_one();
}

void TMusicPreview::Run()
{
    uint64_t done = 0;
    for (;;) {
        uint64_t wish = 0;
        QString path;
        {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait(lock, [this, done] { return FQuit || FWish != done; });
            if (FQuit) {
                lock.unlock();
                // The sound never outlives the window.
                SendClose();
                return;
            }
            wish = done = FWish;
            path = FWishPath;
        }
        SendClose();
        if (path.isEmpty())
            continue;
        QString failure;
        try {
            Kv3Binary::CheckMci(Device.SendString(QStringLiteral("open \"%1\" alias %2").arg(path, Alias)),
                                QStringLiteral("MCI open"));
            // Stopped or started anew while the service opened this one: the
            // next wish closes it before anything is heard.
            if (Superseded(wish))
                continue;
            try {
                Kv3Binary::CheckMci(Device.SendString(QStringLiteral("play ") + Alias), QStringLiteral("MCI play"));
            } catch (...) {
                SendClose();
                throw;
            }
        } catch (const Exception& error) {
            failure = error.Message();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        Report(wish, path, failure);
    }
}

void TMusicPreview::SendClose()
{
    // With nothing open both answer with an error, which means nothing here.
    Device.SendString(QStringLiteral("stop ") + Alias);
    Device.SendString(QStringLiteral("close ") + Alias);
}

bool TMusicPreview::Superseded(uint64_t wish)
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FQuit || FWish != wish;
}

void TMusicPreview::Report(uint64_t wish, const QString& path, const QString& failure)
{
    // Told on the window's thread, and only while it is still the newest
    // wish: a stopped start says nothing.
    QMetaObject::invokeMethod(
        this,
        [this, wish, path, failure] {
            if (wish != FAsked)
                return;
            if (failure.isEmpty())
                emit Started(path);
            else
                emit Failed(failure);
        },
        Qt::QueuedConnection);
}
