#pragma once

#include <QString>

// A new GUID in registry form: upper-case hexadecimal 8-4-4-4-12 in braces.
QString NewRegistryGuid();

// The ffmpeg program and its FFmpeg libraries travel with the editor in one
// of two ways. The Debian package installs them once, ready to run, in a
// folder of its own, and its programs carry no archive. The program carried
// on a card (and every program of the build tree) holds them as one zip
// archive: that is unpacked into a private folder the first time an audio
// operation needs the tool. Unpacked into the user's cache folder, the tools
// stay there for the next program of the same archive, which checks every
// file against the archive before running any; unpacked into a work folder
// (when the cache cannot be used), they are deleted again when this object is
// destroyed.
class TBundledAudioTools
{
public:
    // The archive built into the portable program.
    static inline const QString EmbeddedPayload = QStringLiteral(":/FFMPEG_PAYLOAD");

    // Where the package installs the tools, seen from this program's folder
    // as the package lays them out.
    static QString InstalledFolder();

    // The user's cache folder for unpacked tools: $XDG_CACHE_HOME/kv3.
    static QString UserCacheFolder();

    // payload: resource or file path of the archive to unpack; installed:
    // a folder of tools ready to run, used in place when it holds the
    // program, so that nothing is unpacked; cache: the folder to keep the
    // unpacked tools in from one program to the next, none when empty.
    explicit TBundledAudioTools(QString payload = EmbeddedPayload, QString installed = InstalledFolder(),
                                QString cache = QString());
    TBundledAudioTools(const TBundledAudioTools&) = delete;
    TBundledAudioTools& operator=(const TBundledAudioTools&) = delete;
    ~TBundledAudioTools();

    // Full path of the ffmpeg to run: the installed one when there is one,
    // else the cache's folder "ffmpeg-<key>" of this archive (the key is the
    // SHA-256 of the archive's directory: every file's name, size and
    // CRC-32), unpacked by the first program that needed it and checked
    // file by file now; else the first successful call unpacks into a new
    // folder "ffmpeg-{GUID}" inside parentFolder. Later calls return the
    // same path without looking at the disk.
    QString Prepare(const QString& parentFolder);

    // The work folder unpacked into; empty while none is (an installed or
    // cached tool is not unpacked there).
    const QString& Folder() const { return FFolder; }

private:
    QString PrepareCached();
    void Cleanup();

    QString FPayload;
    QString FInstalled;
    QString FCache;
    QString FFolder;
    QString FTool;
    int FCacheLock = -1; // the shared lock on the cache's folder while the tool is in use
};

// UTF-8 text (a leading byte-order mark dropped) split into lines at CR LF,
// LF or CR, and joined again with CR LF after every line.
QString CrLfLines(const QByteArray& utf8);

// One text resource of the program, its lines each ending with CR LF.
QString LoadResourceText(const QString& resName);

// The notice about the bundled FFmpeg followed by the LGPL and GPL texts,
// for the licences dialog.
QString AudioToolsLicenseText();
