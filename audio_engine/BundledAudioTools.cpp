#include "BundledAudioTools.h"

#include "AudioToolFiles.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <zip.h>

namespace {

// File names are compared ignoring the case of A-Z only.
bool SameNameAsciiNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Owns an open archive and the mapped payload it reads from.
class TPayloadArchive
{
public:
    explicit TPayloadArchive(const QString& payload) : FFile(payload)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open %1: %2").arg(payload, FFile.errorString()));
        const qint64 size = FFile.size();
        const uchar* data = FFile.map(0, size);
        if (!data)
            throw Exception(QStringLiteral("Cannot read %1: %2").arg(payload, FFile.errorString()));
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
        if (source)
            FArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!FArchive) {
            if (source)
                zip_source_free(source);
            const QString text = ZipErrorText(&error);
            zip_error_fini(&error);
            throw Exception(QStringLiteral("Cannot read the archive %1: %2").arg(payload, text));
        }
        zip_error_fini(&error);
    }
    ~TPayloadArchive() { zip_discard(FArchive); }

    zip_t* Get() const { return FArchive; }

private:
    QFile FFile;
    zip_t* FArchive = nullptr;
};

void ExtractEntry(zip_t* archive, zip_uint64_t index, const QString& target, bool executable)
{
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        throw Exception(QStringLiteral("Cannot unpack %1: %2")
                            .arg(target, ZipErrorText(zip_get_error(archive))));
    QFile out(target);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    char buffer[65536];
    zip_int64_t got = 0;
    // A short write has no error of its own; writing on until a write fails
    // gives the system's reason (a full disk) instead of "Unknown error".
    while (written && (got = zip_fread(entry, buffer, sizeof buffer)) > 0)
        for (qint64 done = 0; written && done < got;) {
            const qint64 n = out.write(buffer + done, got - done);
            written = n > 0;
            done += n;
        }
    const QString readError = got < 0 ? ZipErrorText(zip_file_get_error(entry)) : QString();
    zip_fclose(entry);
    if (!written)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    if (!readError.isEmpty())
        throw Exception(QStringLiteral("Cannot unpack %1: %2").arg(target, readError));
    if (!out.flush())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    out.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    if (!out.setPermissions(permissions))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
}

} // namespace

QString NewRegistryGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

TBundledAudioTools::TBundledAudioTools(QString payload) : FPayload(std::move(payload))
{
}

TBundledAudioTools::~TBundledAudioTools()
{
    Cleanup();
}

QString TBundledAudioTools::Prepare(const QString& parentFolder)
{
    if (!FTool.isEmpty())
        return FTool;

    QString folder = parentFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    FFolder = folder + QStringLiteral("ffmpeg-") + NewRegistryGuid();
    // Private to this user: the child runs code from here.
    if (::mkdir(QFile::encodeName(FFolder).constData(), 0700) != 0) {
        const int error = errno;
        const QString failed = FFolder;
        FFolder.clear();
        throw SystemError(error, QStringLiteral("Не удалось создать папку %1").arg(failed));
    }
    try {
        Extract();
    } catch (...) {
        Cleanup();
        throw;
    }
    FTool = FFolder + QLatin1Char('/') + QString::fromLatin1(ToolFileNames[0]);
    return FTool;
}

void TBundledAudioTools::Extract()
{
    TPayloadArchive archive(FPayload);
    const zip_int64_t count = zip_get_num_entries(archive.Get(), 0);
    if (count != zip_int64_t(ToolFileNames.size()))
        throw Exception(QStringLiteral("Invalid bundled audio tools"));

    bool executable = true; // the program comes first, its libraries after it
    for (const char* name : ToolFileNames) {
        zip_int64_t found = -1;
        zip_stat_t stat;
        for (zip_int64_t i = 0; i < count && found < 0; ++i) {
            if (zip_stat_index(archive.Get(), zip_uint64_t(i), 0, &stat) == 0
                && (stat.valid & ZIP_STAT_NAME) && SameNameAsciiNoCase(stat.name, name))
                found = i;
        }
        if (found < 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0)
            throw Exception(QStringLiteral("Missing bundled audio tool: ") + QString::fromLatin1(name));
        // Written under the table's spelling: the file system is case
        // sensitive, and the program is started and deleted by that name.
        ExtractEntry(archive.Get(), zip_uint64_t(found),
                     FFolder + QLatin1Char('/') + QString::fromLatin1(name), executable);
        executable = false;
    }
}

void TBundledAudioTools::Cleanup()
{
    if (FFolder.isEmpty())
        return;
    for (const char* name : ToolFileNames)
        QFile::remove(FFolder + QLatin1Char('/') + QString::fromLatin1(name));
    QDir().rmdir(FFolder); // stays if anything foreign is left in it
    FFolder.clear();
    FTool.clear();
}

QString CrLfLines(const QByteArray& utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty()) // a final line break ends the last line, it starts none
        lines.removeLast();
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

QString LoadResourceText(const QString& resName)
{
    QFile file(QStringLiteral(":/") + resName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(resName));
    return CrLfLines(file.readAll());
}

QString AudioToolsLicenseText()
{
    return LoadResourceText(QStringLiteral("FFMPEG_NOTICE")) + QStringLiteral("\r\n")
           + LoadResourceText(QStringLiteral("FFMPEG_LICENSE")) + QStringLiteral("\r\n")
           + LoadResourceText(QStringLiteral("FFMPEG_GPL"));
}
