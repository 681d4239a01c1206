// A child process (FFmpeg, FFprobe) that never outlives this program, even
// when the program is killed: on Linux the kernel kills it when the thread
// that started it ends; on Windows it joins a job that ends with the
// program's last handle. Call before QProcess::start; on Linux the process
// must be started from a thread that lives as long as the process should.
#pragma once

#include <QProcess>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QObject>
#include <windows.h>
#endif

namespace kelvo {

#if defined(Q_OS_WIN)
namespace detail {
// One job for every child, never closed: the system closes it, and kills
// every process in it, when this program ends however it ends.
inline HANDLE childrenJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    return made;
  }();
  return job;
}
}  // namespace detail
#endif

inline void endWithThisProgram(QProcess& process) {
#if defined(Q_OS_LINUX)
  process.setChildProcessModifier([parent = ::getpid()] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above took effect.
    if (::getppid() != parent) ::_exit(127);
  });
#elif defined(Q_OS_WIN)
  QObject::connect(&process, &QProcess::started, &process, [&process] {
    const HANDLE job = detail::childrenJob();
    if (job == nullptr) return;
    const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
    if (child == nullptr) return;
    AssignProcessToJobObject(job, child);
    CloseHandle(child);
  });
#else
  (void)process;
#endif
}

}  // namespace kelvo
