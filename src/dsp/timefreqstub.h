#pragma once
// Time-frequency analysis (short-time transforms, scalograms) has no entry points yet; the
// spectrum runner's "fft", "stft" and "wavelets" kinds do nothing.
