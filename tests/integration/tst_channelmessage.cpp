/*
 * Tests ChannelMessage on its own, without a socket. The first pair of slots feeds payloads to
 * decodeRequest and compares the result with an optional FinderRequest, where an empty optional
 * means the whole payload is refused. The second pair writes a declared length big-endian into a
 * header of kHeaderBytes and checks that payloadLength accepts only lengths from one byte up to
 * and including kMaxPayloadBytes.
 */
#include "common/ChannelTestSupport.h"
#include "integration/channel/ChannelMessage.h"

#include <QTest>
#include <QtEndian>

#include <optional>

using namespace vondle;
using namespace vondle::test;
using Kind = FinderRequest::Kind;

// Lets QTest hold std::optional<FinderRequest> in a data column and QFETCH it back.
Q_DECLARE_METATYPE(std::optional<FinderRequest>)

namespace {

// Takes the literal's bytes as written, so the raw strings below reach the decoder with their JSON
// escapes intact.
QByteArray json(const char* text) {
    return QByteArray(text);
}

// Builds the decoded form expected for a count-item payload, with items "/a/0.zip", "/a/1.zip" and
// so on.
FinderRequest extractRequest(int count) {
    FinderRequest request{Kind::Extract, {}};
    for (int i = 0; i < count; ++i)
        request.items << QStringLiteral("/a/%1.zip").arg(i);
    return request;
}

} // namespace

// The channel's messages on their own: which requests decode, which lengths are read at all.
class TestChannelMessage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the exact request shape decodes; anything else is refused whole.
    void decodesOnlyWellFormedRequests_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<std::optional<FinderRequest>>("expected");
        // An empty optional stands for a refused payload throughout the table.
        const std::optional<FinderRequest> refused;
        // A non-ASCII name with a space must come through unchanged.
        QTest::newRow("extract") << json(R"({"kind":"extract","items":["/a.zip","/归档 b.7z"]})")
                                 << std::optional(FinderRequest{
                                        Kind::Extract,
                                        {QStringLiteral("/a.zip"), QStringLiteral("/归档 b.7z")}});
        // Key order does not matter, and an empty item list is still a valid request.
        QTest::newRow("open without items") << json(R"({"items":[],"kind":"open"})")
                                            << std::optional(FinderRequest{Kind::Open, {}});
        QTest::newRow("not JSON") << json("extract /a.zip") << refused;
        QTest::newRow("an array") << json(R"(["extract","/a.zip"])") << refused;
        QTest::newRow("unknown kind") << json(R"({"kind":"delete","items":["/a"]})") << refused;
        QTest::newRow("kind in capitals") << json(R"({"kind":"EXTRACT","items":[]})") << refused;
        QTest::newRow("kind not a string") << json(R"({"kind":2,"items":[]})") << refused;
        QTest::newRow("items a string")
            << json(R"({"kind":"extract","items":"/a.zip"})") << refused;
        QTest::newRow("an item not a string")
            << json(R"({"kind":"extract","items":[7]})") << refused;
        QTest::newRow("an empty item")
            << json(R"({"kind":"extract","items":["/a",""]})") << refused;
        QTest::newRow("an item with NUL")
            << json(R"({"kind":"extract","items":["/a\u0000b"]})") << refused;
        QTest::newRow("items missing") << json(R"({"kind":"open"})") << refused;
        QTest::newRow("an extra key")
            << json(R"({"kind":"open","items":[],"command":"rm -rf ~"})") << refused;
        // A second JSON value after the object makes the whole payload invalid, not just the tail.
        QTest::newRow("trailing bytes") << json(R"({"kind":"open","items":[]} {})") << refused;
        // The byte 0xff cannot appear in valid UTF-8.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"kind\":\"open\",\"items\":[\"/\xff\"]}") << refused;
        // 10,000 items are the most accepted; a single item more refuses the whole request.
        QTest::newRow("10,000 items")
            << extractPayload(10000) << std::optional(extractRequest(10000));
        QTest::newRow("10,001 items") << extractPayload(10001) << refused;
    }

    void decodesOnlyWellFormedRequests() {
        QFETCH(QByteArray, payload);
        QFETCH(std::optional<FinderRequest>, expected);
        QCOMPARE(ChannelMessage::decodeRequest(payload), expected);
    }

    // The header alone decides whether a message is read at all.
    void refusesOutOfBoundsLengths_data() {
        QTest::addColumn<quint32>("declared");
        QTest::addColumn<bool>("accepted");
        // The bounds are inclusive: 0 is refused, 1 and kMaxPayloadBytes are accepted, and
        // anything above kMaxPayloadBytes, up to the largest quint32, is refused.
        QTest::newRow("zero") << 0u << false;
        QTest::newRow("one byte") << 1u << true;
        QTest::newRow("1 MiB") << quint32(ChannelMessage::kMaxPayloadBytes) << true;
        QTest::newRow("1 MiB and a byte") << quint32(ChannelMessage::kMaxPayloadBytes + 1) << false;
        QTest::newRow("4 GiB") << 0xffffffffu << false;
    }

    void refusesOutOfBoundsLengths() {
        QFETCH(quint32, declared);
        QFETCH(bool, accepted);
        QByteArray header(ChannelMessage::kHeaderBytes, Qt::Uninitialized);
        // Writes the length most significant byte first, the order payloadLength is expected to
        // read.
        qToBigEndian(declared, header.data());
        QCOMPARE(ChannelMessage::payloadLength(header).has_value(), accepted);
        // An accepted length must come back as the same number, widened to qsizetype.
        if (accepted)
            QCOMPARE(*ChannelMessage::payloadLength(header), qsizetype(declared));
    }
};

QTEST_GUILESS_MAIN(TestChannelMessage)
#include "tst_channelmessage.moc"
