#pragma once

#include <QByteArray>
#include <QString>

namespace vondle {

// The shipped desktop files as they are installed: the program they start written in where it
// is not "vondle" on PATH, and a marker by which a later installation knows its own files. Text
// only; the installer reads and writes them.
class DesktopFileText {
public:
    DesktopFileText() = delete;

    enum class Format { KeyFile, Script, Binary };

    static QString plainProgram() { return QStringLiteral("vondle"); }

    // Whether a path can stand in an Exec line or a command at all: whatever the quoting, the
    // field codes take '%', and no format carries control characters through.
    static bool writableAsProgram(const QString& program);
    static QByteArray prepared(const QByteArray& source, Format format, const QString& program);
    // Thunar splits its command line as a shell would, without running one.
    static QString preparedThunarFragment(QString fragment, const QString& program);
    static bool carriesMarker(const QByteArray& contents, Format format);
};

} // namespace vondle
