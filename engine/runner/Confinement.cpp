#include "engine/runner/Confinement.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/runner/LaunchSupport.h"

#include <QFile>

#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vondle {

namespace {

// Landlock's stable kernel interface. Distribution headers may predate the later ABI versions,
// so the structures and flags are declared here and used as far as the running kernel offers.
struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet; // ABI 4
    std::uint64_t scoped;           // ABI 6
};

struct PathBeneathAttr {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
} __attribute__((packed));

constexpr unsigned createRulesetVersion = 1U << 0;
constexpr int rulePathBeneath = 1;

constexpr std::uint64_t fsWriteFile = 1ULL << 1;
constexpr std::uint64_t fsRemoveDir = 1ULL << 4;
constexpr std::uint64_t fsRemoveFile = 1ULL << 5;
constexpr std::uint64_t fsMakeChar = 1ULL << 6;
constexpr std::uint64_t fsMakeDir = 1ULL << 7;
constexpr std::uint64_t fsMakeReg = 1ULL << 8;
constexpr std::uint64_t fsMakeSock = 1ULL << 9;
constexpr std::uint64_t fsMakeFifo = 1ULL << 10;
constexpr std::uint64_t fsMakeBlock = 1ULL << 11;
constexpr std::uint64_t fsMakeSym = 1ULL << 12;
constexpr std::uint64_t fsRefer = 1ULL << 13;    // ABI 2
constexpr std::uint64_t fsTruncate = 1ULL << 14; // ABI 3

constexpr std::uint64_t netBindTcp = 1ULL << 0;
constexpr std::uint64_t netConnectTcp = 1ULL << 1;

constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t scopeSignal = 1ULL << 1;

int createRuleset(const RulesetAttr* attr, std::size_t size, unsigned flags) {
    return static_cast<int>(::syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

// Every right that creates, changes or removes something; reading and executing stay unhandled
// and so remain allowed everywhere.
std::uint64_t writeRights(int abi) {
    std::uint64_t rights = fsWriteFile | fsRemoveDir | fsRemoveFile | fsMakeChar | fsMakeDir |
                           fsMakeReg | fsMakeSock | fsMakeFifo | fsMakeBlock | fsMakeSym;
    if (abi >= 2)
        rights |= fsRefer;
    if (abi >= 3)
        rights |= fsTruncate;
    return rights;
}

using LaunchSupport::refuseToStart;

UniqueFd buildRuleset(int abi, const std::optional<QString>& writableRoot) {
    RulesetAttr attr{writeRights(abi), 0, 0};
    std::size_t size = sizeof(attr.handledAccessFs);
    if (abi >= 4) {
        attr.handledAccessNet = netBindTcp | netConnectTcp;
        size += sizeof(attr.handledAccessNet);
    }
    if (abi >= 6) {
        attr.scoped = scopeAbstractUnixSocket | scopeSignal;
        size += sizeof(attr.scoped);
    }
    UniqueFd ruleset(createRuleset(&attr, size, 0));
    if (!ruleset)
        refuseToStart();
    if (!writableRoot)
        return ruleset;

    // Opening the root resolves its symbolic links, so the rule covers the resolved folder, which
    // is what every spelling of the root leads to.
    UniqueFd root(
        ::open(QFile::encodeName(*writableRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        refuseToStart();
    PathBeneathAttr beneath{attr.handledAccessFs, root.get()};
    if (::syscall(SYS_landlock_add_rule, ruleset.get(), rulePathBeneath, &beneath, 0) != 0)
        refuseToStart();
    return ruleset;
}

// A seccomp filter that refuses socket() for every address family but AF_UNIX, exported as a
// BPF program so that the child only has to load it. io_uring goes too: its IORING_OP_SOCKET
// makes sockets without the socket() call, so the filter would never see them.
std::vector<sock_filter> buildSocketFilter() {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx)
        refuseToStart();
    std::vector<sock_filter> program;
    // Spelled out rather than through SCMP_A0, whose compound literal clang warns about.
    const scmp_arg_cmp notUnix{0, SCMP_CMP_NE, AF_UNIX, 0};
    int rule = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1, notUnix);
    for (int call :
         {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)}) {
        if (rule == 0)
            rule = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), call, 0);
    }
    UniqueFd memory(::memfd_create("vondle-seccomp", MFD_CLOEXEC));
    const bool exported = rule == 0 && memory && seccomp_export_bpf(ctx, memory.get()) == 0;
    seccomp_release(ctx);
    if (!exported)
        refuseToStart();
    const off_t bytes = ::lseek(memory.get(), 0, SEEK_END);
    if (bytes <= 0 || bytes % static_cast<off_t>(sizeof(sock_filter)) != 0)
        refuseToStart();
    program.resize(static_cast<std::size_t>(bytes) / sizeof(sock_filter));
    if (::pread(memory.get(), program.data(), static_cast<std::size_t>(bytes), 0) != bytes)
        refuseToStart();
    return program;
}

} // namespace

int Confinement::landlockAbi() {
    const int abi = createRuleset(nullptr, 0, createRulesetVersion);
    return abi > 0 ? abi : 0;
}

Confinement Confinement::prepare(const std::optional<QString>& writableRoot) {
    const int abi = landlockAbi();
    if (abi < 1)
        refuseToStart();
    Confinement confinement;
    confinement.m_ruleset = buildRuleset(abi, writableRoot);
    confinement.m_filter = buildSocketFilter();
    return confinement;
}

int Confinement::applyInChild() const noexcept {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (::syscall(SYS_landlock_restrict_self, m_ruleset.get(), 0) != 0)
        return errno;
    sock_fprog program{static_cast<unsigned short>(m_filter.size()),
                       const_cast<sock_filter*>(m_filter.data())};
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return errno;
    return 0;
}

} // namespace vondle
