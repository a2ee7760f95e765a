// What an action costs the process: its time, and the peak of resident memory while it
// ran above what was resident when it began. The peak is the kernel's high-water mark,
// reset to the present first, so allocations made and freed inside the action count.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <functional>

namespace fixtures {

#if defined(__SANITIZE_ADDRESS__)
#define QUILLORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORA_ASAN 1
#endif
#endif

// What touching this many MiB out of what was allocated shows as resident: under
// AddressSanitizer its shadow adds an eighth of every allocation.
constexpr qint64 resident(qint64 touchedMiB, qint64 allocatedMiB = 0) {
#ifdef QUILLORA_ASAN
  return touchedMiB + (touchedMiB + allocatedMiB) / 8 + 1;
#else
  (void)allocatedMiB;
  return touchedMiB;
#endif
}

// A time ceiling in this build: the sanitizers slow the program's own code down.
constexpr qint64 ceilingMs(qint64 ms) {
#ifdef QUILLORA_ASAN
  return ms * 3;
#else
  return ms;
#endif
}

struct Cost {
  qint64 wallMs, cpuMs, peakMiB;
};

inline qint64 statusKiB(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Of every thread: a worker's decode counts too.
inline qint64 cpuMs() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

inline Cost costOf(const std::function<void()>& action) {
  malloc_trim(0);  // so that what the action allocates is not taken from memory already resident
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) qFatal("cannot reset VmHWM");
  clear.close();
  const qint64 base = statusKiB("VmRSS:"), cpu = cpuMs();
  QElapsedTimer wall;
  wall.start();
  action();
  const qint64 elapsed = wall.elapsed();
  return {elapsed, cpuMs() - cpu, (statusKiB("VmHWM:") - base) / 1024};
}

}  // namespace fixtures
