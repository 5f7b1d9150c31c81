#pragma once

#include "engine/files/UniqueFd.h"

#include <QString>

#include <linux/filter.h>

#include <optional>
#include <vector>

namespace vondle {

// Confines the compressor child: file-system writes only below one folder (none at all without
// it), no TCP bind or connect, no sockets but AF_UNIX, no abstract sockets or signals beyond its
// own domain where the kernel offers that. Everything is prepared in the parent, because the
// child between fork and exec may only make async-signal-safe calls.
class Confinement {
public:
    // The kernel's Landlock ABI version, or 0 when Landlock is not available.
    static int landlockAbi();

    // Throws EngineError failed "无法启动内置压缩器" when the confinement cannot be built: the
    // child never runs unconfined.
    static Confinement prepare(const std::optional<QString>& writableRoot);

    Confinement(Confinement&&) noexcept = default;
    Confinement& operator=(Confinement&&) noexcept = default;

    // Child side, between fork and exec: async-signal-safe. Returns 0 or an errno value.
    int applyInChild() const noexcept;

private:
    Confinement() = default;

    UniqueFd m_ruleset;
    std::vector<sock_filter> m_filter;
};

} // namespace vondle
