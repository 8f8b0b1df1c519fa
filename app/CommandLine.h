#pragma once

// The editor's command line: Kv3ScheduleEditor [CARD_FOLDER], --help,
// --version. It is read before any window exists, so that --help and
// --version work without a display.

#include <QString>
#include <QStringList>

struct TEditorCommandLine
{
    enum class TAction { Run, Help, Version, Refuse };
    TAction Action = TAction::Run;
    QString CardFolder;  // empty when none was named
    QString Refusal;     // why the command line was refused
};

// arguments without the program name.
TEditorCommandLine ParseEditorCommandLine(const QStringList& arguments);
QString EditorHelpText();
QString EditorVersionText();
