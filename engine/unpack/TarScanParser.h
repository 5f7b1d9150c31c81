#pragma once

#include "engine/EngineError.h"
#include "engine/listing/SparseMember.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace vondle {

// Reads what vondle-tarscan wrote (engine/tarscan/TarScanner.h describes the lines) into sparse
// members. Only output of a run that ended with TarScanStatus::scanned means anything.
class TarScanParser {
public:
    // Throws "无法验证解压内容" for anything that is not exactly such lines, or whose members
    // break a rule of SparseMember.
    static QList<SparseMember> parse(QByteArrayView output);

    // What a failing run of the scanner on `archive` means, as a command's failureMeaning: damage
    // in the user's usual words, a read error with the archive's path; nothing for a signal or
    // anything else.
    static std::optional<EngineError> failureMeaning(int status, QByteArrayView output,
                                                     const QString& archive);
};

} // namespace vondle
