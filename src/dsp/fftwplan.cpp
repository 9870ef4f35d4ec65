#include "dsp/fftwplan.h"

#include <limits>
#include <mutex>
#include <new>

#include "base/errors.h"

namespace tvn::dsp {

namespace {

std::mutex &planMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

FftwR2C::FftwR2C(long long n) : m_n(n)
{
    if (n < 1 || n > std::numeric_limits<int>::max())
        throw ValueError("Invalid number of FFT data points.");
    std::lock_guard<std::mutex> lock(planMutex());
    m_in = fftw_alloc_real(size_t(n));
    m_out = fftw_alloc_complex(size_t(n / 2 + 1));
    if (m_in)
        m_plan = fftw_plan_dft_r2c_1d(int(n), m_in, m_out, FFTW_ESTIMATE);
    if (!m_in || !m_out || !m_plan) {
        if (m_plan)
            fftw_destroy_plan(m_plan);
        fftw_free(m_in);
        fftw_free(m_out);
        throw std::bad_alloc();
    }
}

FftwR2C::~FftwR2C()
{
    std::lock_guard<std::mutex> lock(planMutex());
    fftw_destroy_plan(m_plan);
    fftw_free(m_in);
    fftw_free(m_out);
}

}  // namespace tvn::dsp
