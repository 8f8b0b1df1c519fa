#pragma once

// A small FAT volume in an image file, mounted for a test: the medium of
// the controller's cards, with the kernel's FAT driver where the machine
// lets a test use it, else the FUSE one (fusefat). Needs root; a test skips
// when the tools or the mount are not there.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

class TFatImage
{
public:
    struct TRunResult
    {
        bool Ok = false;
        QString Output;
    };

    static TRunResult Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(30000))
            return {false, program + QStringLiteral(": ") + process.errorString()};
        const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return {ok, QString::fromLocal8Bit(process.readAll()).trimmed()};
    }

    static QString FindTool(const QString& name)
    {
        return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                     QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    }

    // An image of sizeMiB and its mount point, both in folder.
    explicit TFatImage(const QString& folder, int sizeMiB = 1)
        : FImage(folder + QStringLiteral("/card.img")), FMountPoint(folder + QStringLiteral("/card")), FSizeMiB(sizeMiB)
    {
    }

    ~TFatImage() { Unmount(); }

    // Empty when the volume is made and mounted; otherwise why a test
    // cannot run here.
    QString MakeAndMount()
    {
        if (geteuid() != 0)
            return QStringLiteral("mounting a FAT image needs root");
        if (FindTool(QStringLiteral("mkfs.vfat")).isEmpty() || FindTool(QStringLiteral("fsck.vfat")).isEmpty())
            return QStringLiteral("dosfstools (mkfs.vfat, fsck.vfat) is not installed");
        if (!QDir().mkpath(FMountPoint))
            return QStringLiteral("cannot make the mount point");
        QFile file(FImage);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(FSizeMiB) * 1024 * 1024))
            return QStringLiteral("cannot make the image");
        file.close();
        const TRunResult made = Run(FindTool(QStringLiteral("mkfs.vfat")), {QStringLiteral("-n"), QStringLiteral("KV3CARD"), FImage});
        if (!made.Ok)
            return made.Output;
        const TRunResult mounted = Mount();
        return mounted.Ok ? QString() : QStringLiteral("cannot mount a FAT image here: ") + mounted.Output;
    }

    TRunResult Mount()
    {
        const TRunResult kernel = Run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                                                QStringLiteral("loop"), FImage, FMountPoint});
        const QString fusefat = FindTool(QStringLiteral("fusefat"));
        if (kernel.Ok || fusefat.isEmpty()) {
            FMounted = kernel.Ok;
            return kernel;
        }
        const TRunResult fuse = Run(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), FImage, FMountPoint});
        FMounted = fuse.Ok;
        FDriver = QStringLiteral("fusefat");
        return {fuse.Ok, kernel.Output + QStringLiteral("; fusefat: ") + fuse.Output};
    }

    bool Unmount()
    {
        if (FMounted)
            FMounted = !Run(QStringLiteral("umount"), {FMountPoint}).Ok;
        return !FMounted;
    }

    // fsck.vfat's verdict on the unmounted volume.
    TRunResult Check() const { return Run(FindTool(QStringLiteral("fsck.vfat")), {QStringLiteral("-n"), FImage}); }

    const QString& MountPoint() const { return FMountPoint; }
    // "fusefat", or the kernel's driver.
    QString Driver() const { return FDriver.isEmpty() ? QStringLiteral("the kernel driver") : FDriver; }

private:
    QString FImage;
    QString FMountPoint;
    QString FDriver;
    int FSizeMiB;
    bool FMounted = false;
};
