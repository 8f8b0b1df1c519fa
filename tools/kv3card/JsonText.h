#pragma once

// JSON output whose object members keep the order they were added in:
// QJsonObject sorts its keys, but a dump reads best in the order of the
// file's own layout. Short values stay on one line.

#include <QString>
#include <vector>

namespace Kv3Card {

class TJsonNode
{
public:
    TJsonNode(bool value);
    TJsonNode(int value);
    TJsonNode(unsigned value);
    TJsonNode(const QString& value);
    TJsonNode(const char* value);

    static TJsonNode Object();
    static TJsonNode Array();

    // Adds a member to an object, or an element to an array.
    TJsonNode& Add(const QString& key, TJsonNode value);
    TJsonNode& Append(TJsonNode value);

    // The whole document, indented by two spaces, ending with a newline.
    QString Document() const;

private:
    enum class EKind { Scalar, Object, Array };
    explicit TJsonNode(EKind kind);

    QString Compact() const;
    void Write(QString& out, int indent) const;

    EKind FKind = EKind::Scalar;
    QString FScalar;                  // the scalar's JSON text
    std::vector<QString> FKeys;       // object member names, parallel to FItems
    std::vector<TJsonNode> FItems;
};

} // namespace Kv3Card
