#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string_view>

namespace vondle {

// Whether the names of one archive read as Russian in a single-byte Cyrillic code page, judged
// from their bytes alone. Such a code page decodes any bytes, so the test is what they turn
// into: Chinese or Japanese bytes give box-drawing characters, letters glued to Latin ones, case
// changing inside a word, and letters in proportions no Russian text has.
class CyrillicNameTally {
public:
    enum class CodePage { Koi8R, Cp866, Windows1251 };

    explicit CyrillicNameTally(CodePage page);

    // Adds one name; nothing more is counted once a name has refuted the reading.
    void add(std::string_view name);

    // Every byte above ASCII is a Russian letter, no word mixes Cyrillic and Latin letters, no
    // name holds a backslash or a bar, hardly any word changes case after its first letter, and
    // the letters are not much less likely under Russian letter frequencies than drawn at random.
    bool plausible() const;

    // Plausible on enough letters, with Russian proportions of frequent letters and of vowels,
    // to stand against another reading of the same bytes.
    bool convincing() const;

    // How much a plausible reading looks like Russian, to compare two Cyrillic readings of the
    // same bytes: the mean log-likelihood ratio per letter, less a little for each word in
    // capitals, since KOI8-R and Windows-1251 swap the cases of each other's letters.
    double likeness() const;

    // The Cyrillic letters counted so far.
    qint64 letters() const { return m_letterCount; }

    struct Letter {
        std::int8_t index = -1; // in а…я, then ё; -1 for anything else
        bool upper = false;
        bool vowel = false;
    };
    using Letters = std::array<Letter, 128>; // for the bytes 0x80–0xFF

private:
    void addLetter(Letter letter);
    void endWord();

    const Letters& m_letters;
    bool m_refuted = false;
    qint64 m_letterCount = 0;
    qint64 m_vowels = 0;
    qint64 m_words = 0;
    qint64 m_oddWords = 0;
    qint64 m_capitalWords = 0;
    // The sum over letters of ln(Russian frequency ÷ uniform frequency).
    double m_likelihood = 0;

    // The word being read.
    int m_wordLetters = 0;
    bool m_wordLatin = false;
    bool m_firstUpper = false;
    bool m_laterUpper = false;
    bool m_laterLower = false;
};

} // namespace vondle
