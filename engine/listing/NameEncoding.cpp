#include "engine/listing/NameEncoding.h"

#include "engine/listing/CyrillicNameTally.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <array>
#include <utility>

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

// What a double-byte code earns towards its reading: a character of everyday text, one that is
// less common or a symbol, anything else nothing. Every double-byte reading is scored alike, so
// their points compare directly.
constexpr int commonCharacter = 2;
constexpr int lessCommonCharacter = 1;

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
            return commonCharacter;
        return (lead >= 0xD8 && lead <= 0xF7) || (lead >= 0xA1 && lead <= 0xA9)
                   ? lessCommonCharacter
                   : 0;
    });
}

// The same for Big5: its frequently used characters, then the less frequent ones and symbols.
int big5Score(std::string_view bytes) {
    return scoreCodes(bytes, false, [](unsigned lead, unsigned trail) {
        const unsigned code = (lead << 8) | trail;
        if (code >= 0xA440 && code <= 0xC67E)
            return commonCharacter;
        return (code >= 0xC940 && code <= 0xF9D5) || (code >= 0xA140 && code <= 0xA3BF)
                   ? lessCommonCharacter
                   : 0;
    });
}

// The same for Shift_JIS: kana and the JIS level-1 kanji, then the level-2 kanji, symbols,
// full-width letters and digits and the circled numbers.
int shiftJisWeight(unsigned code) {
    const bool kana = (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396);
    if (kana || (code >= 0x889F && code <= 0x9872))
        return commonCharacter;
    const bool symbol = (code >= 0x8140 && code <= 0x81FC) || (code >= 0x824F && code <= 0x829A) ||
                        (code >= 0x8740 && code <= 0x879C);
    return symbol || (code >= 0x989F && code <= 0xEAA4) ? lessCommonCharacter : 0;
}

// Half-width katakana are single bytes worth nothing: Japanese names seldom use them, and they
// are what the lead bytes 0xA1–0xDF of GBK and Big5 read as.
int shiftJisScore(std::string_view bytes) {
    int score = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80 || (lead >= 0xA1 && lead <= 0xDF) || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        score += shiftJisWeight((lead << 8) | static_cast<unsigned char>(bytes[i + 1]));
        i += 2;
    }
    return score;
}

// The bytes above ASCII, which every reading's points are weighed against, and those that could
// start a double-byte Shift_JIS code: each such code earns two points at most, which rules
// Japanese out for most Chinese names without a walk through their codes.
struct ByteCensus {
    qint64 highBytes = 0;
    qint64 shiftJisLeads = 0;

    void count(std::string_view bytes) {
        int high = 0;
        int leads = 0;
        for (const char raw : bytes) {
            const auto byte = static_cast<unsigned char>(raw);
            high += byte >> 7;
            leads +=
                static_cast<int>((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
        }
        highBytes += high;
        shiftJisLeads += leads;
    }
};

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

std::optional<NameEncoding::Decoded> readAll(const QList<std::string_view>& names,
                                             NameEncoding::Choice choice) {
    NameEncoding::Decoded decoded{choice, {}};
    if (!Reading(choice).readAll(names, decoded.names))
        return std::nullopt;
    return decoded;
}

// What the bytes of one archive's names say about each candidate. It comes from the bytes alone,
// so that the slower decoding runs only where it can change the outcome.
struct Evidence {
    bool allUtf8 = true;
    ByteCensus census;
    qint64 gbPoints = 0;
    qint64 big5Points = 0;
    CyrillicNameTally koi8r{CyrillicNameTally::CodePage::Koi8R};
    CyrillicNameTally cp866{CyrillicNameTally::CodePage::Cp866};
    CyrillicNameTally cp1251{CyrillicNameTally::CodePage::Windows1251};
};

Evidence weigh(const QList<std::string_view>& names) {
    Evidence evidence;
    for (std::string_view bytes : names) {
        evidence.allUtf8 = evidence.allUtf8 && view(bytes).isValidUtf8();
        evidence.census.count(bytes);
        evidence.gbPoints += gb18030Score(bytes);
        evidence.big5Points += big5Score(bytes);
        evidence.koi8r.add(bytes);
        evidence.cp866.add(bytes);
        evidence.cp1251.add(bytes);
    }
    return evidence;
}

// GB18030 or Big5, whichever decodes every name into plain text and reads more like common
// Chinese; GB18030 when they read alike.
std::optional<NameEncoding::Decoded> chineseReading(const QList<std::string_view>& names,
                                                    const Evidence& evidence) {
    std::optional<NameEncoding::Decoded> gb = readAll(names, NameEncoding::Choice::Gb18030);
    // Simplified Chinese wins a tie: a short name often reads as both.
    if (gb && evidence.gbPoints >= evidence.big5Points)
        return gb;
    if (std::optional<NameEncoding::Decoded> big5 = readAll(names, NameEncoding::Choice::Big5))
        return big5;
    return gb;
}

// Ahead by three quarters of the most a byte can earn, on every byte above ASCII: Japanese bytes
// read as GBK land in its rare extension rows and earn nearly nothing, Chinese bytes read as
// Shift_JIS land in its half-width katakana.
bool clearlyAhead(qint64 points, qint64 otherPoints, qint64 highBytes) {
    return 4 * (points - otherPoints) >= 3 * highBytes;
}

struct JapaneseReading {
    NameEncoding::Decoded decoded;
    // At least two characters of everyday Japanese: one kanji alone reads as a Chinese character
    // too.
    bool convincing = false;
};

// Shift_JIS, when it decodes every name into plain text and scores clearly ahead of the Chinese
// reading, if any.
std::optional<JapaneseReading>
japaneseReading(const QList<std::string_view>& names, const Evidence& evidence,
                const std::optional<NameEncoding::Decoded>& chinese) {
    qint64 chinesePoints = 0;
    if (chinese)
        chinesePoints = chinese->encoding == NameEncoding::Choice::Gb18030 ? evidence.gbPoints
                                                                           : evidence.big5Points;
    const qint64 highBytes = evidence.census.highBytes;
    if (!clearlyAhead(commonCharacter * evidence.census.shiftJisLeads, chinesePoints, highBytes))
        return std::nullopt;
    qint64 points = 0;
    for (std::string_view bytes : names)
        points += shiftJisScore(bytes);
    if (!clearlyAhead(points, chinesePoints, highBytes))
        return std::nullopt;
    std::optional<NameEncoding::Decoded> decoded = readAll(names, NameEncoding::Choice::ShiftJis);
    if (!decoded)
        return std::nullopt;
    return JapaneseReading{*std::move(decoded), points >= 2 * commonCharacter};
}

using Choices = QVarLengthArray<NameEncoding::Choice, 4>;

// Whether `best` reads clearly more like Russian than `other`, a reading of the same bytes in
// another code page: they put the same letters on other bytes, so Russian in one reads as
// scrambled but still Cyrillic letters in another. On a few letters only a wide gap tells.
bool clearlyMoreRussian(const CyrillicNameTally& best, const CyrillicNameTally& other) {
    constexpr double perLetter = 0.3;
    constexpr double overall = 1.5;
    const double gap = best.likeness() - other.likeness();
    return gap >= perLetter && gap * static_cast<double>(best.letters()) >= overall;
}

// The Cyrillic reading that reads most like Russian among those that are convincing (or merely
// plausible), followed by every other plausible one that reads nearly as well: with those, no
// Cyrillic reading is clearly best.
Choices cyrillicReadings(const Evidence& evidence, bool convincing) {
    using Choice = NameEncoding::Choice;
    const std::array<std::pair<Choice, const CyrillicNameTally*>, 3> tallies = {
        {{Choice::Koi8R, &evidence.koi8r},
         {Choice::Cp866, &evidence.cp866},
         {Choice::Cp1251, &evidence.cp1251}}};
    const std::pair<Choice, const CyrillicNameTally*>* best = nullptr;
    for (const auto& candidate : tallies) {
        const CyrillicNameTally& tally = *candidate.second;
        if ((convincing ? tally.convincing() : tally.plausible()) &&
            (!best || tally.likeness() > best->second->likeness()))
            best = &candidate;
    }
    if (!best)
        return {};
    Choices found{best->first};
    for (const auto& [choice, tally] : tallies) {
        if (choice != best->first && tally->plausible() &&
            !clearlyMoreRussian(*best->second, *tally))
            found.append(choice);
    }
    return found;
}

// The reading of the one choice found; the bytes kept when there are several, or none.
NameEncoding::Decoded readOnly(const QList<std::string_view>& names, const Choices& found,
                               const std::optional<JapaneseReading>& japanese) {
    if (found.size() != 1)
        return keptAsStored(names.size());
    if (found.front() == NameEncoding::Choice::ShiftJis)
        return japanese->decoded;
    std::optional<NameEncoding::Decoded> decoded = readAll(names, found.front());
    return decoded ? *std::move(decoded) : keptAsStored(names.size());
}

NameEncoding::Decoded guess(const QList<std::string_view>& names) {
    using Choice = NameEncoding::Choice;
    const Evidence evidence = weigh(names);
    if (evidence.allUtf8)
        return keptAsStored(names.size());
    std::optional<NameEncoding::Decoded> chinese = chineseReading(names, evidence);
    const std::optional<JapaneseReading> japanese = japaneseReading(names, evidence, chinese);
    Choices convincing = cyrillicReadings(evidence, true);
    if (japanese && japanese->convincing)
        convincing.append(Choice::ShiftJis);
    if (!convincing.isEmpty())
        return readOnly(names, convincing, japanese);
    // Japanese ahead on too few characters to be sure, against a Chinese reading: neither is
    // clearly best.
    if (chinese)
        return japanese ? keptAsStored(names.size()) : *std::move(chinese);
    // Short Russian names read as Chinese as well, and Chinese archives are far more common: a
    // Cyrillic reading that is merely plausible counts only where nothing else reads.
    Choices plausible = cyrillicReadings(evidence, false);
    if (japanese)
        plausible.append(Choice::ShiftJis);
    return readOnly(names, plausible, japanese);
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
