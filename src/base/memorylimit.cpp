/*
 * Derives a memory ceiling from the system's totals and refuses larger requests with an IOError;
 * where no ceiling can be found, the check lets the request pass.
 */
#include "base/memorylimit.h"

#include <QString>

#include "base/errors.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/sysinfo.h>
#endif

namespace tvn {

std::size_t machineMemoryBytes() noexcept
{
#ifdef __linux__
    struct sysinfo si = {};
    if (::sysinfo(&si) != 0)
        return 0;
    // sysinfo counts in units of mem_unit bytes: 1000 units of 4096 make 4096000 bytes.
    std::size_t total = (std::size_t(si.totalram) + std::size_t(si.totalswap)) * std::size_t(si.mem_unit);
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && std::size_t(limit.rlim_cur) < total)
        total = std::size_t(limit.rlim_cur);
    return total;
#else
    return 0;
#endif
}

void requireMemory(std::size_t bytes, const QString &what)
{
    const std::size_t have = machineMemoryBytes();
    // 0 stands for unknown, not for none; a request equal to the ceiling still passes.
    if (have > 0 && bytes > have)
        throw IOError(QStringLiteral("%1 need %2 bytes of memory, more than this machine has (%3 bytes)")
                          .arg(what)
                          .arg(qulonglong(bytes))
                          .arg(qulonglong(have)));
}

}  // namespace tvn
