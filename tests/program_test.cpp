// Runs the built program as a process, with its standard streams set up the
// way a shell, a pipeline or a full disk would leave them.
#include "solver.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int closed = -1;

// A system call on standard output that the kernel makes fail in the child,
// the way a file system might, with the given errno.
struct StdoutFault {
    long syscall;
    int error;
};

// A limit on the program's memory, set just before it starts.
struct MemoryLimit {
    decltype(RLIMIT_AS) resource;
    rlim_t bytes;
};

// How to start the program: its standard input and output (either may be
// `closed`), its arguments, SIGPIPE, a fault to inject, a memory limit, its
// environment and how to capture its standard error.
struct Child {
    Child(int in, int out, std::vector<std::string> arguments = {})
        : stdin_fd(in), stdout_fd(out), args(std::move(arguments))
    {
    }
    int stdin_fd;
    int stdout_fd;
    std::vector<std::string> args;
    std::string program = HANOI_PROGRAM;
    bool ignore_sigpipe = false; // otherwise SIGPIPE is at its default
    std::optional<StdoutFault> fault;
    std::optional<MemoryLimit> memory_limit;
    bool empty_environment = false;           // otherwise the test runner's own
    bool err_writes = false;                  // standard error a WriteRecorder, each write kept
    std::function<void(pid_t)> while_running; // called once the program has started, before it is waited for
};

struct Outcome {
    bool exited = false;
    int status = -1; // the exit status, or the signal that ended it
    std::string err;
    std::vector<std::string> err_writes; // where Child::err_writes asked for them
    std::string not_started;             // why the child never ran the program
    bool limit_ignored = false;          // the memory limit was accepted but never applied
};

sock_filter statement(unsigned code, std::uint32_t k)
{
    return {static_cast<std::uint16_t>(code), 0, 0, k};
}

// Skips the next instruction when the accumulator equals k.
sock_filter skipNextIfEqual(std::uint32_t k)
{
    return {static_cast<std::uint16_t>(BPF_JMP | BPF_JEQ | BPF_K), 1, 0, k};
}

// The architecture that seccomp reports for this machine's system calls, or
// 0 where none is known here.
constexpr std::uint32_t audit_arch =
#if defined(__x86_64__)
    AUDIT_ARCH_X86_64;
#elif defined(__i386__)
    AUDIT_ARCH_I386;
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    AUDIT_ARCH_AARCH64;
#elif defined(__arm__) && !defined(__ARMEB__)
    AUDIT_ARCH_ARM;
#elif defined(__mips64) && defined(__MIPSEL__) && _MIPS_SIM == _ABI64
    AUDIT_ARCH_MIPSEL64;
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABIO32
    AUDIT_ARCH_MIPSEL;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
    AUDIT_ARCH_S390X;
#elif defined(__riscv) && __riscv_xlen == 64
    AUDIT_ARCH_RISCV64;
#else
    0;
#endif

// seccomp_data holds each argument as 64 bits in the machine's byte order;
// a descriptor is in the low half, which comes second on a big-endian one.
constexpr std::size_t first_argument_low_half =
    offsetof(seccomp_data, args) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? sizeof(std::uint32_t) : 0);

// A seccomp filter that fails fault.syscall on descriptor 1 with fault.error
// and allows everything else; empty where the architecture is not known.
std::vector<sock_filter> faultFilter(const StdoutFault& fault)
{
    // Constant for each architecture, but not the same for all of them.
    // cppcheck-suppress knownConditionTrueFalse
    if (audit_arch == 0) {
        return {};
    }
    const auto load = [](std::size_t offset) {
        return statement(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
    };
    const sock_filter allow = statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return {
        load(offsetof(seccomp_data, arch)),
        skipNextIfEqual(audit_arch),
        allow,
        load(offsetof(seccomp_data, nr)),
        skipNextIfEqual(static_cast<std::uint32_t>(fault.syscall)),
        allow,
        load(first_argument_low_half),
        skipNextIfEqual(STDOUT_FILENO),
        allow,
        statement(BPF_RET | BPF_K,
                  SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA)),
    };
}

// What the child reports when it cannot run the program: the step that
// failed and its errno.
enum class Step : std::uint8_t { Exec, Filter, Limit };
struct ChildFailure {
    Step step;
    int error;
};

[[noreturn]] void reportFailure(int report_fd, Step step)
{
    const ChildFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = write(report_fd, &failure, sizeof failure);
    _exit(127);
}

// In the forked child: sets up the standard streams, the signal state and the
// filter, then runs the program. Only async-signal-safe calls from here on.
[[noreturn]] void becomeProgram(const Child& child, int err_fd, int report_fd, char* const* argv,
                                char* const* envp, std::vector<sock_filter>& filter)
{
    const auto fail = [report_fd](Step step) { reportFailure(report_fd, step); };
    for (const auto& [fd, target] :
         {std::pair{child.stdin_fd, STDIN_FILENO}, {child.stdout_fd, STDOUT_FILENO}}) {
        if (fd == closed) {
            close(target);
        } else if (dup2(fd, target) < 0) {
            fail(Step::Exec);
        }
    }
    if (dup2(err_fd, STDERR_FILENO) < 0) {
        fail(Step::Exec);
    }
    // The test runner's own signal mask and dispositions must not leak into
    // the program: start it as a shell would.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction sigpipe = {};
    sigpipe.sa_handler = child.ignore_sigpipe ? SIG_IGN : SIG_DFL;
    sigaction(SIGPIPE, &sigpipe, nullptr);
    if (!filter.empty()) {
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            fail(Step::Filter);
        }
    }
    if (child.memory_limit) {
        const rlimit limit{child.memory_limit->bytes, child.memory_limit->bytes};
        if (setrlimit(child.memory_limit->resource, &limit) != 0) {
            fail(Step::Exec);
        }
        // An emulator may say yes and keep the limit from its guest.
        rlimit applied{};
        if (getrlimit(child.memory_limit->resource, &applied) != 0 || applied.rlim_cur != limit.rlim_cur) {
            fail(Step::Limit);
        }
    }
    execve(child.program.c_str(), argv, envp);
    reportFailure(report_fd, Step::Exec);
}

// Who refuses the filter: under qemu-user it is the emulator, which cannot
// apply a filter meant for the guest's system calls to its own.
std::string filterRefuser()
{
#ifdef HANOI_EMULATOR
    return HANOI_EMULATOR " (qemu-user) refuses seccomp filters";
#else
    return "the kernel refuses a seccomp filter";
#endif
}

// Why a memory limit set in the child did not take: qemu-user accepts one
// and never applies it, since it would limit the emulator's own memory.
std::string limitIgnorer()
{
#ifdef HANOI_EMULATOR
    return HANOI_EMULATOR " (qemu-user) accepts memory limits but does not apply them";
#else
    return "setrlimit accepted a memory limit that getrlimit does not show";
#endif
}

// A foreign program reaches its emulator only through binfmt_misc.
std::string execHint([[maybe_unused]] const ChildFailure& failure)
{
#ifdef HANOI_EMULATOR
    if (failure.step == Step::Exec && failure.error == ENOEXEC) {
        return " (binfmt_misc has no enabled entry that runs this architecture's programs "
               "with " HANOI_EMULATOR ")";
    }
#endif
    return "";
}

// A stream that keeps each write(2) apart: a sequenced-packet socket
// delivers the data of every write as one packet.
class WriteRecorder {
public:
    WriteRecorder()
    {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets_.data()) != 0) {
            throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
        }
    }
    ~WriteRecorder()
    {
        close(sockets_[0]);
        close(sockets_[1]);
    }
    WriteRecorder(const WriteRecorder&) = delete;
    WriteRecorder& operator=(const WriteRecorder&) = delete;
    WriteRecorder(WriteRecorder&&) = delete;
    WriteRecorder& operator=(WriteRecorder&&) = delete;

    [[nodiscard]] int fd() const { return sockets_[1]; }

    // Every write made so far, once the writer has ended.
    [[nodiscard]] std::vector<std::string> writes() const
    {
        std::vector<std::string> writes;
        std::array<char, 4096> packet{};
        for (ssize_t got = 0; (got = recv(sockets_[0], packet.data(), packet.size(), MSG_DONTWAIT)) > 0;) {
            writes.emplace_back(packet.data(), static_cast<std::size_t>(got));
        }
        return writes;
    }

private:
    std::array<int, 2> sockets_{};
};

// Standard error as run captures it: a file, or a WriteRecorder where each
// write is wanted apart.
class ErrCapture {
public:
    explicit ErrCapture(bool writes)
    {
        if (writes) {
            recorder_.emplace();
        }
    }
    [[nodiscard]] int fd() const { return recorder_ ? recorder_->fd() : file_.fd(); }
    void collect(Outcome& outcome) const
    {
        if (!recorder_) {
            outcome.err = file_.contents();
            return;
        }
        outcome.err_writes = recorder_->writes();
        for (const std::string& write : outcome.err_writes) {
            outcome.err += write;
        }
    }

private:
    TempFile file_;
    std::optional<WriteRecorder> recorder_;
};

// Starts the program as `child` says, captures its standard error and waits
// for it to end.
Outcome run(const Child& child)
{
    Outcome outcome;
    std::vector<sock_filter> filter = child.fault ? faultFilter(*child.fault) : std::vector<sock_filter>{};
    if (child.fault && filter.empty()) {
        outcome.not_started = "no seccomp filter is written for this architecture";
        return outcome;
    }
    std::string program = child.program;
    std::vector<std::string> words = child.args;
    std::vector<char*> argv{program.data()};
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   // Not const: only a non-const string's data() is the char* that execv takes.
                   // cppcheck-suppress constParameterReference
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);

    const ErrCapture err(child.err_writes);
    std::array<int, 2> report{};
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return outcome;
    }
    // An empty environment keeps the C library's tunables, which whoever runs
    // the tests may set to have glibc pick other string functions, as on
    // another CPU.
    const char* tunables_value = std::getenv("GLIBC_TUNABLES");
    std::string tunables = tunables_value == nullptr ? "" : std::string("GLIBC_TUNABLES=") + tunables_value;
    const pid_t pid = fork();
    if (pid == 0) {
        std::array<char*, 2> no_environment{tunables.empty() ? nullptr : tunables.data(), nullptr};
        char* const* envp = child.empty_environment ? no_environment.data() : environ;
        becomeProgram(child, err.fd(), report[1], argv.data(), envp, filter);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return outcome;
    }
    // The child's end closes at exec; anything read before that is a failure.
    close(report[1]);
    ChildFailure failure{};
    const bool failed = read(report[0], &failure, sizeof failure) == sizeof failure;
    close(report[0]);
    if (!failed && child.while_running) {
        child.while_running(pid);
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (failed && failure.step == Step::Limit) {
        outcome.not_started = limitIgnorer();
        outcome.limit_ignored = true;
        return outcome;
    }
    if (failed) {
        outcome.not_started =
            (failure.step == Step::Filter ? filterRefuser() : "cannot start " + child.program) + ": " +
            std::strerror(failure.error) + execHint(failure);
        // Under a tight memory limit the kernel may refuse to start the
        // program, but never for its format.
        if (failure.step == Step::Exec && (!child.memory_limit || failure.error == ENOEXEC)) {
            ADD_FAILURE() << outcome.not_started;
        }
        return outcome;
    }
    outcome.exited = WIFEXITED(wait_status);
    outcome.status = outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    err.collect(outcome);
    return outcome;
}

// Runs the program with the given input and expects the one correct result:
// the seven lines, exit status 0, nothing on standard error.
void expectCleanRun(int stdin_fd, const std::vector<std::string>& args = {})
{
    const TempFile out;
    const Outcome outcome = run(Child(stdin_fd, out.fd(), args));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(out.contents(), expectedOutput());
    EXPECT_EQ(outcome.err, "");
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, ChangeNothing)
{
    const TempFile in;
    expectCleanRun(in.fd(), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Program, Arguments,
                         testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"AnOption", {"--help"}},
                                         ArgumentCase{"Several", {"5", "X", "Y", "Z", "-v", "--", "extra"}},
                                         ArgumentCase{"AnEmptyOne", {""}},
                                         ArgumentCase{"NotUtf8", {"\xff\xfe\x80", "caf\xc3"}}),
                         NameField());

TEST(Program, IgnoresClosedStandardInput)
{
    expectCleanRun(closed);
}

TEST(Program, IgnoresStandardInputFullOfData)
{
    const TempFile in(std::string(1 << 20, 'x') + "\n3\nA C B\n");
    expectCleanRun(in.fd());
}

TEST(Program, IgnoresATerminalOnStandardInput)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    expectCleanRun(terminal);
    close(terminal);
    close(master);
}

// The expected output as its lines, each with its newline.
std::vector<std::string> expectedLines()
{
    std::vector<std::string> lines;
    const std::string expected = expectedOutput();
    for (std::size_t start = 0, end = 0; start < expected.size(); start = end + 1) {
        end = expected.find('\n', start);
        lines.push_back(expected.substr(start, end - start + 1));
    }
    return lines;
}

// Each line must leave the program as a write of its own.
TEST(Program, WritesEachLineAsItIsMade)
{
    const WriteRecorder out;
    const TempFile in;
    const Outcome outcome = run(Child(in.fd(), out.fd()));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(out.writes(), expectedLines());
}

// The writing end of a pipe whose reader has already gone.
Descriptor pipeWithoutReader()
{
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0) {
        return {-1, "pipe2"};
    }
    close(fds[0]);
    return {fds[1], "pipe2"};
}

// With SIGPIPE at its default, as a shell starts it, a reader that leaves
// ends the program by the signal, silently, as it does the standard tools.
TEST(Program, DiesBySigpipeWhenTheReaderHasGone)
{
    const TempFile in;
    const Descriptor pipe = pipeWithoutReader();
    const Outcome outcome = run(Child(in.fd(), pipe.fd()));
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.status, SIGPIPE);
    EXPECT_EQ(outcome.err, "");
}

std::string readText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A process's state, as /proc/PID/stat gives it: 'S' while it waits, 'Z'
// once it has ended and is not yet waited for.
char processState(pid_t pid)
{
    const std::string stat = readText(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

// A pipe's two ends, or -1 for each where none could be made.
std::array<int, 2> pipeEnds()
{
    std::array<int, 2> fds{-1, -1};
    if (pipe2(fds.data(), O_CLOEXEC) != 0) {
        fds = {-1, -1};
    }
    return fds;
}

// A pipe that is full before the program starts, with a reader that is
// slower than the program: it drains the pipe, a little at a time, only once
// the program waits to write or has ended.
class FullPipeSlowReader {
public:
    FullPipeSlowReader()
    {
        // One page, so that the program waits until the reader has taken it
        // all; where the size cannot be set the pipe keeps its own.
        fcntl(writer_.fd(), F_SETPIPE_SZ, static_cast<int>(sysconf(_SC_PAGESIZE)));
        // Filled without blocking, then made blocking again before the
        // program shares it: the flag belongs to the open pipe.
        setFlags(writer_.fd(), O_NONBLOCK);
        const std::string chunk(256, 'x');
        for (ssize_t written = 0; (written = write(writer_.fd(), chunk.data(), chunk.size())) > 0;) {
            filler_.append(chunk, 0, static_cast<std::size_t>(written));
        }
        if (errno != EAGAIN) {
            throw std::runtime_error(std::string("filling a pipe: ") + std::strerror(errno));
        }
        setFlags(writer_.fd(), 0);
        setFlags(reader_.fd(), O_NONBLOCK);
    }

    [[nodiscard]] int fd() const { return writer_.fd(); }
    [[nodiscard]] const std::string& filler() const { return filler_; }

    // Waits for the program to block on the full pipe, or to end, then
    // drains it until the program has ended.
    void readWhileRunning(pid_t pid)
    {
        for (char state = processState(pid); state != 'S' && state != 'Z'; state = processState(pid)) {
            sched_yield();
        }
        while (processState(pid) != 'Z') {
            drain();
            pollfd ready{reader_.fd(), POLLIN, 0};
            poll(&ready, 1, 1);
        }
        drain();
    }

    // Everything read, the filler first.
    [[nodiscard]] const std::string& received() const { return received_; }

private:
    static void setFlags(int fd, int flags)
    {
        if (fcntl(fd, F_SETFL, flags) != 0) {
            throw std::runtime_error(std::string("F_SETFL: ") + std::strerror(errno));
        }
    }

    void drain()
    {
        std::array<char, 64> bytes{};
        for (ssize_t got = 0; (got = read(reader_.fd(), bytes.data(), bytes.size())) > 0;) {
            received_.append(bytes.data(), static_cast<std::size_t>(got));
            pollfd none{-1, 0, 0};
            poll(&none, 1, 1); // a slow reader: a millisecond between reads
        }
    }

    std::array<int, 2> fds_ = pipeEnds();
    Descriptor reader_{fds_[0], "pipe2"};
    Descriptor writer_{fds_[1], "pipe2"};
    std::string filler_;
    std::string received_;
};

// A program that gave up on a full pipe (as one whose standard output were
// non-blocking would) loses its lines.
TEST(Program, WaitsForASlowReaderOfAFullPipe)
{
    FullPipeSlowReader pipe;
    const TempFile in;
    Child child(in.fd(), pipe.fd());
    child.while_running = [&pipe](pid_t pid) { pipe.readWhileRunning(pid); };
    const Outcome outcome = run(child);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::string& received = pipe.received();
    ASSERT_EQ(received.compare(0, pipe.filler().size(), pipe.filler()), 0)
        << "the pipe's first bytes were lost";
    EXPECT_EQ(received.substr(pipe.filler().size()), expectedOutput());
}

// A file sealed against writing: the kernel fails every write(2) to it with
// EPERM.
class SealedFile {
public:
    SealedFile()
    {
        if (fcntl(file_.fd(), F_ADD_SEALS, F_SEAL_WRITE) != 0) {
            throw std::runtime_error(std::string("F_SEAL_WRITE: ") + std::strerror(errno));
        }
    }
    [[nodiscard]] int fd() const { return file_.fd(); }

private:
    Descriptor file_{memfd_create("hanoi-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING), "memfd_create"};
};

enum class Sink : std::uint8_t {
    DevFull,
    Closed,
    PipeWithoutReader,
    FileWhoseCloseFails,
    FileWhoseWritesFail,
    FileSealedAgainstWrites
};

struct WriteFailure {
    const char* name;
    Sink sink;
    int error;
};

class WriteFailures : public testing::TestWithParam<WriteFailure> {};

TEST_P(WriteFailures, AreReportedOnStandardErrorWithExitStatusOne)
{
    const WriteFailure& failure = GetParam();
    const TempFile in;
    // Standard error keeps each write apart, so that a diagnostic in pieces
    // shows: another writer to the same terminal or log could land between them.
    const auto runRecorded = [](Child child) {
        child.err_writes = true;
        return run(child);
    };
    Outcome outcome;
    switch (failure.sink) {
    case Sink::DevFull: {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        outcome = runRecorded(Child(in.fd(), full));
        close(full);
        break;
    }
    case Sink::Closed:
        outcome = runRecorded(Child(in.fd(), closed));
        break;
    case Sink::PipeWithoutReader: {
        const Descriptor pipe = pipeWithoutReader();
        Child child(in.fd(), pipe.fd());
        child.ignore_sigpipe = true;
        outcome = runRecorded(child);
        break;
    }
    case Sink::FileWhoseCloseFails:
    case Sink::FileWhoseWritesFail: {
        const TempFile out;
        const long syscall = failure.sink == Sink::FileWhoseCloseFails ? SYS_close : SYS_write;
        Child child(in.fd(), out.fd());
        child.fault = StdoutFault{syscall, failure.error};
        outcome = runRecorded(child);
        break;
    }
    case Sink::FileSealedAgainstWrites: {
        const SealedFile sealed;
        outcome = runRecorded(Child(in.fd(), sealed.fd()));
        break;
    }
    }
    if (!outcome.not_started.empty()) {
        GTEST_SKIP() << outcome.not_started;
    }
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err_writes, std::vector<std::string>{std::string("hanoi: write error: ") +
                                                           std::strerror(failure.error) + "\n"});
}

// A failed close is the last sign of lost output on file systems that report
// write-back errors late; the quota error is one that no device gives easily;
// a sealed file refuses a write with its own error, EPERM.
INSTANTIATE_TEST_SUITE_P(
    Program, WriteFailures,
    testing::Values(WriteFailure{"DevFull", Sink::DevFull, ENOSPC},
                    WriteFailure{"StdoutClosed", Sink::Closed, EBADF},
                    WriteFailure{"PipeWithoutReader", Sink::PipeWithoutReader, EPIPE},
                    WriteFailure{"CloseFails", Sink::FileWhoseCloseFails, EIO},
                    WriteFailure{"WritesFailOverQuota", Sink::FileWhoseWritesFail, EDQUOT},
                    WriteFailure{"FileSealedAgainstWrites", Sink::FileSealedAgainstWrites, EPERM}),
    NameField());

// Runs a filter from faultFilter on one system call as the kernel runs a
// seccomp filter: the loads read seccomp_data in the machine's byte order.
// In-process, so that the filter's arithmetic is checked even where the
// filter itself cannot be installed.
std::uint32_t runFilter(const std::vector<sock_filter>& filter, const seccomp_data& call)
{
    std::array<unsigned char, sizeof(seccomp_data)> bytes{};
    std::memcpy(bytes.data(), &call, sizeof call);
    std::uint32_t accumulator = 0;
    for (std::size_t next = 0; next < filter.size(); ++next) {
        const sock_filter& instruction = filter[next];
        switch (instruction.code) {
        case BPF_LD | BPF_W | BPF_ABS:
            if (instruction.k % sizeof accumulator != 0 ||
                instruction.k + sizeof accumulator > bytes.size()) {
                ADD_FAILURE() << "a load from outside seccomp_data, at " << instruction.k;
                return 0;
            }
            std::memcpy(&accumulator, &bytes.at(instruction.k), sizeof accumulator);
            break;
        case BPF_JMP | BPF_JEQ | BPF_K:
            next += accumulator == instruction.k ? instruction.jt : instruction.jf;
            break;
        case BPF_RET | BPF_K:
            return instruction.k;
        default:
            ADD_FAILURE() << "an instruction the kernel's seccomp would need to check: " << instruction.code;
            return 0;
        }
    }
    ADD_FAILURE() << "the filter runs off its end";
    return 0;
}

struct FilterCase {
    const char* name;
    long syscall;
    std::uint64_t first_argument;
    bool foreign_arch;
    std::uint32_t expected;
};

class FaultFilters : public testing::TestWithParam<FilterCase> {};

// The filter that fails write(1) with EDQUOT, on calls that it must and must
// not fail; a descriptor read from the wrong half of the argument, as on a
// big-endian machine, fails one of the last two.
TEST_P(FaultFilters, FailOnlyTheChosenCallOnStandardOutput)
{
    const std::vector<sock_filter> filter = faultFilter(StdoutFault{SYS_write, EDQUOT});
    if (filter.empty()) {
        GTEST_SKIP() << "no seccomp filter is written for this architecture";
    }
    const FilterCase& c = GetParam();
    seccomp_data call{};
    call.nr = static_cast<int>(c.syscall);
    call.arch = c.foreign_arch ? ~audit_arch : audit_arch;
    call.args[0] = c.first_argument;
    EXPECT_EQ(runFilter(filter, call), c.expected);
}

constexpr std::uint32_t fail_with_edquot = SECCOMP_RET_ERRNO | EDQUOT;

INSTANTIATE_TEST_SUITE_P(
    Program, FaultFilters,
    testing::Values(FilterCase{"WriteToStandardOutput", SYS_write, 1, false, fail_with_edquot},
                    FilterCase{"WriteToStandardError", SYS_write, 2, false, SECCOMP_RET_ALLOW},
                    FilterCase{"OtherCallOnStandardOutput", SYS_close, 1, false, SECCOMP_RET_ALLOW},
                    FilterCase{"CallOfAnotherArchitecture", SYS_write, 1, true, SECCOMP_RET_ALLOW},
                    FilterCase{"OneInTheHighHalf", SYS_write, std::uint64_t{1} << 32, false,
                               SECCOMP_RET_ALLOW}),
    NameField());

struct MemoryLimitCase {
    const char* name;
    decltype(RLIMIT_AS) resource;
    const char* ulimit_option; // as doc/performance.md's columns name the limit
    const char* man_page_name; // as the man page's BUGS does
};

class MemoryLimits : public testing::TestWithParam<MemoryLimitCase> {};

// What the C library's start-up in a static program, or the dynamic loader
// in a dynamic one, prints when it cannot get the memory to start, exiting
// with status 127: these whole lines, or the loader's
// "PROGRAM: error while loading shared libraries: [LIBRARY: ]REASON[: ERROR]"
// with one of these reasons, where Debian 13's static C library leaves
// PROGRAM empty. Any other message fails, so that a new one is seen and added
// here and to the docs, which DocsNameEveryStartUpFailure holds to these.
constexpr std::array start_up_messages{
    "Fatal glibc error: Cannot allocate TLS block",
    "cannot allocate TLS data structures for initial thread",
    "out of memory",
};
constexpr std::array loader_reasons{
    "failed to map segment from shared object",
    "cannot map zero-fill pages",
    "cannot allocate version reference table",
    "cannot create shared object descriptor",
    "cannot create search path array",
    "cannot create cache for search path",
    "out of memory",
};
constexpr const char* loader_failure = "error while loading shared libraries";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

template <std::size_t N>
bool isOneOf(const std::string& text, const std::array<const char*, N>& known)
{
    return std::find(known.begin(), known.end(), text) != known.end();
}

// Whether standard error is one line: a known message of the start-up's.
bool isStartUpFailure(const std::string& err)
{
    if (err.empty() || err.back() != '\n' || std::count(err.begin(), err.end(), '\n') != 1) {
        return false;
    }
    const std::string message = err.substr(0, err.size() - 1);
    if (isOneOf(message, start_up_messages)) {
        return true;
    }
    const std::string loader = std::string(": ") + loader_failure + ": ";
    const std::size_t program_end = message.find(loader);
    if (program_end == std::string::npos ||
        (program_end != 0 && message.compare(0, program_end, HANOI_PROGRAM) != 0)) {
        return false;
    }
    std::string detail = message.substr(program_end + loader.size());
    const std::string error = std::string(": ") + std::strerror(ENOMEM);
    if (endsWith(detail, error)) {
        detail.erase(detail.size() - error.size());
    }
    const std::size_t library_end = detail.find(": ");
    return isOneOf(library_end == std::string::npos ? detail : detail.substr(library_end + 2),
                   loader_reasons);
}

// Judges one run under a memory limit: it either never reached the point of
// writing or ended in one of the program's two documented ways; never by an
// abort, and never with a line split across writes.
testing::AssertionResult endedAsDocumented(const Outcome& outcome, const std::vector<std::string>& writes)
{
    const std::vector<std::string> lines = expectedLines();
    const bool whole_lines =
        writes.size() <= lines.size() && std::equal(writes.begin(), writes.end(), lines.begin());
    if (!whole_lines) {
        return testing::AssertionFailure() << "the writes are not whole lines of the output, in order";
    }
    if (outcome.err.find("terminate called") != std::string::npos ||
        (!outcome.exited && outcome.status == SIGABRT)) {
        return testing::AssertionFailure() << "aborted: " << outcome.err;
    }
    if (outcome.exited && outcome.status == 0) {
        if (writes != lines || !outcome.err.empty()) {
            return testing::AssertionFailure()
                   << "exit status 0 after " << writes.size() << " lines, standard error: " << outcome.err;
        }
    } else if (outcome.exited && outcome.status == 1) {
        if (outcome.err.rfind("hanoi: ", 0) != 0 ||
            std::count(outcome.err.begin(), outcome.err.end(), '\n') != 1) {
            return testing::AssertionFailure() << "exit status 1, standard error: " << outcome.err;
        }
    } else if (!writes.empty()) {
        // Only the kernel, the dynamic loader or the C library's start-up may
        // end it otherwise, and all of them before it writes.
        return testing::AssertionFailure()
               << "ended by status or signal " << outcome.status << " after writing";
    } else if (outcome.not_started.empty() &&
               (outcome.exited ? outcome.status != 127 || !isStartUpFailure(outcome.err)
                               : outcome.status != SIGSEGV || !outcome.err.empty())) {
        // Unless the kernel refused to start it, the endings the docs name:
        // status 127 with a known message, or a silent SIGSEGV.
        return testing::AssertionFailure() << (outcome.exited ? "exit status " : "signal ") << outcome.status
                                           << " before writing, standard error: " << outcome.err;
    }
    return testing::AssertionSuccess();
}

// The text with every run of white space made one space.
std::string joined(const std::string& text)
{
    std::string out;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// The man page's BUGS, its white space made single spaces. The messages it
// names are set in bold, each whole on its line or in quotes, so they read
// as they are printed without the markup taken away.
std::string manPageBugs()
{
    const std::string page = readText(HANOI_MAN_PAGE);
    const std::size_t start = page.find("\n.SH BUGS\n");
    if (start == std::string::npos) {
        return "";
    }
    return joined(page.substr(start + 1, page.find("\n.SH ", start + 1) - start - 1));
}

// The man page's promise of a clean run, for every build.
testing::AssertionResult keepsTheManPagePromise(const MemoryLimitCase& limit, rlim_t first_clean)
{
    std::smatch promised;
    const std::string bugs = manPageBugs();
    if (!std::regex_search(bugs, promised,
                           std::regex(std::string("([0-9]+) MiB of ") + limit.man_page_name))) {
        return testing::AssertionFailure()
               << "the man page's BUGS gives no \"N MiB of " << limit.man_page_name << "\" to hold";
    }
    if (first_clean > std::stoul(promised[1]) * (rlim_t{1} << 20)) {
        return testing::AssertionFailure() << "the man page's BUGS promises a clean run with " << promised[0];
    }
    return testing::AssertionSuccess();
}

#ifdef HANOI_FLOOR
// The first limit, in steps of a page, at which the floor of this design
// runs cleanly in an empty environment.
std::optional<rlim_t> floorsFirstClean(const MemoryLimitCase& limit, rlim_t step, rlim_t ceiling)
{
    const TempFile in;
    for (rlim_t bytes = step; bytes <= ceiling; bytes += step) {
        const TempFile out;
        Child child(in.fd(), out.fd());
        child.program = HANOI_FLOOR;
        child.memory_limit = MemoryLimit{limit.resource, bytes};
        child.empty_environment = true;
        const Outcome outcome = run(child);
        if (outcome.exited && outcome.status == 0 && outcome.err.empty()) {
            return bytes;
        }
    }
    return std::nullopt;
}
#endif

#ifdef HANOI_FLOOR
// The program allocates nothing that the floor of its design does not:
// their first clean limits differ only by where the layout and the larger
// code put a few pages.
constexpr rlim_t above_floor = rlim_t{16} * 1024;
#endif

// The first clean limit against the floor of this design's, measured alike;
// says why where there is no floor to compare with.
testing::AssertionResult withinTheFloor([[maybe_unused]] const MemoryLimitCase& limit,
                                        [[maybe_unused]] rlim_t first_clean, [[maybe_unused]] rlim_t step,
                                        [[maybe_unused]] rlim_t ceiling)
{
#ifdef HANOI_FLOOR
    const std::optional<rlim_t> floor = floorsFirstClean(limit, step, ceiling);
    if (!floor) {
        return testing::AssertionFailure()
               << HANOI_FLOOR << " never ran cleanly under " << ceiling / 1024 << " KiB";
    }
    std::cout << "  the floor of this design, " << HANOI_FLOOR << ", from " << *floor / 1024 << " KiB\n";
    if (first_clean > *floor + above_floor) {
        return testing::AssertionFailure()
               << "the program needs more memory to start than the floor of its design, by more than "
               << above_floor / 1024 << " KiB";
    }
#else
    std::cout << "  not compared with the floor of this design: " << HANOI_NO_FLOOR << '\n';
#endif
    return testing::AssertionSuccess();
}

// The first clean limit against all that it is held to.
void holdToItsPromises(const MemoryLimitCase& limit, rlim_t first_clean, rlim_t step, rlim_t ceiling)
{
    EXPECT_TRUE(keepsTheManPagePromise(limit, first_clean));
    EXPECT_TRUE(withinTheFloor(limit, first_clean, step, ceiling));
}

// Every limit in steps of a page, from one at which the program cannot start
// up to the first at which it runs cleanly, in an empty environment, as
// doc/performance.md measures it: the environment lies on the stack. That
// first clean limit is held to the man page's promise, and to the floor of
// this design's, measured alike.
TEST_P(MemoryLimits, NeverAbortAndEndCleanlyOnceThereIsEnough)
{
#ifdef HANOI_PROGRAM_SANITIZED
    GTEST_SKIP() << "a sanitized program reserves far more address space than any of these limits";
#endif
    const MemoryLimitCase& limit = GetParam();
    constexpr rlim_t step = 4096;
    constexpr rlim_t ceiling = rlim_t{256} << 20;
    std::optional<rlim_t> first_clean;
    for (rlim_t bytes = step; bytes <= ceiling && !first_clean && !HasFailure(); bytes += step) {
        SCOPED_TRACE(testing::Message() << limit.name << " = " << bytes / 1024 << " KiB");
        const WriteRecorder out;
        const TempFile in;
        Child child(in.fd(), out.fd());
        child.memory_limit = MemoryLimit{limit.resource, bytes};
        child.empty_environment = true;
        const Outcome outcome = run(child);
        if (outcome.limit_ignored) {
            GTEST_SKIP() << outcome.not_started;
        }
        EXPECT_TRUE(endedAsDocumented(outcome, out.writes()));
        if (outcome.exited && outcome.status == 0) {
            EXPECT_GT(bytes, step) << "the lowest limit must be one at which the program cannot start";
            first_clean = bytes;
        }
    }
    if (!first_clean) {
        FAIL() << "the program never ran cleanly under " << ceiling / 1024 << " KiB";
    }
    std::cout << limit.name << " (ulimit " << limit.ulimit_option << "): runs cleanly from "
              << *first_clean / 1024 << " KiB\n";
    holdToItsPromises(limit, *first_clean, step, ceiling);
}

INSTANTIATE_TEST_SUITE_P(Program, MemoryLimits,
                         testing::Values(MemoryLimitCase{"AddressSpace", RLIMIT_AS, "-v", "address space"},
                                         MemoryLimitCase{"DataSegment", RLIMIT_DATA, "-d", "data segment"}),
                         NameField());

// Every ending that MemoryLimits accepts is named where the docs list the
// endings: doc/performance.md and the man page's BUGS.
TEST(Program, DocsNameEveryStartUpFailure)
{
    const std::string performance = joined(readText(HANOI_PERFORMANCE_DOC));
    const std::string bugs = manPageBugs();
    std::vector<std::string> endings{"SIGSEGV", "status 127", loader_failure};
    endings.insert(endings.end(), start_up_messages.begin(), start_up_messages.end());
    endings.insert(endings.end(), loader_reasons.begin(), loader_reasons.end());
    for (const std::string& ending : endings) {
        EXPECT_TRUE(performance.find(ending) != std::string::npos)
            << HANOI_PERFORMANCE_DOC << " never names \"" << ending << '"';
        EXPECT_TRUE(bugs.find(ending) != std::string::npos)
            << "the man page's BUGS never names \"" << ending << '"';
    }
}

} // namespace
