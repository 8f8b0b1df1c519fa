#include "MediaControlCommand.h"

#include "MediaControlErrors.h"

#include <QRegularExpression>

namespace {

const QString OpenPrefix = QStringLiteral("open \"");
const QString AliasMark = QStringLiteral("\" alias ");

bool IsAlias(const QString& text)
{
    static const QRegularExpression word(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+")));
    return word.match(text).hasMatch();
}

// The open command's path sits between two fixed texts and is taken whole
// from between them. The string form has no way to quote a double quote, so
// a path holding one may not be the file the user chose; NUL ends a path
// early at the system. Both are refused, as is a relative path, which would
// depend on the program's current folder.
bool IsPlainFullPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('"'))
        && !path.contains(QChar(0));
}

int ParseOpen(const QString& text, TMediaCommand& command)
{
    const QString alias = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1);
    const QString suffix = AliasMark + alias;
    if (!IsAlias(alias) || !text.endsWith(suffix) || text.size() < OpenPrefix.size() + suffix.size())
        return mceUnknownCommand;
    const QString path = text.mid(OpenPrefix.size(), text.size() - OpenPrefix.size() - suffix.size());
    if (!IsPlainFullPath(path))
        return mceInvalidPath;
    command = TMediaCommand{TMediaVerb::Open, alias, path};
    return mceNone;
}

} // namespace

int ParseMediaCommand(const QString& text, TMediaCommand& command)
{
    if (text.startsWith(OpenPrefix))
        return ParseOpen(text, command);
    static const QRegularExpression simple(
        QRegularExpression::anchoredPattern(QStringLiteral("(play|stop|close) ([A-Za-z0-9_]+)")));
    const QRegularExpressionMatch match = simple.match(text);
    if (!match.hasMatch())
        return mceUnknownCommand;
    const QString verb = match.captured(1);
    const TMediaVerb kind = verb == QLatin1String("play") ? TMediaVerb::Play
                          : verb == QLatin1String("stop") ? TMediaVerb::Stop
                                                          : TMediaVerb::Close;
    command = TMediaCommand{kind, match.captured(2), QString()};
    return mceNone;
}
