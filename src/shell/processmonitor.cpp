/*
 * Samples the process's processor time and resident memory through the Windows, macOS or /proc
 * interfaces and turns them into the figures of a status text. Memory is read afresh at each
 * request, while processor load is a difference between two samples, so the monitor carries the
 * last processor and wall-clock readings from call to call. A memory query the system refuses
 * shows as zero, not as an error.
 */
#include "shell/processmonitor.h"

#include <cmath>

#include "base/pyrepr.h"

#if defined(Q_OS_WIN) || defined(_WIN32)
#include <psapi.h>
#include <windows.h>
#elif defined(__APPLE__)
#include <mach/mach.h>
#include <sys/resource.h>
#include <sys/sysctl.h>
#include <sys/types.h>
#include <unistd.h>
#else
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tvn::shell {

namespace {

double processCpuSeconds()
{
#if defined(Q_OS_WIN) || defined(_WIN32)
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0;
    // FILETIME counts 100 ns ticks in two 32-bit halves; joined, 25,000,000 ticks give 2.5 s.
    auto seconds = [](const FILETIME &t) {
        ULARGE_INTEGER v;
        v.LowPart = t.dwLowDateTime;
        v.HighPart = t.dwHighDateTime;
        return double(v.QuadPart) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

std::uint64_t totalPhysicalMemory()
{
#if defined(Q_OS_WIN) || defined(_WIN32)
    // GlobalMemoryStatusEx fails unless dwLength holds the structure's size beforehand.
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#elif defined(__APPLE__)
    std::uint64_t mem = 0;
    size_t len = sizeof(mem);
    int mib[2] = {CTL_HW, HW_MEMSIZE};
    return sysctl(mib, 2, &mem, &len, nullptr, 0) == 0 ? mem : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
#endif
}

}  // namespace

ProcessMonitor::ProcessMonitor() : m_lastCpuSeconds(processCpuSeconds()), m_lastWall(std::chrono::steady_clock::now())
{
}

ProcessMonitor::MemoryInfo ProcessMonitor::memory_info()
{
    MemoryInfo info;
#if defined(Q_OS_WIN) || defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        info.rss = counters.WorkingSetSize;
#elif defined(__APPLE__)
    mach_task_basic_info_data_t taskInfo;
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&taskInfo), &count) ==
        KERN_SUCCESS)
        info.rss = taskInfo.resident_size;
#else
    // /proc/self/statm: total and resident size in pages.
    std::ifstream statm("/proc/self/statm");
    // The resident count is the second field, so the total is read only to get past it; 2560 pages
    // of 4096 bytes make 10485760 bytes.
    unsigned long long total = 0, resident = 0;
    if (statm >> total >> resident)
        info.rss = resident * std::uint64_t(sysconf(_SC_PAGE_SIZE));
#endif
    return info;
}

double ProcessMonitor::memory_percent()
{
    // A total of 0 means the query failed; the share is then 0 rather than a division by zero.
    const std::uint64_t total = totalPhysicalMemory();
    return total ? 100.0 * double(memory_info().rss) / double(total) : 0.0;
}

double ProcessMonitor::cpu_percent()
{
    const double cpu = processCpuSeconds();
    const auto now = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(now - m_lastWall).count();
    const double used = cpu - m_lastCpuSeconds;
    // The baseline moves before the zero-interval check, so each call starts a new interval and
    // callers sharing a monitor shorten each other's. With 0.5 s used over 2 s, 1000 * 0.5 / 2 =
    // 250 gives 25.0; several busy threads can exceed 100.
    m_lastCpuSeconds = cpu;
    m_lastWall = now;
    if (wall <= 0)
        return 0.0;
    // One decimal, as process monitors usually report it.
    return std::round(1000.0 * used / wall) / 10.0;
}

QString statusText(double cpuPercent, std::uint64_t rssBytes, double memoryPercent)
{
    // 157286400 bytes are 150 MiB, shown as "150M".
    const double mebibytes = double(rssBytes) / 1048576.0;
    return QStringLiteral("CPU:%1% | Memory: %2M (%3%)")
        .arg(pyFloatRepr(cpuPercent), QString::number(mebibytes, 'f', 0), QString::number(memoryPercent, 'f', 2));
}

}  // namespace tvn::shell
