#pragma once
// The running process's memory and processor load, read from the operating system, for the
// status line of the main window.
#include <chrono>
#include <cstdint>

#include <QString>

namespace tvn::shell {

class ProcessMonitor {
public:
    struct MemoryInfo {
        std::uint64_t rss = 0;  // resident memory in bytes
    };

    ProcessMonitor();
    virtual ~ProcessMonitor() = default;

    // Share of the machine's physical memory the process holds, in per cent.
    virtual double memory_percent();
    virtual MemoryInfo memory_info();
    // Processor use since the previous call (the first call measures since construction), in per
    // cent of one processor.
    virtual double cpu_percent();

private:
    double m_lastCpuSeconds = 0;
    std::chrono::steady_clock::time_point m_lastWall;
};

// "CPU:{}% | Memory: {:.0f}M ({:.2f}%)" with Python's float text for the processor share.
QString statusText(double cpuPercent, std::uint64_t rssBytes, double memoryPercent);

}  // namespace tvn::shell
