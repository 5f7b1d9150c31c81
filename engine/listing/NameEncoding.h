#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>

namespace vondle {

// How the member names of a ZIP that were stored without a Unicode mark are read. Older Windows
// tools wrote them in the system's code page: GBK/GB18030 on the mainland, Big5 in Taiwan and
// Hong Kong, Shift_JIS (code page 932) in Japan, cp866 or Windows-1251 in Russia, where Unix
// tools wrote KOI8-R; many others write UTF-8 without saying so.
class NameEncoding {
public:
    enum class Choice { Auto, Utf8, Gb18030, Big5, ShiftJis, Koi8R, Cp866, Cp1251, Cp437 };

    // What the guess or the user's choice made of one archive's names.
    struct Decoded {
        // Utf8 also when nothing decoded cleanly and the names keep their bytes.
        Choice encoding = Choice::Utf8;
        // One per input name; a null string where the name keeps its bytes.
        QList<QString> names;
    };

    // "auto", "utf-8" (or "utf8"), "gb18030", "big5", "shift_jis" (or "cp932"), "koi8-r",
    // "cp866", "cp1251" (or "windows-1251"), "cp437", in any letter case.
    static std::optional<Choice> named(QStringView name);

    // One name `named` knows for each choice, in the order they are offered to a user.
    static QStringList choiceNames();

    // Reads `names`, all of one archive. With Auto the encoding is chosen once for all of them:
    // UTF-8 when every name is valid UTF-8; otherwise, among the readings that decode every name
    // cleanly into ordinary text, the one that reads clearly best as Russian (KOI8-R, cp866,
    // Windows-1251), Japanese (Shift_JIS) or Chinese (GB18030 or Big5, GB18030 when they read
    // alike), a Chinese reading standing against any that is not clearly better; when none is
    // clearly best, every name keeps its bytes. With a chosen encoding, each name that decodes
    // without an error is decoded and any other keeps its bytes.
    static Decoded decode(const QList<std::string_view>& names, Choice choice);
};

} // namespace vondle
