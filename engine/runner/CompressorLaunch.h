#pragma once

#include "engine/files/UniqueFd.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/Confinement.h"

#include <QString>
#include <QStringList>

namespace vondle {

// What one run of the compressor is started with: the resolved executable, its arguments, only
// the locale and the time zone of the caller's environment, its confinement (writes only below
// the command's writable root), its file-size limit and its standard input: the command's own
// descriptor, the password and a newline in a pipe already closed at the far end, or the null
// device. The output descriptors are the caller's to fill in.
class CompressorLaunch {
public:
    // Throws EngineError failed "无法启动内置压缩器" when the executable is missing or the
    // confinement cannot be built.
    CompressorLaunch(const QString& executable, const CompressorCommand& command);
    CompressorLaunch(const CompressorLaunch&) = delete;
    CompressorLaunch& operator=(const CompressorLaunch&) = delete;

    ChildLaunch& child() { return m_child; }
    // The parent's copy of the standard input is closed once the child holds its own.
    void releaseInput() { m_input.reset(); }

    // What must never reach a message: the password and any "-p" argument.
    static QStringList secretsOf(const CompressorCommand& command);

private:
    const Confinement m_confinement;
    UniqueFd m_input;
    ChildLaunch m_child;
};

} // namespace vondle
