/*
 * Reads the scanner's output, one line per sparse member, and maps its exit statuses to errors.
 * Each line holds a dialect, the stored and real paths in hexadecimal, the real size, the stored
 * size, the data offset, a segment count and then that many "offset,length" fields, all separated
 * by single spaces. Any departure from this exact form, or segments that do not fit the sizes,
 * throws through `malformed`.
 */
#include "engine/unpack/TarScanParser.h"

#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/tarscan/TarScanLimits.h"
#include "engine/tarscan/TarScanStatus.h"

#include <QRegularExpression>

#include <limits>

namespace vondle {

namespace {

[[noreturn]] void malformed() {
    throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
}

// One line, taken field by field.
class Fields {
public:
    explicit Fields(QByteArrayView line)
        : m_line(line) {}

    // When a field is taken, `m_at` moves past its space. For "a b", the first call gives "a" and
    // the second gives "b", which leaves `m_at` at 4, past the size of 3, so `atEnd` holds. Two
    // spaces in a row give an empty field, which every field parser refuses.
    QByteArrayView next() {
        if (m_at > m_line.size())
            malformed();
        qsizetype end = m_line.indexOf(' ', m_at);
        if (end < 0)
            end = m_line.size();
        const QByteArrayView field = m_line.sliced(m_at, end - m_at);
        m_at = end + 1;
        return field;
    }
    bool atEnd() const { return m_at > m_line.size(); }

private:
    QByteArrayView m_line;
    qsizetype m_at = 0;
};

// Plain decimal as the scanner writes it: no sign, no leading zero, at most INT64_MAX.
qint64 number(QByteArrayView text) {
    // "0" alone is allowed, but "07" is refused.
    if (text.isEmpty() || (text.size() > 1 && text.front() == '0'))
        malformed();
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            malformed();
        const auto digit = static_cast<quint64>(c - '0');
        // Refuses a digit that would take the value past INT64_MAX, before it is added.
        if (value > (static_cast<quint64>(std::numeric_limits<qint64>::max()) - digit) / 10)
            malformed();
        value = value * 10 + digit;
    }
    return static_cast<qint64>(value);
}

// Lowercase hexadecimal of a path: never empty, and no byte a file name cannot hold.
QByteArray path(QByteArrayView text) {
    // An even length is needed so that every byte has two digits. Uppercase is refused.
    if (text.isEmpty() || text.size() % 2 != 0)
        malformed();
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            malformed();
    }
    const QByteArray bytes = QByteArray::fromHex(text.toByteArray());
    // A NUL byte cannot appear in a file name.
    if (bytes.contains('\0'))
        malformed();
    return bytes;
}

SparseMember::Dialect dialect(QByteArrayView text) {
    if (text == "0.0")
        return SparseMember::Dialect::Pax00;
    if (text == "0.1")
        return SparseMember::Dialect::Pax01;
    if (text == "1.0")
        return SparseMember::Dialect::Pax10;
    // No other dialect is known.
    malformed();
}

SparseMember::Segment segment(QByteArrayView text) {
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        malformed();
    // For "4096,512", the segment starts at 4096 and is 512 long. In "1,2,3" the length "2,3"
    // fails as a number.
    return {number(text.first(comma)), number(text.sliced(comma + 1))};
}

void checkSegments(const SparseMember& member) {
    qint64 end = 0;
    qint64 total = 0;
    for (const SparseMember::Segment& entry : member.segments) {
        // Segments must ascend without overlapping, though they may touch, and must end within the
        // real size. The length is compared as realSize - offset so that the sum cannot overflow.
        if (entry.offset < end || entry.length > member.realSize - entry.offset)
            malformed();
        end = entry.offset + entry.length;
        total += entry.length;
    }
    // The segments must account for exactly the condensed data. For example, a real size of 10000,
    // segments (0,100) and (8192,200), a stored size of 300 and a data offset of 0 pass.
    if (total != member.storedSize - member.dataOffset)
        malformed();
}

SparseMember member(QByteArrayView line) {
    Fields fields(line);
    SparseMember result;
    result.dialect = dialect(fields.next());
    result.storedPath = path(fields.next());
    result.realPath = path(fields.next());
    result.realSize = number(fields.next());
    result.storedSize = number(fields.next());
    result.dataOffset = number(fields.next());
    const qint64 count = number(fields.next());
    // Only dialect 1.0 keeps data after an offset. The count is capped before `reserve`, so a huge
    // count never allocates.
    if (result.dataOffset > result.storedSize ||
        (result.dialect != SparseMember::Dialect::Pax10 && result.dataOffset != 0) ||
        count > static_cast<qint64>(TarScanLimits::maxSegments))
        malformed();
    result.segments.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        result.segments.append(segment(fields.next()));
    // Fields left over after the last segment are refused.
    if (!fields.atEnd())
        malformed();
    checkSegments(result);
    return result;
}

} // namespace

QList<SparseMember> TarScanParser::parse(QByteArrayView output) {
    QList<SparseMember> members;
    // Every line must end in a newline, so `indexOf` below always finds one. Empty output means no
    // sparse members, and an empty line fails as a dialect.
    if (!output.isEmpty() && !output.endsWith('\n'))
        malformed();
    for (qsizetype at = 0; at < output.size();) {
        const qsizetype end = output.indexOf('\n', at);
        members.append(member(output.sliced(at, end - at)));
        at = end + 1;
    }
    return members;
}

std::optional<EngineError> TarScanParser::failureMeaning(int status, QByteArrayView output,
                                                         const QString& archive) {
    // A damaged archive has its own message. Statuses other than these two give no meaning of
    // their own.
    if (status == TarScanStatus::damaged)
        return EngineError::recognisedCommandFailure(EngineMessages::damagedArchive());
    if (status != TarScanStatus::readFailed)
        return std::nullopt;
    static const QRegularExpression errnoMark(QStringLiteral("errno=(\\d+)"));
    // The error number is taken from "errno=" in the output. When no reason is known for it, a
    // fixed default is used, followed by the archive's path.
    const int error = errnoMark.match(QString::fromUtf8(output)).captured(1).toInt();
    const QString reason = fileErrorReason(error).value_or(QStringLiteral("无法读取"));
    return EngineError::recognisedCommandFailure(reason + QStringLiteral("：") + archive);
}

} // namespace vondle
