/*
 * Installs a Qt message handler that drops debug, info and warning messages and passes critical
 * and fatal ones on to whichever handler was installed before it.
 */
#include "QtMessages.h"

#include <QtGlobal>

namespace {

QtMessageHandler QtDefaultHandler = nullptr;

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QtDefaultHandler(type, context, message);
}

} // namespace

void KeepQtNotesOffStandardError()
{
    QtDefaultHandler = qInstallMessageHandler(FilterQtMessage);
}
