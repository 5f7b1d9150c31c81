/*
 * Turns requests and answers into length-prefixed compact JSON frames and reads them back.
 * Encoding refuses anything whose payload would be over the bounds. Decoding accepts only the
 * exact object shapes and rejects the whole message on any deviation. The connection code reads a
 * header first and uses `payloadLength` to decide how much more to read. It then hands those bytes
 * to the decode functions.
 */
#include "integration/channel/ChannelMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>
#include <utility>

namespace vondle {

namespace {

using Kind = FinderRequest::Kind;

// The one table in both directions, so a kind's name on the wire and its value cannot drift apart.
constexpr std::array<std::pair<Kind, QLatin1StringView>, 4> kKindNames{{
    {Kind::Open, QLatin1StringView("open")},
    {Kind::Compress, QLatin1StringView("compress")},
    {Kind::Extract, QLatin1StringView("extract")},
    {Kind::Preview, QLatin1StringView("preview")},
}};

// An unlisted kind gives an empty name, which `kindNamed` never matches, so the receiving side
// would reject it.
QLatin1StringView kindName(Kind kind) {
    for (const auto& [known, name] : kKindNames) {
        if (known == kind)
            return name;
    }
    return {};
}

// Case-sensitive exact match: "Open" is refused.
std::optional<Kind> kindNamed(const QString& name) {
    for (const auto& [known, knownName] : kKindNames) {
        if (name == knownName)
            return known;
    }
    return std::nullopt;
}

// Exactly the named keys, each present, nothing else.
bool hasExactlyKeys(const QJsonObject& object, QLatin1StringView first, QLatin1StringView second) {
    // A size of two with both keys present rules out any third key. A parsed object cannot hold a
    // key twice.
    return object.size() == 2 && object.contains(first) && object.contains(second);
}

// Arrays, scalars and malformed JSON all come back as nothing, so callers only check keys.
std::optional<QJsonObject> parseObject(QByteArrayView payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QByteArray> framedIfWithinBounds(const QJsonObject& object) {
    // Measured after encoding, so the bound counts quoting and escaping too. A single item list
    // under kMaxItems can still be refused if its text comes to more than 1 MiB.
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (payload.size() > ChannelMessage::kMaxPayloadBytes)
        return std::nullopt;
    return ChannelMessage::frame(payload);
}

// A path is never empty and never holds a NUL; an item that does is not a path at all.
bool isPlausibleItem(const QJsonValue& value) {
    if (!value.isString())
        return false;
    const QString item = value.toString();
    return !item.isEmpty() && !item.contains(QChar(0));
}

} // namespace

std::optional<QByteArray> ChannelMessage::encodeRequest(const FinderRequest& request) {
    // The item count is checked before any JSON is built, so an oversized list costs no encoding.
    if (request.items.size() > kMaxItems)
        return std::nullopt;
    QJsonObject object;
    object.insert(QStringLiteral("kind"), QString(kindName(request.kind)));
    object.insert(QStringLiteral("items"), QJsonArray::fromStringList(request.items));
    return framedIfWithinBounds(object);
}

std::optional<FinderRequest> ChannelMessage::decodeRequest(QByteArrayView payload) {
    const std::optional<QJsonObject> object = parseObject(payload);
    if (!object || !hasExactlyKeys(*object, QLatin1StringView("kind"), QLatin1StringView("items")))
        return std::nullopt;
    const QJsonValue kind = object->value(QLatin1StringView("kind"));
    const QJsonValue items = object->value(QLatin1StringView("items"));
    // Both types are checked before the kind name is looked up. A numeric "kind" is refused here,
    // not treated as an unknown name.
    if (!kind.isString() || !items.isArray())
        return std::nullopt;
    FinderRequest request;
    const std::optional<Kind> known = kindNamed(kind.toString());
    if (!known)
        return std::nullopt;
    request.kind = *known;
    const QJsonArray array = items.toArray();
    if (array.size() > kMaxItems)
        return std::nullopt;
    request.items.reserve(array.size());
    // One empty, non-string or NUL-holding item refuses the whole request; nothing partial is
    // returned.
    for (const QJsonValue& item : array) {
        if (!isPlausibleItem(item))
            return std::nullopt;
        request.items.append(item.toString());
    }
    return request;
}

// Can fail only when a long message pushes the payload past kMaxPayloadBytes.
std::optional<QByteArray> ChannelMessage::encodeAnswer(const ChannelAnswer& answer) {
    QJsonObject object;
    object.insert(QStringLiteral("taken"), answer.taken);
    object.insert(QStringLiteral("message"), answer.message);
    return framedIfWithinBounds(object);
}

std::optional<ChannelAnswer> ChannelMessage::decodeAnswer(QByteArrayView payload) {
    const std::optional<QJsonObject> object = parseObject(payload);
    if (!object ||
        !hasExactlyKeys(*object, QLatin1StringView("taken"), QLatin1StringView("message")))
        return std::nullopt;
    const QJsonValue taken = object->value(QLatin1StringView("taken"));
    const QJsonValue message = object->value(QLatin1StringView("message"));
    if (!taken.isBool() || !message.isString())
        return std::nullopt;
    return ChannelAnswer{taken.toBool(), message.toString()};
}

QByteArray ChannelMessage::frame(QByteArrayView payload) {
    QByteArray bytes(kHeaderBytes, Qt::Uninitialized);
    // The size is written without a bounds check. Encoders call this only after
    // `framedIfWithinBounds` has capped the payload at 1 MiB, well inside 32 bits.
    qToBigEndian(static_cast<quint32>(payload.size()), bytes.data());
    bytes.append(payload);
    return bytes;
}

std::optional<qsizetype> ChannelMessage::payloadLength(QByteArrayView header) {
    if (header.size() != kHeaderBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(header.data());
    // Zero is refused because every valid payload is a JSON object of at least two bytes. For
    // example, a header of 00 10 00 01 declares 1048577 bytes, one over the limit, and is refused.
    if (length == 0 || length > static_cast<quint32>(kMaxPayloadBytes))
        return std::nullopt;
    return static_cast<qsizetype>(length);
}

} // namespace vondle
