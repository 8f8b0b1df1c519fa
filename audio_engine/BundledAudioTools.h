#pragma once

#include <QString>

// A new GUID in registry form: upper-case hexadecimal 8-4-4-4-12 in braces.
QString NewRegistryGuid();

// The ffmpeg program and its FFmpeg libraries travel inside the editor as
// one zip archive. This unpacks them into a private folder the first time an
// audio operation needs the tool, and deletes them again when destroyed.
class TBundledAudioTools
{
public:
    // The archive built into the program.
    static inline const QString EmbeddedPayload = QStringLiteral(":/FFMPEG_PAYLOAD");

    // payload: resource or file path of the archive to unpack.
    explicit TBundledAudioTools(QString payload = EmbeddedPayload);
    TBundledAudioTools(const TBundledAudioTools&) = delete;
    TBundledAudioTools& operator=(const TBundledAudioTools&) = delete;
    ~TBundledAudioTools();

    // Full path of the unpacked ffmpeg. The first successful call unpacks
    // into a new folder "ffmpeg-{GUID}" inside parentFolder; later calls
    // return the same path without looking at the disk.
    QString Prepare(const QString& parentFolder);

    const QString& Folder() const { return FFolder; }

private:
    void Extract();
    void Cleanup();

    QString FPayload;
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
