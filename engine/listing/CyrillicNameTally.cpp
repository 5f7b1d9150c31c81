#include "engine/listing/CyrillicNameTally.h"

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <cmath>

namespace vondle {

namespace {

constexpr int alphabetSize = 33; // а…я, then ё

// How often each letter occurs in Russian text, in hundredths of a percent. Most texts print ё
// as е; it keeps a small share of its own.
constexpr std::array<int, alphabetSize> letterFrequencies = {
    801, 159, 454, 170, 298, 845, 94,  165, 735, 121, 349, 440, 321, 670, 1097, 281, 473,
    547, 626, 262, 26,  97,  48,  144, 73,  36,  4,   190, 174, 32,  64,  201,  20};

constexpr int yo = 32;

// The least mean log-likelihood ratio of a reading that counts: that of Russian text is about
// +0.4, that of letters drawn at random about −0.55.
constexpr double plausibleMean = -0.5;
constexpr double convincingMean = -0.2;
constexpr qint64 convincingLetters = 5;
// Russian text is about 42 % vowels; readings of Chinese bytes that pass the other tests have
// far fewer.
constexpr qint64 lettersPerVowel = 4;
// A name like "КиБ" or "ТерМаат" is odd but real; one word in eight may be.
constexpr qint64 wordsPerOddWord = 8;
// What a reading loses in likeness when all its words are in capitals.
constexpr double capitalsPenalty = 0.3;

std::array<double, alphabetSize> likelihoodRatios() {
    double total = 0;
    for (int frequency : letterFrequencies)
        total += frequency;
    std::array<double, alphabetSize> ratios{};
    for (int i = 0; i < alphabetSize; ++i)
        ratios[i] = std::log(letterFrequencies[i] / total * alphabetSize);
    return ratios;
}

double likelihoodRatio(int letter) {
    static const std::array<double, alphabetSize> ratios = likelihoodRatios();
    return ratios[static_cast<std::size_t>(letter)];
}

// Which bytes are Russian letters, as the code page's decoder reads them.
CyrillicNameTally::Letters lettersOf(const char* codec) {
    CyrillicNameTally::Letters letters;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // A decoder of its own for each byte: one that has met an unassigned byte reports an
        // error ever after.
        QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
        const char raw = static_cast<char>(byte);
        const QString text = decoder.decode(QByteArrayView(&raw, 1));
        if (decoder.hasError() || text.size() != 1)
            continue;
        const char16_t c = text.front().unicode();
        const char16_t lower = QChar::toLower(c);
        if (lower != u'ё' && (lower < u'а' || lower > u'я'))
            continue;
        const int index = lower == u'ё' ? yo : lower - u'а';
        letters[static_cast<std::size_t>(byte - 0x80)] = {
            static_cast<std::int8_t>(index), c != lower,
            QStringView(u"аеёиоуыэюя").contains(QChar(lower))};
    }
    return letters;
}

const CyrillicNameTally::Letters& lettersOf(CyrillicNameTally::CodePage page) {
    static const CyrillicNameTally::Letters koi8r = lettersOf("KOI8-R");
    static const CyrillicNameTally::Letters cp866 = lettersOf("IBM866");
    static const CyrillicNameTally::Letters windows1251 = lettersOf("windows-1251");
    switch (page) {
    case CyrillicNameTally::CodePage::Koi8R:
        return koi8r;
    case CyrillicNameTally::CodePage::Cp866:
        return cp866;
    case CyrillicNameTally::CodePage::Windows1251:
        break;
    }
    return windows1251;
}

// Backslash and bar are trail bytes of GBK, Big5 and Shift_JIS but never part of a name typed in
// Windows.
bool isForbidden(unsigned char byte) {
    return byte == '\\' || byte == '|';
}

bool isAsciiLetter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

} // namespace

CyrillicNameTally::CyrillicNameTally(CodePage page)
    : m_letters(lettersOf(page)) {}

void CyrillicNameTally::add(std::string_view name) {
    if (m_refuted)
        return;
    for (std::size_t i = 0; i < name.size() && !m_refuted; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            const Letter letter = m_letters[byte - 0x80];
            m_refuted = letter.index < 0 || m_wordLatin;
            if (!m_refuted)
                addLetter(letter);
        } else if (isAsciiLetter(byte)) {
            m_refuted = m_wordLetters > 0;
            m_wordLatin = true;
        } else {
            m_refuted = isForbidden(byte);
            endWord();
        }
    }
    endWord();
}

void CyrillicNameTally::addLetter(Letter letter) {
    if (m_wordLetters++ == 0)
        m_firstUpper = letter.upper;
    else if (letter.upper)
        m_laterUpper = true;
    else
        m_laterLower = true;
    ++m_letterCount;
    if (letter.vowel)
        ++m_vowels;
    m_likelihood += likelihoodRatio(letter.index);
}

// A word is all lower case, Capitalised or ALL CAPS.
void CyrillicNameTally::endWord() {
    if (m_wordLetters > 0) {
        ++m_words;
        if ((m_laterUpper && m_laterLower) || (!m_firstUpper && m_laterUpper))
            ++m_oddWords;
        else if (m_laterUpper)
            ++m_capitalWords;
    }
    m_wordLetters = 0;
    m_wordLatin = false;
    m_laterUpper = false;
    m_laterLower = false;
}

bool CyrillicNameTally::plausible() const {
    return !m_refuted && m_letterCount > 0 && m_oddWords * wordsPerOddWord <= m_words &&
           m_likelihood >= plausibleMean * static_cast<double>(m_letterCount);
}

bool CyrillicNameTally::convincing() const {
    return plausible() && m_letterCount >= convincingLetters &&
           m_likelihood >= convincingMean * static_cast<double>(m_letterCount) &&
           m_vowels * lettersPerVowel >= m_letterCount;
}

double CyrillicNameTally::likeness() const {
    if (m_words == 0)
        return 0;
    return m_likelihood / static_cast<double>(m_letterCount) -
           capitalsPenalty * static_cast<double>(m_capitalWords) / static_cast<double>(m_words);
}

} // namespace vondle
