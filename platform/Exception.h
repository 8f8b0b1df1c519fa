#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's general exception class: it carries only a user-readable
// message. Every error the editor shows to the user is one of these or a
// class derived from it; command handlers catch it and show the message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};
