#pragma once
// RAII wrapper of an FFTW real-to-complex plan with its own aligned buffers. Planning is not
// thread-safe in FFTW, so every plan is made and destroyed under one process-wide lock;
// executing a plan needs no lock. Long transforms run on the executor's threads (FFTW's threaded
// plans with their loops handed to the pool).
#include <memory>

#include <fftw3.h>

namespace tvn::dsp {

class FftwR2C {
public:
    explicit FftwR2C(long long n);
    ~FftwR2C();
    FftwR2C(const FftwR2C &) = delete;
    FftwR2C &operator=(const FftwR2C &) = delete;

    double *in() { return m_in; }
    const fftw_complex *out() const { return m_out; }
    long long size() const { return m_n; }
    void execute() { fftw_execute(m_plan); }

private:
    long long m_n;
    double *m_in = nullptr;
    fftw_complex *m_out = nullptr;
    fftw_plan m_plan = nullptr;
};

// The inverse: n/2 + 1 complex bins to n real samples, unnormalised (the output is n times the
// inverse transform). Its input buffer is overwritten by execute().
class FftwC2R {
public:
    explicit FftwC2R(long long n);
    ~FftwC2R();
    FftwC2R(const FftwC2R &) = delete;
    FftwC2R &operator=(const FftwC2R &) = delete;

    fftw_complex *in() { return m_in; }
    const double *out() const { return m_out; }
    long long size() const { return m_n; }
    void execute() { fftw_execute(m_plan); }

private:
    long long m_n;
    fftw_complex *m_in = nullptr;
    double *m_out = nullptr;
    fftw_plan m_plan = nullptr;
};

// A plan of length n from a process-wide cache of idle plans (made on first use, so repeated
// transforms of one length plan once and fault no fresh buffers in); it returns to the cache when
// the handle ends. The cache keeps a bounded number of bytes, dropping the least recently used.
struct ReturnToCache {
    void operator()(FftwR2C *plan) const noexcept;
};
using CachedR2C = std::unique_ptr<FftwR2C, ReturnToCache>;
CachedR2C cachedR2C(long long n);

}  // namespace tvn::dsp
