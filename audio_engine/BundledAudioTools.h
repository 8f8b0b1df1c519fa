#pragma once

#include <QString>

// A new GUID in registry form: upper-case hexadecimal 8-4-4-4-12 in braces.
QString NewRegistryGuid();

// The ffmpeg program and its FFmpeg libraries travel with the editor in one
// of two ways. The Debian package installs them once, ready to run, in a
// folder of its own, and its programs carry no archive. The program carried
// on a card (and every program of the build tree) holds them as one zip
// archive: that is unpacked into a private folder the first time an audio
// operation needs the tool, and deleted again when this object is destroyed.
class TBundledAudioTools
{
public:
    // The archive built into the portable program.
    static inline const QString EmbeddedPayload = QStringLiteral(":/FFMPEG_PAYLOAD");

    // Where the package installs the tools, seen from this program's folder
    // as the package lays them out.
    static QString InstalledFolder();

    // payload: resource or file path of the archive to unpack; installed:
    // a folder of tools ready to run, used in place when it holds the
    // program, so that nothing is unpacked.
    explicit TBundledAudioTools(QString payload = EmbeddedPayload, QString installed = InstalledFolder());
    TBundledAudioTools(const TBundledAudioTools&) = delete;
    TBundledAudioTools& operator=(const TBundledAudioTools&) = delete;
    ~TBundledAudioTools();

    // Full path of the ffmpeg to run: the installed one when there is one,
    // else the first successful call unpacks into a new folder
    // "ffmpeg-{GUID}" inside parentFolder. Later calls return the same path
    // without looking at the disk.
    QString Prepare(const QString& parentFolder);

    // The folder unpacked into; empty while none is (an installed tool is
    // never unpacked).
    const QString& Folder() const { return FFolder; }

private:
    void Extract();
    void Cleanup();

    QString FPayload;
    QString FInstalled;
    QString FFolder;
    QString FTool;
};

// UTF-8 text (a leading byte-order mark dropped) split into lines at CR LF,
// LF or CR, and joined again with CR LF after every line.
QString CrLfLines(const QByteArray& utf8);

// One text resource of the program, its lines each ending with CR LF.
QString LoadResourceText(const QString& resName);

// The notice about the bundled FFmpeg followed by the LGPL and GPL texts,
// for the licences dialog.
QString AudioToolsLicenseText();
