// Ordered JSON output for the dump command.

#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Kv3Card {

namespace {

// Lines up to this width keep a nested value on one line.
constexpr int CompactWidth = 100;

// For "a\"b" the array serialises as ["a\"b"]; cutting the first and last byte leaves "a\"b" with
// its quotes and escapes intact.
QString QuotedString(const QString& text)
{
    // QJsonDocument only serialises containers; take the one string back
    // out of a one-element array to get its exact JSON escaping.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// Object and array nodes start empty; FScalar stays unused for them.
TJsonNode::TJsonNode(EKind kind) : FKind(kind) {}
// Scalars store their finished JSON text, so writing them is a plain copy. FKind keeps its Scalar
// default.
TJsonNode::TJsonNode(bool value) : FScalar(value ? "true" : "false") {}
TJsonNode::TJsonNode(int value) : FScalar(QString::number(value)) {}
TJsonNode::TJsonNode(unsigned value) : FScalar(QString::number(value)) {}
TJsonNode::TJsonNode(const QString& value) : FScalar(QuotedString(value)) {}
TJsonNode::TJsonNode(const char* value) : FScalar(QuotedString(QString::fromUtf8(value))) {}

TJsonNode TJsonNode::Object() { return TJsonNode(EKind::Object); }
TJsonNode TJsonNode::Array() { return TJsonNode(EKind::Array); }

// The key and value are pushed together, which keeps FKeys index-aligned with FItems. A repeated
// key is kept and written twice.
TJsonNode& TJsonNode::Add(const QString& key, TJsonNode value)
{
    FKeys.push_back(key);
    FItems.push_back(std::move(value));
    return *this;
}

TJsonNode& TJsonNode::Append(TJsonNode value)
{
    FItems.push_back(std::move(value));
    return *this;
}

// The root is laid out at indent 0, and the final newline ends the output.
QString TJsonNode::Document() const
{
    QString out;
    Write(out, 0);
    return out + '\n';
}

// The one-line form is built recursively. Write uses it both as output and as the width measure.
QString TJsonNode::Compact() const
{
    if (FKind == EKind::Scalar)
        return FScalar;
    QStringList parts;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        parts << (FKind == EKind::Object ? QuotedString(FKeys[i]) + ": " : QString()) + FItems[i].Compact();
    const bool object = FKind == EKind::Object;
    return (object ? "{" : "[") + parts.join(", ") + (object ? "}" : "]");
}

void TJsonNode::Write(QString& out, int indent) const
{
    const QString compact = Compact();
    // A node stays on one line when its indent plus its compact length is at most 100: at indent
    // 4, 96 characters fit and 97 break it. Empty containers always print as {} or [].
    if (FKind == EKind::Scalar || FItems.empty() || indent + compact.size() <= CompactWidth) {
        out += compact;
        return;
    }
    const bool object = FKind == EKind::Object;
    const QString inner(indent + 2, ' ');
    out += object ? "{\n" : "[\n";
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        out += inner;
        if (object)
            out += QuotedString(FKeys[i]) + ": ";
        // Each child decides again at its own deeper indent, so only the outer levels break into
        // lines.
        FItems[i].Write(out, indent + 2);
        // Every item but the last gets a comma.
        out += i + 1 < FItems.size() ? ",\n" : "\n";
    }
    out += QString(indent, ' ') + (object ? "}" : "]");
}

} // namespace Kv3Card
