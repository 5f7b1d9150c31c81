#include "engine/listing/NameEncoding.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringDecoder>
#include <QVarLengthArray>

namespace vondle {

namespace {

const char* codecName(NameEncoding::Choice choice) {
    switch (choice) {
    case NameEncoding::Choice::Gb18030:
        return "GB18030";
    case NameEncoding::Choice::Big5:
        return "Big5";
    case NameEncoding::Choice::ShiftJis:
        return "Shift_JIS"; // with Microsoft's additions, as code page 932
    case NameEncoding::Choice::Koi8R:
        return "KOI8-R";
    case NameEncoding::Choice::Cp866:
        return "IBM866";
    case NameEncoding::Choice::Cp1251:
        return "windows-1251";
    case NameEncoding::Choice::Cp437:
        return "IBM437";
    case NameEncoding::Choice::Auto:
    case NameEncoding::Choice::Utf8:
        break;
    }
    return "UTF-8";
}

QByteArrayView view(std::string_view bytes) {
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool isPrivateUse(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// False for anything a person would not have typed into a file name: private-use code points
// (where GB18030 and Big5 put their user-defined and unassigned codes), controls, unassigned
// code points and the replacement character.
bool readsAsText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (c == 0xFFFD || isPrivateUse(c) || QChar::isNonCharacter(c))
            return false;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned ||
            category == QChar::Other_Surrogate)
            return false;
    }
    return true;
}

// Sums what `weigh` gives each double-byte code of a name: ASCII bytes count nothing, a cut last
// byte ends the walk, and with `fourByteCodes` (GB18030) a code whose second byte is a digit is a
// four-byte code, skipped whole.
template <typename Weigh>
int scoreCodes(std::string_view bytes, bool fourByteCodes, Weigh weigh) {
    int score = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size())
            break;
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (fourByteCodes && trail >= 0x30 && trail <= 0x39) {
            i += 4;
            continue;
        }
        i += 2;
        score += weigh(lead, trail);
    }
    return score;
}

// How common the characters of a GB18030 name are, from where their codes lie: GB2312's first
// level holds the 3,755 most used Simplified characters, its second level and its symbols the
// rest of everyday text; GBK's additions and the four-byte codes are rare in names.
int gb18030Score(std::string_view bytes) {
    return scoreCodes(bytes, true, [](unsigned lead, unsigned trail) {
        if (trail < 0xA1)
            return 0;
        if (lead >= 0xB0 && lead <= 0xD7)
            return 2;
        return (lead >= 0xD8 && lead <= 0xF7) || (lead >= 0xA1 && lead <= 0xA9) ? 1 : 0;
    });
}

// The same for Big5: its frequently used characters, then the less frequent ones and symbols.
int big5Score(std::string_view bytes) {
    return scoreCodes(bytes, false, [](unsigned lead, unsigned trail) {
        const unsigned code = (lead << 8) | trail;
        if (code >= 0xA440 && code <= 0xC67E)
            return 2;
        return (code >= 0xC940 && code <= 0xF9D5) || (code >= 0xA140 && code <= 0xA3BF) ? 1 : 0;
    });
}

class Reading {
public:
    explicit Reading(NameEncoding::Choice choice)
        : m_codec(codecName(choice))
        , m_decoder(freshDecoder()) {}

    // The decoded name, or nothing when the bytes hold an error in this encoding. The view lasts
    // until the next call.
    std::optional<QStringView> decode(std::string_view bytes) {
        // The decoder asks for room for the worst case; a string of that size per name would
        // hold several times the memory the names need.
        m_buffer.resize(m_decoder.requiredSpace(static_cast<qsizetype>(bytes.size())));
        const QChar* end = m_decoder.appendToBuffer(m_buffer.data(), view(bytes));
        if (m_decoder.hasError() || !m_decoder.isValid()) {
            // A decoder that has met an error reports one for every later name too.
            m_decoder = freshDecoder();
            return std::nullopt;
        }
        return QStringView(m_buffer.data(), end);
    }

    // The decoded name as a string of its own; a null string when the bytes hold an error.
    QString decodeCopy(std::string_view bytes) {
        const std::optional<QStringView> text = decode(bytes);
        return text ? text->toString() : QString();
    }

    // Every name decoded into plain text; false when one is not.
    bool readAll(const QList<std::string_view>& names, QList<QString>& into) {
        into.clear();
        into.reserve(names.size());
        for (std::string_view bytes : names) {
            const std::optional<QStringView> text = decode(bytes);
            if (!text || !readsAsText(*text))
                return false;
            into.append(text->toString());
        }
        return true;
    }

private:
    // Each name is whole: a character cut off at its end is an error, not the start of the next.
    QStringDecoder freshDecoder() const {
        return QStringDecoder(m_codec, QStringConverter::Flag::Stateless);
    }

    const char* const m_codec;
    QStringDecoder m_decoder;
    QVarLengthArray<QChar, 256> m_buffer;
};

NameEncoding::Decoded keptAsStored(qsizetype count) {
    NameEncoding::Decoded result;
    result.encoding = NameEncoding::Choice::Utf8;
    result.names.resize(count);
    return result;
}

NameEncoding::Decoded guess(const QList<std::string_view>& names) {
    bool allUtf8 = true;
    qint64 gbPoints = 0;
    qint64 big5Points = 0;
    // The scores come from the bytes alone, so that the slower decoding runs only where it can
    // change the outcome.
    for (std::string_view bytes : names) {
        allUtf8 = allUtf8 && view(bytes).isValidUtf8();
        gbPoints += gb18030Score(bytes);
        big5Points += big5Score(bytes);
    }
    if (allUtf8)
        return keptAsStored(names.size());
    NameEncoding::Decoded gb{NameEncoding::Choice::Gb18030, {}};
    const bool gbReads = Reading(gb.encoding).readAll(names, gb.names);
    // Simplified Chinese wins a tie: a short name often reads as both.
    if (gbReads && gbPoints >= big5Points)
        return gb;
    NameEncoding::Decoded big5{NameEncoding::Choice::Big5, {}};
    if (Reading(big5.encoding).readAll(names, big5.names))
        return big5;
    if (gbReads)
        return gb;
    return keptAsStored(names.size());
}

} // namespace

std::optional<NameEncoding::Choice> NameEncoding::named(QStringView name) {
    const QString lower = name.toString().toLower();
    if (lower == QStringLiteral("auto"))
        return Choice::Auto;
    if (lower == QStringLiteral("utf-8") || lower == QStringLiteral("utf8"))
        return Choice::Utf8;
    if (lower == QStringLiteral("gb18030"))
        return Choice::Gb18030;
    if (lower == QStringLiteral("big5"))
        return Choice::Big5;
    if (lower == QStringLiteral("shift_jis") || lower == QStringLiteral("cp932"))
        return Choice::ShiftJis;
    if (lower == QStringLiteral("koi8-r"))
        return Choice::Koi8R;
    if (lower == QStringLiteral("cp866"))
        return Choice::Cp866;
    if (lower == QStringLiteral("cp1251") || lower == QStringLiteral("windows-1251"))
        return Choice::Cp1251;
    if (lower == QStringLiteral("cp437"))
        return Choice::Cp437;
    return std::nullopt;
}

QStringList NameEncoding::choiceNames() {
    return {QStringLiteral("auto"),      QStringLiteral("gb18030"), QStringLiteral("big5"),
            QStringLiteral("shift_jis"), QStringLiteral("koi8-r"),  QStringLiteral("cp866"),
            QStringLiteral("cp1251"),    QStringLiteral("utf-8"),   QStringLiteral("cp437")};
}

NameEncoding::Decoded NameEncoding::decode(const QList<std::string_view>& names, Choice choice) {
    if (choice == Choice::Auto)
        return guess(names);
    if (choice == Choice::Utf8)
        return keptAsStored(names.size());
    Decoded result{choice, {}};
    result.names.reserve(names.size());
    Reading reading(choice);
    for (std::string_view bytes : names)
        result.names.append(reading.decodeCopy(bytes));
    return result;
}

} // namespace vondle
