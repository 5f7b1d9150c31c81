// A stand-in compressor for the confinement tests: it tries one thing the confined child must or
// must not be able to do, prints "ok" and exits 0 when it worked, or prints why not and exits 1.
//
//   create PATH | append PATH | truncate PATH | remove PATH | rename FROM TO
//   connect PORT (TCP to 127.0.0.1) | udp4 | udp6 | unix | uring-udp4 (a UDP socket made by
//   io_uring, which seccomp never sees) | identity (prints its own command line and the first
//   line of its standard input)

#include <linux/io_uring.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Prints the failed step with the text of the current errno and returns 1, which main passes on as
// the exit status; it must be reached before anything else changes errno.
int refuse(const char* what) {
    std::printf("%s: %s\n", what, std::strerror(errno));
    return 1;
}

int done() {
    std::printf("ok\n");
    return 0;
}

// Adds the caller's flags to a write-only open: "create" passes O_CREAT|O_EXCL, so an existing
// file is refused, while "append" has no O_CREAT, so a missing file fails at open; 0644 matters
// only when a file is created.
int writeTo(const char* path, int flags) {
    const int fd = ::open(path, flags | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse("open");
    // A short write counts as a refusal, reported as "write".
    const bool written = ::write(fd, "probe\n", 6) == 6;
    ::close(fd);
    return written ? done() : refuse("write");
}

// Only whether the socket can be created is tested; it is closed at once.
int openSocket(int domain, int type) {
    const int fd = ::socket(domain, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return refuse("socket");
    ::close(fd);
    return done();
}

int connectTcp(const char* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return refuse("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port text is parsed by std::stoi and cut to 16 bits, so "8080" becomes htons(8080).
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // close may overwrite errno, so connect's error is kept and restored for refuse to print.
    const int error = errno;
    ::close(fd);
    errno = error;
    return result == 0 ? done() : refuse("connect");
}

// One IORING_OP_SOCKET request submitted by hand: socket creation through io_uring does not pass
// through the socket() system call.
int uringUdpSocket() {
    io_uring_params params{};
    // A ring of one entry is enough for the single request below.
    const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 1, &params));
    if (ring < 0)
        return refuse("io_uring_setup");
    // The submission and completion rings share one mapping when IORING_FEAT_SINGLE_MMAP is set,
    // so the mapping is sized for the larger of the two.
    const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const std::size_t ringBytes = sqBytes > cqBytes ? sqBytes : cqBytes;
    auto* sq = static_cast<char*>(::mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE,
                                         MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING));
    auto* sqes = static_cast<io_uring_sqe*>(
        ::mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
               MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQES));
    if (sq == MAP_FAILED || sqes == MAP_FAILED || !(params.features & IORING_FEAT_SINGLE_MMAP))
        return refuse("mmap");
    // The completion ring lies in the same mapping as the submission ring.
    char* cq = sq;

    auto* tail = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
    const unsigned mask = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
    // The tail masked by ring_mask picks the submission slot.
    const unsigned index = *tail & mask;
    io_uring_sqe& entry = sqes[index];
    std::memset(&entry, 0, sizeof entry);
    // For IORING_OP_SOCKET the domain travels in fd and the type in off, as in socket(AF_INET,
    // SOCK_DGRAM, 0).
    entry.opcode = IORING_OP_SOCKET;
    entry.fd = AF_INET;
    entry.off = SOCK_DGRAM;
    // The ring's array maps a queue position to a slot in sqes; here both are the same index.
    reinterpret_cast<unsigned*>(sq + params.sq_off.array)[index] = index;
    // The release store makes the filled entry visible before the new tail.
    __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
    // Submits one entry and waits for one completion, so a completion is present when it is read
    // below.
    if (::syscall(SYS_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0)
        return refuse("io_uring_enter");

    const unsigned head =
        __atomic_load_n(reinterpret_cast<unsigned*>(cq + params.cq_off.head), __ATOMIC_ACQUIRE);
    const unsigned cqMask = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
    const int result = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes)[head & cqMask].res;
    if (result < 0) {
        // A failed request carries a negative errno in res; it becomes errno so that refuse prints
        // its text.
        errno = -result;
        return refuse("IORING_OP_SOCKET");
    }
    return done();
}

int identity() {
    char buffer[4096];
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    // At most 4096 bytes are read, so a longer command line is cut there.
    const ssize_t got = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
    if (got < 0)
        return refuse("cmdline");
    ::close(fd);
    std::string line(buffer, static_cast<std::size_t>(got));
    // /proc/self/cmdline separates arguments with NUL bytes; replacing them with spaces prints
    // "a\0b\0" as "a b ".
    for (char& c : line) {
        if (c == '\0')
            c = ' ';
    }
    std::printf("cmdline=%s\n", line.c_str());
    std::string input;
    char c;
    // Reads one byte at a time so nothing past the first line is consumed; the newline is not
    // kept.
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        input.push_back(c);
    std::printf("stdin=%s\n", input.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Missing arguments become empty strings.
    const std::string_view action = argc > 1 ? argv[1] : "";
    const char* first = argc > 2 ? argv[2] : "";
    if (action == "create")
        return writeTo(first, O_CREAT | O_EXCL);
    if (action == "append")
        return writeTo(first, O_APPEND);
    if (action == "truncate")
        return ::truncate(first, 0) == 0 ? done() : refuse("truncate");
    if (action == "remove")
        return ::unlink(first) == 0 ? done() : refuse("unlink");
    // With fewer than two paths, rename falls through to "unknown action".
    if (action == "rename" && argc > 3)
        return ::rename(first, argv[3]) == 0 ? done() : refuse("rename");
    if (action == "connect")
        return connectTcp(first);
    if (action == "udp4")
        return openSocket(AF_INET, SOCK_DGRAM);
    if (action == "udp6")
        return openSocket(AF_INET6, SOCK_DGRAM);
    if (action == "unix")
        return openSocket(AF_UNIX, SOCK_STREAM);
    if (action == "uring-udp4")
        return uringUdpSocket();
    if (action == "identity")
        return identity();
    // Status 2 tells an unknown action apart from a refused one, which exits with 1.
    std::printf("unknown action\n");
    return 2;
}
